import { test } from 'node:test';
import assert from 'node:assert/strict';
import { parseXml, serializeXml, xml, XmlError } from '../holdem/xml.js';

test('reads elements, attributes in order, entities and nested children', () => {
  const el = parseXml('<?xml version="1.0"?><gaaction processid="7" b=\'x &amp; &lt;y&gt; &#65;&#x42;\'>text<!-- c --><deal seat="1"/><pots><pot n="0"/></pots></gaaction>');
  assert.equal(el.name, 'gaaction');
  assert.deepEqual(Object.keys(el.attrs), ['processid', 'b']);
  assert.equal(el.attrs.b, 'x & <y> AB');
  assert.deepEqual(el.children.map((c) => c.name), ['deal', 'pots']);
  assert.equal(el.children[1].children[0].attrs.n, '0');
});

test('writing escapes what would change the markup and reads back the same', () => {
  const text = xml('chat', { text: 'a "b" <c> & d\ne' });
  assert.equal(text, '<chat text="a &quot;b&quot; &lt;c&gt; &amp; d&#10;e"/>');
  assert.equal(parseXml(text).attrs.text, 'a "b" <c> & d\ne');
  const nested = '<options><option name="A" value="1"/><option name="B" value=""/></options>';
  assert.equal(serializeXml(parseXml(nested)), nested);
});

const BROKEN = [
  ['empty text', ''],
  ['only spaces', '   '],
  ['unterminated element', '<init processid="1">'],
  ['wrong closing tag', '<a></b>'],
  ['unquoted attribute', '<a b=1/>'],
  ['duplicate attribute', '<a b="1" b="2"/>'],
  ['two roots', '<a/><b/>'],
  ['unknown entity', '<a b="&nbsp;"/>'],
  ['doctype with entities', '<!DOCTYPE a [<!ENTITY x "y">]><a/>'],
  ['text before root', 'x<a/>'],
  ['deep nesting', '<a>'.repeat(100) + '</a>'.repeat(100)],
];

for (const [label, text] of BROKEN) {
  test(`refuses malformed input: ${label}`, () => {
    assert.throws(() => parseXml(text), XmlError);
  });
}
