import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseAmount, wireAmount, formatAmount, shortAmount } from '../holdem/money.js';

test('amounts are read into exact cents', () => {
  const rows = [
    ['whole', '12', 1200],
    ['two decimals', '0.50', 50],
    ['one decimal', '143.5', 14350],
    ['client four decimals', '1520.0000', 152000],
    ['four decimals round half up', '0.0050', 1],
    ['negative', '-3.25', -325],
    ['spaces around', ' 7 ', 700],
    ['not a number', 'abc', 0],
    ['exponent form', '1e3', 0],
    ['grouping', '1,000', 0],
    ['empty', '', 0],
  ];
  for (const [label, text, cents] of rows) assert.equal(parseAmount(text), cents, label);
  assert.equal(parseAmount(undefined, -1), -1);
});

test('amounts are written for the wire and for the eye', () => {
  assert.equal(wireAmount(1200), '12');
  assert.equal(wireAmount(1250), '12.50');
  assert.equal(wireAmount(5), '0.05');
  assert.equal(formatAmount(123456789, '$'), '$1,234,567.89');
  assert.equal(formatAmount(200000, ''), '2,000');
  assert.equal(formatAmount(200000, '$', { decimals: true }), '$2,000.00');
  assert.equal(formatAmount(-150, '€'), '-€1.50');
  assert.equal(shortAmount(1234500, '$'), '$12.3K');
  assert.equal(shortAmount(250000000, ''), '2.5M');
  assert.equal(shortAmount(999900, ''), '9,999');
});
