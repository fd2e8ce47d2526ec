// What the extension hands the server for given "vorlane.*" settings, and
// which program it starts (with the messages for each way that fails).
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { serverSettings } = require('../src/settings');
const { findServer } = require('../src/serverPath');

// Each case gives the settings the user has set; the others are unset (the
// extension passes undefined for them), so the server keeps what the
// workspace's vorlane.toml says.
const settingsCases = [
  ['nothing set: nothing passed, natives found and rules read by the server', {}, {}],
  [
    'natives lists pass as they are, an empty one too',
    { mapNatives: ['n/common.j', 'n/Blizzard.j'], aiNatives: [] },
    { mapNatives: ['n/common.j', 'n/Blizzard.j'], aiNatives: [] },
  ],
  [
    'rule lists, trimmed, blanks dropped; the profile and warnings as errors',
    { profile: 'game', select: [' shadow-global ', ''], ignore: ['invalid-float'], error: ['warnings'], warn: ['type-mismatch'], warningsAsErrors: true },
    { profile: 'game', select: ['shadow-global'], ignore: ['invalid-float'], error: ['warnings'], warn: ['type-mismatch'], warningsAsErrors: true },
  ],
  [
    'the defaults set on purpose pass too (they override the project file)',
    { profile: 'strict', warningsAsErrors: false, select: [] },
    { profile: 'strict', warningsAsErrors: false },
  ],
  [
    'values of the wrong type (hand-written settings.json) are left out',
    { mapNatives: 'common.j', profile: 'loose', select: 'all', warningsAsErrors: 'yes', lang: 'fr' },
    {},
  ],
  ['a language passes; empty leaves it to the editor\'s language', { lang: 'zh-CN' }, { lang: 'zh-CN' }],
  ['the editor\'s language', { lang: '' }, {}],
  ['targets pass as a list of names', { targets: [' classic', 'reforged', ''] }, { targets: ['classic', 'reforged'] }],
  ['no targets: every target of the project', { targets: [] }, {}],
];

for (const [name, given, expected] of settingsCases) {
  test(`settings: ${name}`, () => {
    assert.deepStrictEqual(serverSettings((key) => given[key]), expected);
  });
}

// The extension's defaults (package.json's) go apart, for a workspace whose
// vorlane.toml gives no rules; a setting the user set replaces its default,
// an empty selection too.
const manifest = JSON.parse(fs.readFileSync(path.join(__dirname, '..', 'package.json'), 'utf8'));
const declaredDefault = (key) => manifest.contributes.configuration.properties[`vorlane.${key}`].default;
const defaultsCases = [
  ['nothing set: the game\'s verdict', {}, { defaults: { profile: 'game', select: ['recommended'] } }],
  ['a profile set replaces its default', { profile: 'strict' }, { profile: 'strict', defaults: { select: ['recommended'] } }],
  ['an empty selection replaces its default', { select: [] }, { defaults: { profile: 'game' } }],
  ['both set: no defaults', { profile: 'game', select: ['all'] }, { profile: 'game', select: ['all'] }],
];
for (const [name, given, expected] of defaultsCases) {
  test(`settings defaults: ${name}`, () => {
    assert.deepStrictEqual(serverSettings((key) => given[key], declaredDefault), expected);
  });
}

test('server path: the binary inside the extension, its execute bit given back', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlane-ext-'));
  fs.mkdirSync(path.join(dir, 'server'));
  const binary = path.join(dir, 'server', 'vorlane');
  fs.writeFileSync(binary, '#!/bin/sh\n', { mode: 0o644 });
  assert.deepStrictEqual(findServer({ extensionPath: dir, configuredPath: '', platform: 'linux' }), { path: binary });
  assert.ok(fs.statSync(binary).mode & 0o100);
  fs.writeFileSync(path.join(dir, 'server', 'vorlane.exe'), '');
  assert.deepStrictEqual(findServer({ extensionPath: dir, configuredPath: '  ', platform: 'win32' }), {
    path: path.join(dir, 'server', 'vorlane.exe'),
  });
});

test('server path: the messages when there is none', () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlane-ext-'));
  const notExecutable = path.join(dir, 'plain');
  fs.writeFileSync(notExecutable, '', { mode: 0o644 });
  const cases = [
    [{ configuredPath: '', platform: 'darwin', arch: 'arm64' }, 'no-binary', /no checker for darwin-arm64 inside it.*"vorlane\.path"/],
    [{ configuredPath: path.join(dir, 'missing') }, 'bad-path', /missing, which does not exist \(ENOENT\)/],
    [{ configuredPath: dir, platform: 'linux' }, 'bad-path', /which is a folder: set it to the vorlane program itself \(vorlane\)/],
    [{ configuredPath: notExecutable, platform: 'linux' }, 'bad-path', /which is not executable/],
  ];
  for (const [options, problem, message] of cases) {
    const found = findServer({ extensionPath: dir, ...options });
    assert.strictEqual(found.path, undefined);
    assert.strictEqual(found.problem, problem);
    assert.match(found.message, message);
  }
  // Set and usable: taken as it is.
  assert.deepStrictEqual(findServer({ extensionPath: dir, configuredPath: process.execPath, platform: 'linux' }), { path: process.execPath });
});

test('rule links: the texts the server writes, and nothing else', () => {
  const { isRuleText } = require('../src/ruleLinks');
  const rules = ['/home/me/.cache/vorlane/rules-1.0.0/undeclared-identifier.txt', 'C:\\Users\\me\\AppData\\Local\\vorlane\\rules-1.0.0\\shadow-global.zh-CN.txt'];
  const others = ['/home/me/maps/undeclared-identifier.txt', '/home/me/.cache/vorlane/rules-1.0.0/../secret.txt', '/home/me/.cache/vorlane/rules-1.0.0/map.j'];
  for (const file of rules) assert.ok(isRuleText(file), file);
  for (const file of others) assert.ok(!isRuleText(file), file);
});
