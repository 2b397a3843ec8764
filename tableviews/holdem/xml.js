// A small XML reader and writer for the table messages. Messages are single elements with
// attributes and child elements; text content, comments and processing instructions are
// tolerated and skipped. The reader keeps attribute order and never evaluates anything.

export class XmlError extends Error {}

const ENTITIES = { lt: '<', gt: '>', amp: '&', quot: '"', apos: "'" };

function decodeEntities(text) {
  return text.replace(/&(#x[0-9a-fA-F]+|#[0-9]+|[a-z]+);/g, (whole, body) => {
    if (body[0] === '#') {
      const code = body[1] === 'x' ? parseInt(body.slice(2), 16) : parseInt(body.slice(1), 10);
      if (!Number.isFinite(code) || code < 0 || code > 0x10ffff) throw new XmlError(`bad character reference ${whole}`);
      return String.fromCodePoint(code);
    }
    if (!(body in ENTITIES)) throw new XmlError(`unknown entity ${whole}`);
    return ENTITIES[body];
  });
}

export function escapeXml(value) {
  return String(value)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/\r/g, '&#13;')
    .replace(/\n/g, '&#10;');
}

// An element: name, attrs (plain object in document order), children (elements only).
export function element(name, attrs = {}, children = []) {
  return { name, attrs: { ...attrs }, children: [...children] };
}

const NAME = /[A-Za-z_:][-A-Za-z0-9_:.]*/y;

// Parses one document whose root is a single element.
export function parseXml(text) {
  if (typeof text !== 'string') throw new XmlError('message is not text');
  let pos = 0;
  const n = text.length;

  const fail = (what) => {
    throw new XmlError(`${what} at offset ${pos}`);
  };
  const skipSpace = () => {
    while (pos < n && /\s/.test(text[pos])) pos++;
  };
  const readName = () => {
    NAME.lastIndex = pos;
    const m = NAME.exec(text);
    if (!m) fail('expected a name');
    pos += m[0].length;
    return m[0];
  };
  // Skips comments, processing instructions, a doctype and (outside the root) whitespace.
  const skipMisc = () => {
    for (;;) {
      skipSpace();
      if (text.startsWith('<!--', pos)) {
        const end = text.indexOf('-->', pos + 4);
        if (end < 0) fail('unterminated comment');
        pos = end + 3;
      } else if (text.startsWith('<?', pos)) {
        const end = text.indexOf('?>', pos + 2);
        if (end < 0) fail('unterminated declaration');
        pos = end + 2;
      } else if (text.startsWith('<!DOCTYPE', pos)) {
        fail('doctype not allowed');
      } else {
        return;
      }
    }
  };

  const readElement = (depth) => {
    if (depth > 64) fail('nesting too deep');
    if (text[pos] !== '<') fail('expected <');
    pos++;
    const name = readName();
    const attrs = {};
    for (;;) {
      const before = pos;
      skipSpace();
      if (text.startsWith('/>', pos)) {
        pos += 2;
        return { name, attrs, children: [] };
      }
      if (text[pos] === '>') {
        pos++;
        break;
      }
      if (pos === before) fail('expected space before attribute');
      const attr = readName();
      skipSpace();
      if (text[pos] !== '=') fail('expected =');
      pos++;
      skipSpace();
      const quote = text[pos];
      if (quote !== '"' && quote !== "'") fail('expected quoted value');
      const end = text.indexOf(quote, pos + 1);
      if (end < 0) fail('unterminated value');
      const raw = text.slice(pos + 1, end);
      if (raw.includes('<')) fail('< in attribute value');
      if (Object.prototype.hasOwnProperty.call(attrs, attr)) fail(`duplicate attribute ${attr}`);
      attrs[attr] = decodeEntities(raw);
      pos = end + 1;
    }
    const children = [];
    for (;;) {
      const lt = text.indexOf('<', pos);
      if (lt < 0) fail(`unterminated element ${name}`);
      pos = lt;
      if (text.startsWith('</', pos)) {
        pos += 2;
        const close = readName();
        if (close !== name) fail(`</${close}> closes <${name}>`);
        skipSpace();
        if (text[pos] !== '>') fail('expected >');
        pos++;
        return { name, attrs, children };
      }
      if (text.startsWith('<!--', pos)) {
        const end = text.indexOf('-->', pos + 4);
        if (end < 0) fail('unterminated comment');
        pos = end + 3;
      } else if (text.startsWith('<![CDATA[', pos)) {
        const end = text.indexOf(']]>', pos);
        if (end < 0) fail('unterminated CDATA');
        pos = end + 3;
      } else if (text.startsWith('<?', pos)) {
        const end = text.indexOf('?>', pos);
        if (end < 0) fail('unterminated instruction');
        pos = end + 2;
      } else {
        children.push(readElement(depth + 1));
      }
    }
  };

  skipMisc();
  if (pos >= n) fail('empty message');
  const root = readElement(0);
  skipMisc();
  if (pos < n) fail('text after the root element');
  return root;
}

export function serializeXml(el) {
  const attrs = Object.entries(el.attrs)
    .filter(([, v]) => v !== undefined && v !== null)
    .map(([k, v]) => ` ${k}="${escapeXml(v)}"`)
    .join('');
  if (!el.children || el.children.length === 0) return `<${el.name}${attrs}/>`;
  return `<${el.name}${attrs}>${el.children.map(serializeXml).join('')}</${el.name}>`;
}

// Shorthand for building an outgoing message text.
export function xml(name, attrs = {}, children = []) {
  return serializeXml(element(name, attrs, children));
}
