// Money on the table is held as integer cents so that sums of bets and pots stay exact.

const AMOUNT = /^\s*(-?)(\d{1,13})(?:\.(\d{0,4}))?\s*$/;

// "12.5" -> 1250; anything that is not a plain decimal amount gives the fallback.
export function parseAmount(text, fallback = 0) {
  if (typeof text === 'number') return Number.isFinite(text) ? Math.round(text * 100) : fallback;
  if (typeof text !== 'string') return fallback;
  const m = AMOUNT.exec(text);
  if (!m) return fallback;
  const frac = (m[3] || '').padEnd(4, '0');
  // Four decimals arrive from the client's money texts; round half up to cents.
  const cents = Number(m[2]) * 100 + Math.round(Number(frac) / 100);
  return m[1] === '-' ? -cents : cents;
}

// Wire form: "12.50", "12" for whole amounts.
export function wireAmount(cents) {
  const sign = cents < 0 ? '-' : '';
  const abs = Math.abs(Math.round(cents));
  const whole = Math.floor(abs / 100);
  const frac = abs % 100;
  return frac === 0 ? `${sign}${whole}` : `${sign}${whole}.${String(frac).padStart(2, '0')}`;
}

function group(n) {
  return String(n).replace(/\B(?=(\d{3})+(?!\d))/g, ',');
}

// Display form: sign prefix, thousands grouped, decimals only when needed ("$1,234.50", "2,000").
export function formatAmount(cents, sign = '', { decimals } = {}) {
  const neg = cents < 0 ? '-' : '';
  const abs = Math.abs(Math.round(cents));
  const whole = Math.floor(abs / 100);
  const frac = abs % 100;
  const showDecimals = decimals === undefined ? frac !== 0 : decimals;
  const tail = showDecimals ? `.${String(frac).padStart(2, '0')}` : '';
  return `${neg}${sign}${group(whole)}${tail}`;
}

// Short form for chips on the felt: 1.2K, 3.4M above ten thousand.
export function shortAmount(cents, sign = '', opts = {}) {
  const abs = Math.abs(cents) / 100;
  if (abs >= 1e6) return `${sign}${+(cents / 1e8).toFixed(abs >= 1e7 ? 0 : 1)}M`;
  if (abs >= 1e4) return `${sign}${+(cents / 1e5).toFixed(abs >= 1e5 ? 0 : 1)}K`;
  return formatAmount(cents, sign, opts);
}

// A money table deals in cents, a play-chip table in whole chips. The snapshot's "chipunit"
// says which; without it a table with a currency sign is taken for money.
export function isMoneyTable(table) {
  const t = table || {};
  return t.chipunit > 0 ? t.chipunit < 100 : (t.sign || '') !== '';
}

// Amounts at a table: play chips as whole chips ("1,250"), money always with its cents
// ("$12.50", "$2.00").
export function tableAmount(cents, table) {
  const t = table || {};
  return formatAmount(cents, t.sign || '', isMoneyTable(t) ? { decimals: true } : {});
}

export function tableShortAmount(cents, table) {
  const t = table || {};
  return shortAmount(cents, t.sign || '', isMoneyTable(t) ? { decimals: true } : {});
}
