// The extension's own texts in every language it has: each "%key%" of
// package.json in package.nls.json and in every package.nls.*.json, each
// text the code passes to vscode.l10n.t in every l10n bundle, with the same
// placeholders ({0}) as the English text; nothing left over.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const path = require('node:path');
const { findServer, english } = require('../src/serverPath');

const root = path.join(__dirname, '..');
const read = (file) => JSON.parse(fs.readFileSync(path.join(root, file), 'utf8'));

// The "%key%" strings anywhere in the manifest.
function manifestKeys(value, into = new Set()) {
  if (typeof value === 'string') {
    const match = /^%(.+)%$/.exec(value);
    if (match) into.add(match[1]);
  } else if (value && typeof value === 'object') {
    for (const item of Object.values(value)) manifestKeys(item, into);
  }
  return into;
}

// The first arguments of t(...) in the code: the English texts.
function codeTexts() {
  const texts = new Set();
  for (const file of fs.readdirSync(path.join(root, 'src'))) {
    const code = fs.readFileSync(path.join(root, 'src', file), 'utf8');
    for (const match of code.matchAll(/\bt\(\s*'((?:[^'\\]|\\.)*)'/g)) texts.add(match[1].replace(/\\'/g, "'"));
  }
  return texts;
}

const placeholders = (text) => [...text.matchAll(/\{\d+\}/g)].map((m) => m[0]).sort();
const translations = (prefix) => fs.readdirSync(path.join(root, prefix.dir)).filter((f) => prefix.pattern.test(f));

test('l10n: every manifest text has its English and its translations', () => {
  const keys = manifestKeys(read('package.json'));
  assert.ok(keys.size > 10);
  const englishTexts = read('package.nls.json');
  assert.deepStrictEqual(new Set(Object.keys(englishTexts)), keys);
  const files = translations({ dir: '.', pattern: /^package\.nls\..+\.json$/ });
  assert.ok(files.includes('package.nls.zh-cn.json'));
  for (const file of files) {
    const translated = read(file);
    assert.deepStrictEqual(new Set(Object.keys(translated)), keys, file);
    for (const key of keys) {
      assert.ok(translated[key].trim() !== '', `${file}: ${key} is empty`);
      assert.notStrictEqual(translated[key], englishTexts[key], `${file}: ${key} is not translated`);
    }
  }
});

test('l10n: every message of the code is in every bundle, with its placeholders', () => {
  assert.strictEqual(read('package.json').l10n, './l10n');
  const texts = codeTexts();
  assert.ok(texts.has('Show Output') && texts.has('"vorlane.path" is set to {0}, which is not executable.'));
  const files = translations({ dir: 'l10n', pattern: /^bundle\.l10n\..+\.json$/ });
  assert.ok(files.includes('bundle.l10n.zh-cn.json'));
  for (const file of files) {
    const bundle = read(path.join('l10n', file));
    assert.deepStrictEqual(new Set(Object.keys(bundle)), texts, `${file} lacks texts or holds stale ones`);
    for (const text of texts) assert.deepStrictEqual(placeholders(bundle[text]), placeholders(text), `${file}: ${text}`);
  }
});

test('l10n: the server path messages are made with the translator given', () => {
  const dir = fs.mkdtempSync(path.join(require('node:os').tmpdir(), 'vorlane-l10n-'));
  const marked = (message, ...args) => `<${english(message, ...args)}>`;
  const found = findServer({ extensionPath: dir, configuredPath: path.join(dir, 'missing'), t: marked });
  assert.match(found.message, /^<"vorlane\.path" is set to .*missing, which does not exist \(ENOENT\)\.>$/);
  assert.strictEqual(english('{0} and {1}, {2}', 'a', 'b'), 'a and b, {2}');
});
