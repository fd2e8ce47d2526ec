// The extension in a real VS Code (code-server, in headless Chromium): the
// .vsix given in VORLANE_VSIX is installed, a workspace with natives and a
// faulty script is opened, and what a user sees is checked through the page:
// the diagnostic in the Problems panel, the grammar's scopes and colours, the
// server's semantic tokens, hover, go to definition (in the script and into
// the natives), a crashed server restarted, the fault cleared once fixed, the
// rule settings and the workspace's vorlane.toml changing what the server
// reports, and the messages for a bad "vorlane.path" and a server that will
// not start. Then, when the real map script of ../shared/maps is beside the
// source tree, that map is opened with its natives and the editor with its
// diagnostics is kept as real-map.png (doc/vscode.png is a copy of it).
// Screenshots go to VORLANE_UI_ARTIFACTS (default build/vscode-test).
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { installExtension, writeUserSettings, startCodeServer, startChromium } = require('./harness');

const repo = path.resolve(__dirname, '..', '..', '..', '..');
const artifacts = process.env.VORLANE_UI_ARTIFACTS || path.join(repo, 'build', 'vscode-test');
const WAIT = 60000;

const workspaceSettings = JSON.parse(fs.readFileSync(path.join(__dirname, 'workspace', '.vscode', 'settings.json'), 'utf8'));

function makeWorkspace(home) {
  const workspace = path.join(home, 'workspace');
  fs.cpSync(path.join(__dirname, 'workspace'), workspace, { recursive: true });
  fs.mkdirSync(path.join(workspace, 'natives'));
  fs.copyFileSync(path.join(repo, 'examples', 'natives.j'), path.join(workspace, 'natives', 'natives.j'));
  return workspace;
}

// The rendered line of the editor that holds text.
function editorLine(page, text) {
  return page.locator('.editor-instance .view-line').filter({ hasText: text });
}

// A token of a line, by its exact text.
function token(page, lineText, tokenText) {
  const pattern = tokenText.replace(/[$'()/.]/g, '\\$&').replace(/ /g, '[ \u00a0]');
  return editorLine(page, lineText).locator('span > span').filter({ hasText: new RegExp(`^${pattern}$`) }).first();
}

async function runCommand(page, title) {
  await page.keyboard.press('F1');
  const input = page.locator('.quick-input-widget input');
  await input.waitFor({ state: 'visible' });
  await input.fill(`>${title}`);
  await page.locator('.quick-input-list .monaco-list-row', { hasText: title }).first().waitFor();
  await page.keyboard.press('Enter');
}

async function problemsText(page) {
  return page.locator('.markers-panel-container').innerText();
}

async function waitForProblems(page, predicate, what) {
  const deadline = Date.now() + WAIT;
  let text = '';
  while (Date.now() < deadline) {
    text = await problemsText(page).catch(() => '');
    if (predicate(text)) return text;
    await page.waitForTimeout(250);
  }
  throw new Error(`Problems panel never showed ${what}; it shows:\n${text}`);
}

// A message the extension showed, as a pop-up or, when the editor kept it
// in the notification centre only (it shows no more than three pop-ups
// within 800 ms, however they came), there.
async function notificationWith(page, text) {
  const toast = page.locator('.notification-toast', { hasText: text }).first();
  try {
    await toast.waitFor({ state: 'visible', timeout: 5000 });
    return await toast.innerText();
  } catch {
    // Not as a pop-up: look in the notification centre.
  }
  await runCommand(page, 'Notifications: Show Notifications');
  const listed = page.locator('.notifications-center .notification-list-item', { hasText: text }).first();
  try {
    await listed.waitFor({ state: 'visible', timeout: WAIT });
    return await listed.innerText();
  } catch (error) {
    const shown = await page.locator('.notification-toast, .notifications-center .notification-list-item').allInnerTexts();
    throw new Error(`no notification with "${text}"; shown: ${JSON.stringify(shown)}`);
  } finally {
    await runCommand(page, 'Notifications: Hide Notifications').catch(() => {});
  }
}

async function clearNotifications(page) {
  await runCommand(page, 'Notifications: Clear All Notifications').catch(() => {});
}

// Changes the workspace's settings as a user does: in .vscode/settings.json,
// opened from the command palette, saved. (VS Code does not see the file
// change when it is written behind its back here. "vorlane.path" is a
// machine setting, which a remote VS Code such as code-server takes from the
// workspace, not from the browser's user settings.)
async function changeWorkspaceSettings(page, workspace, extra) {
  const file = path.join(workspace, '.vscode', 'settings.json');
  const wanted = { ...workspaceSettings, ...extra };
  await runCommand(page, 'Preferences: Open Workspace Settings (JSON)');
  await page.locator('.tabs-container .tab.active', { hasText: 'settings.json' }).waitFor();
  await page.locator('.editor-instance .view-lines').filter({ hasText: 'vorlane.mapNatives' }).click();
  await page.keyboard.press('Control+A');
  await page.keyboard.press('Delete');
  await page.keyboard.insertText(JSON.stringify(wanted));
  await page.keyboard.press('Control+S');
  const deadline = Date.now() + WAIT;
  for (;;) {
    let saved;
    try {
      saved = JSON.parse(fs.readFileSync(file, 'utf8'));
    } catch {
      saved = undefined;
    }
    if (JSON.stringify(saved) === JSON.stringify(wanted)) break;
    assert.ok(Date.now() < deadline, `settings.json was not saved as typed: ${fs.readFileSync(file, 'utf8')}`);
    await page.waitForTimeout(200);
  }
  await page.keyboard.press('Control+W');
}

// The language servers the extension runs: processes started from the
// binary inside the installed extension.
function serverProcesses(home) {
  const extensions = path.join(home, 'extensions');
  const found = [];
  for (const pid of fs.readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    let command;
    try {
      command = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0');
    } catch {
      continue;
    }
    if (command[0].startsWith(extensions) && command[0].endsWith(path.join('server', 'vorlane')) && command[1] === '--lsp') found.push(Number(pid));
  }
  return found;
}

function vorlaneStatus(page) {
  return page.locator('.statusbar-item', { hasText: 'Vorlane' }).first();
}

test('the extension in code-server', { timeout: 10 * 60 * 1000 }, async (t) => {
  const vsix = process.env.VORLANE_VSIX;
  assert.ok(vsix && fs.existsSync(vsix), `VORLANE_VSIX must name the .vsix to test (is ${JSON.stringify(vsix)})`);
  fs.mkdirSync(artifacts, { recursive: true });
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlane-vscode-'));
  const workspace = makeWorkspace(home);
  const installed = installExtension(home, path.resolve(vsix));
  assert.match(installed, /successfully installed/);
  writeUserSettings(home, {});

  const codeServer = await startCodeServer(home, workspace);
  let chromium;
  let page;
  t.after(async () => {
    if (page) await page.screenshot({ path: path.join(artifacts, 'last.png') }).catch(() => {});
    if (chromium) await chromium.stop();
    await codeServer.stop();
    fs.cpSync(path.join(home, 'code-server.log'), path.join(artifacts, 'code-server.log'));
  });
  chromium = await startChromium(home);
  page = await chromium.browser.contexts()[0].newPage();
  await page.setViewportSize({ width: 1400, height: 900 });
  page.setDefaultTimeout(WAIT);

  await page.goto(codeServer.url);
  await page.locator('.monaco-workbench').waitFor();
  await page.locator('.explorer-folders-view .monaco-list-row[aria-label*="map.j"]').click();
  await editorLine(page, 'undeclaredThing').waitFor();

  await t.test('the fault shows in the Problems panel, from vorlane', async () => {
    await page.keyboard.press('Control+Shift+M');
    const text = await waitForProblems(page, (s) => s.includes("Undeclared identifier 'undeclaredThing'"), 'the undeclared identifier');
    assert.match(text, /vorlane/);
    assert.match(text, /\[Ln 8, Col 25\]/);
    // Only that one: the natives named in the workspace's settings were used,
    // so GetPlayerId and DisplayText are known.
    assert.doesNotMatch(text, /GetPlayerId|DisplayText/);
    await vorlaneStatus(page).waitFor();
  });

  await t.test('colours come from the grammar, and the server\'s semantic tokens reach the editor', async () => {
    // The editor first paints the grammar's colours, then repaints the lines
    // when the server's semantic tokens arrive (the type "integer", a keyword
    // to the grammar, then takes the colour of the other types). The colours
    // are read in one go from the page, so that no repaint falls between
    // finding a token and reading it, and once that repaint has happened.
    const wanted = [
      ['keyword', 'function ScoreOf', 'function'],
      ['takes', 'function ScoreOf', 'takes'],
      ['name', 'function ScoreOf', 'ScoreOf'],
      ['handleType', 'function ScoreOf', 'player'],
      ['integerType', 'function ScoreOf', 'integer'],
      ['rawcode', 'local integer total', "'hfoo'"],
      ['hex', 'local integer total', '$FF'],
      ['text', 'call DisplayText', '"total: "'],
      ['comment', 'A map script', '// A map script with one fault.'],
    ];
    const readColours = () =>
      page.evaluate((tokens) => {
        const lines = [...document.querySelectorAll('.editor-instance .view-line')];
        const found = {};
        for (const [what, lineText, tokenText] of tokens) {
          const line = lines.find((node) => node.textContent.replace(/\u00a0/g, ' ').includes(lineText));
          const span = line && [...line.querySelectorAll('span > span')].find((node) => node.textContent.replace(/\u00a0/g, ' ') === tokenText);
          found[what] = span ? getComputedStyle(span).color : '';
        }
        return found;
      }, wanted);
    let colours = {};
    const deadline = Date.now() + WAIT;
    for (;;) {
      colours = await readColours();
      const complete = Object.values(colours).every((colour) => colour !== '');
      if (complete && colours.integerType === colours.handleType) break;
      assert.ok(Date.now() < deadline, `the semantic tokens never recoloured "integer" as a type: ${JSON.stringify(colours)}`);
      await page.waitForTimeout(250);
    }
    await page.screenshot({ path: path.join(artifacts, 'editor.png') });
    const { keyword, takes, name, rawcode, hex, text, comment } = colours;
    assert.strictEqual(rawcode, hex, 'rawcodes and hex numbers are both numbers');
    assert.strictEqual(takes, keyword);
    const distinct = new Set([keyword, name, rawcode, text, comment]);
    assert.strictEqual(distinct.size, 5, `keyword ${keyword}, function name ${name}, number ${rawcode}, string ${text}, comment ${comment}`);

    // The scopes VS Code itself gives a token, from its token inspector.
    await token(page, 'local integer total', "'hfoo'").click();
    await runCommand(page, 'Developer: Inspect Editor Tokens and Scopes');
    const inspector = page.locator('.token-inspect-widget');
    await inspector.waitFor();
    // The widget shows "Loading..." until the scopes are computed.
    await page.waitForFunction(
      () => {
        const widget = document.querySelector('.token-inspect-widget');
        return widget && widget.innerText.includes('source.jass');
      },
      null,
      { timeout: WAIT },
    );
    const scopes = await inspector.innerText();
    assert.match(scopes, /constant\.numeric\.rawcode\.jass/);
    assert.match(scopes, /source\.jass/);
    await page.screenshot({ path: path.join(artifacts, 'token-inspector.png') });
    await page.keyboard.press('Escape');
  });

  await t.test('hover shows the declaration', async () => {
    const call = token(page, 'local integer total', 'ScoreOf');
    await call.hover();
    const hover = page.locator('.monaco-hover:visible', { hasText: 'takes' }).first();
    await hover.waitFor();
    assert.match(await hover.innerText(), /ScoreOf takes player p returns integer/);
    await page.mouse.move(5, 5);
  });

  await t.test('go to definition, in the script and into the natives', async () => {
    await token(page, 'local integer total', 'ScoreOf').click();
    await page.keyboard.press('F12');
    const selection = page.locator('[id="status.editor.selection"]');
    await page.waitForFunction(() => /Ln 2,/.test(document.querySelector('[id="status.editor.selection"]')?.innerText || ''));
    assert.match(await selection.innerText(), /Ln 2, Col \d+/);

    await token(page, 'return GetPlayerId', 'GetPlayerId').click();
    await page.keyboard.press('F12');
    const active = page.locator('.tabs-container .tab.active');
    await active.filter({ hasText: 'natives.j' }).waitFor();
    await editorLine(page, 'native GetPlayerId takes player').waitFor();
    await page.waitForFunction(() => /Ln 8,/.test(document.querySelector('[id="status.editor.selection"]')?.innerText || ''));
    await page.locator('.tabs-container .tab', { hasText: 'map.j' }).click();
    await editorLine(page, 'undeclaredThing').waitFor();
  });

  await t.test('a server that crashes is restarted, with a message', async () => {
    const servers = serverProcesses(home);
    assert.strictEqual(servers.length, 1, `one vorlane --lsp should run, found ${servers.length}`);
    process.kill(servers[0], 'SIGKILL');
    const message = await notificationWith(page, 'stopped unexpectedly');
    assert.match(message, /ended by signal SIGKILL\); it has been restarted/);
    await vorlaneStatus(page).filter({ has: page.locator('.codicon-check') }).waitFor();
    const restarted = serverProcesses(home);
    assert.strictEqual(restarted.length, 1);
    assert.notStrictEqual(restarted[0], servers[0]);
    await clearNotifications(page);
  });

  await t.test('fixing the fault clears it', async () => {
    await token(page, 'set total = total', 'undeclaredThing').dblclick();
    await page.keyboard.type('1');
    await editorLine(page, 'set total = total + 1').waitFor();
    await waitForProblems(page, (s) => /No problems have been detected/.test(s), 'no problems');
    await page.screenshot({ path: path.join(artifacts, 'fixed.png') });
  });

  await t.test('the rule settings reach the server', async () => {
    await page.keyboard.press('Control+Z');
    await editorLine(page, 'undeclaredThing').waitFor();
    await waitForProblems(page, (s) => s.includes("Undeclared identifier 'undeclaredThing'"), 'the fault back');
    await changeWorkspaceSettings(page, workspace, { 'vorlane.warn': ['undeclared-identifier'] });
    const row = page.locator('.markers-panel-container .monaco-list-row', { hasText: "Undeclared identifier 'undeclaredThing'" });
    await row.locator('.codicon-warning').waitFor();
    await changeWorkspaceSettings(page, workspace, { 'vorlane.ignore': ['undeclared-identifier'] });
    await waitForProblems(page, (s) => /No problems have been detected/.test(s), 'no problems with the rule off');
    await changeWorkspaceSettings(page, workspace, {});
    await row.locator('.codicon-error').waitFor();
  });

  await t.test('the workspace\'s vorlane.toml gives the rules, under the settings set', async () => {
    const row = page.locator('.markers-panel-container .monaco-list-row', { hasText: "Undeclared identifier 'undeclaredThing'" });
    const projectFile = path.join(workspace, 'vorlane.toml');
    // Written behind the editor's back, as a git checkout does: the server
    // hears of it from the file watcher it asked the client for.
    fs.writeFileSync(projectFile, 'warn = ["undeclared-identifier"]\n');
    await row.locator('.codicon-warning').waitFor();
    // The extension passes no "warningsAsErrors" the user has not set, so
    // the project file's stands.
    fs.writeFileSync(projectFile, 'warn = ["undeclared-identifier"]\nwarnings-as-errors = true\n');
    await row.locator('.codicon-error').waitFor();
    await changeWorkspaceSettings(page, workspace, { 'vorlane.warningsAsErrors': false });
    await row.locator('.codicon-warning').waitFor();
    await changeWorkspaceSettings(page, workspace, {});
    fs.rmSync(projectFile);
    await row.locator('.codicon-error').waitFor();
  });

  await t.test('a "vorlane.path" that does not exist gets a message', async () => {
    await clearNotifications(page);
    await changeWorkspaceSettings(page, workspace, { 'vorlane.path': path.join(home, 'no-such-vorlane') });
    const message = await notificationWith(page, 'does not exist');
    assert.match(message, /"vorlane\.path" is set to .*no-such-vorlane, which does not exist/);
    assert.match(message, /Open Settings/);
    await page.screenshot({ path: path.join(artifacts, 'bad-path.png') });
  });

  await t.test('a server that exits at once gets a message and a restart offer', async () => {
    await clearNotifications(page);
    const failing = path.join(home, 'failing-vorlane');
    fs.writeFileSync(failing, '#!/bin/sh\necho "this is not a language server" >&2\nexit 3\n', { mode: 0o755 });
    await changeWorkspaceSettings(page, workspace, { 'vorlane.path': failing });
    const message = await notificationWith(page, 'could not start');
    assert.match(message, /exited with status 3/);
    assert.match(message, /Restart Server/);
    // That message alone: the client's own words for the failure go to the output.
    await runCommand(page, 'Notifications: Show Notifications');
    const listed = page.locator('.notifications-center .notification-list-item');
    await listed.first().waitFor();
    assert.deepStrictEqual((await listed.allInnerTexts()).filter((item) => !/could not start/.test(item)), []);
    await runCommand(page, 'Notifications: Hide Notifications');
    await page.screenshot({ path: path.join(artifacts, 'server-failed.png') });
  });

  await t.test('back on the packed checker, the fault is found again', async () => {
    await clearNotifications(page);
    await changeWorkspaceSettings(page, workspace, {});
    await vorlaneStatus(page).filter({ has: page.locator('.codicon-check') }).waitFor();
    await waitForProblems(page, (s) => s.includes("Undeclared identifier 'undeclaredThing'"), 'the undeclared identifier again');
  });

  await t.test('a rule\'s link opens its text as a read-only page', async () => {
    const row = page.locator('.markers-panel-container .monaco-list-row', { hasText: "Undeclared identifier 'undeclaredThing'" });
    await row.locator('a', { hasText: 'undeclared-identifier' }).first().click();
    await page.locator('.tabs-container .tab.active', { hasText: 'undeclared-identifier.txt' }).waitFor();
    const page_ = page.locator('.editor-instance .view-lines').first();
    await editorLine(page, 'Fix:').waitFor();
    await page_.click();
    await page.keyboard.type('zzz');
    await page.waitForTimeout(500);
    assert.doesNotMatch(await page_.innerText(), /zzz/);
    await page.screenshot({ path: path.join(artifacts, 'rule-text.png') });
    await page.keyboard.press('Control+W');
  });

  await t.test('the game\'s verdict by default, the profile set over it', async () => {
    await page.locator('.explorer-folders-view .monaco-list-row[aria-label*="defaults.j"]').click();
    await editorLine(page, 'local integer big').waitFor();
    // The game profile and the recommended warnings: the integer too large,
    // not the real written "1." that the game loads.
    const text = await waitForProblems(page, (s) => s.includes('Integer literal outside 32 bits'), 'the recommended warning');
    assert.doesNotMatch(text, /Invalid floating point number/);
    await changeWorkspaceSettings(page, workspace, { 'vorlane.profile': 'strict' });
    await waitForProblems(page, (s) => s.includes('Invalid floating point number'), 'the strict profile\'s error');
    await changeWorkspaceSettings(page, workspace, {});
    await waitForProblems(page, (s) => !s.includes('Invalid floating point number'), 'the game profile again');
  });
});

// The real map: a 3.6 MB script of a public map, checked after the natives
// files of its patch, as the README's picture shows it.
const realMaps = process.env.VORLANE_MAPS_DIR || path.join(repo, '..', 'shared', 'maps');
const realScripts = path.join(realMaps, 'scripts');
const haveRealMap = ['common.j', 'Blizzard.j', 'dota.j'].every((name) => fs.existsSync(path.join(realScripts, name)));

test(
  'a real map in code-server, for the picture',
  { timeout: 5 * 60 * 1000, skip: haveRealMap ? false : `no real map in ${realScripts} (the shared folder beside the source tree; VORLANE_MAPS_DIR names another)` },
  async (t) => {
    const vsix = process.env.VORLANE_VSIX;
    assert.ok(vsix && fs.existsSync(vsix), `VORLANE_VSIX must name the .vsix to test (is ${JSON.stringify(vsix)})`);
    fs.mkdirSync(artifacts, { recursive: true });
    const home = fs.mkdtempSync(path.join(os.tmpdir(), 'vorlane-vscode-map-'));
    const workspace = path.join(home, 'map');
    fs.mkdirSync(path.join(workspace, 'natives'), { recursive: true });
    fs.mkdirSync(path.join(workspace, '.vscode'));
    for (const name of ['common.j', 'Blizzard.j']) fs.copyFileSync(path.join(realScripts, name), path.join(workspace, 'natives', name));
    fs.copyFileSync(path.join(realScripts, 'dota.j'), path.join(workspace, 'war3map.j'));
    fs.writeFileSync(path.join(workspace, '.vscode', 'settings.json'), JSON.stringify({ 'vorlane.mapNatives': ['natives/common.j', 'natives/Blizzard.j'] }));
    assert.match(installExtension(home, path.resolve(vsix)), /successfully installed/);
    writeUserSettings(home, {});

    const codeServer = await startCodeServer(home, workspace);
    let chromium;
    t.after(async () => {
      if (chromium) await chromium.stop();
      await codeServer.stop();
      fs.rmSync(home, { recursive: true, force: true });
    });
    chromium = await startChromium(home);
    const page = await chromium.browser.contexts()[0].newPage();
    await page.setViewportSize({ width: 1400, height: 900 });
    page.setDefaultTimeout(WAIT);
    await page.goto(codeServer.url);
    await page.locator('.monaco-workbench').waitFor();
    await page.locator('.explorer-folders-view .monaco-list-row[aria-label*="war3map.j"]').click();
    await page.locator('.tabs-container .tab.active', { hasText: 'war3map.j' }).waitFor();
    await page.keyboard.press('Control+Shift+M');
    // The map's faults under the game's verdict, from the server: a value of
    // the wrong type among them (and none of the strict profile's alone).
    const wrongType = "Unable to convert type 'integer' to type 'unit'";
    const text = await waitForProblems(page, (s) => s.includes(wrongType), 'the map\'s diagnostics');
    assert.match(text, /vorlane/);
    assert.doesNotMatch(text, /Invalid floating point number/);
    // To the first of them, as a user does from the Problems panel.
    await page.locator('.markers-panel-container .monaco-list-row', { hasText: wrongType }).first().click();
    await page.waitForFunction(() => /Ln 11446,/.test(document.querySelector('[id="status.editor.selection"]')?.innerText || ''));
    await page.mouse.move(5, 5);
    await page.waitForTimeout(1000);
    await page.screenshot({ path: path.join(artifacts, 'real-map.png') });

    // Keystroke to colour, measured (printed, never held to a bound): at a
    // use of a constant of Blizzard.j in the middle of the map, a letter
    // typed makes the name undeclared (its semantic colour, a constant's, goes
    // and the grammar's, a variable's, is left) and Backspace brings it back;
    // each time is from the key's keydown in the page to the first frame
    // that shows the name in its new colour, the server's check and its
    // semantic tokens (by delta) included. The local set on the same line is
    // the variable's colour to compare with.
    const lines = fs.readFileSync(path.join(realScripts, 'dota.j'), 'utf8').split(/\r?\n/);
    const wanted = /^\s*set (\w+)=.*\*(bj_DEGTORAD)$/;
    let lineIndex = Math.floor(lines.length / 2);
    while (!wanted.test(lines[lineIndex])) lineIndex++;
    const [, local, word] = wanted.exec(lines[lineIndex]);
    const lineText = lines[lineIndex].trim();
    await page.keyboard.press('Control+G');
    await page.keyboard.type(String(lineIndex + 1));
    await page.keyboard.press('Enter');
    await page.keyboard.press('End');
    await editorLine(page, lineText).waitFor();
    // The colours of `text` and of the local on the line that reads `lineText`.
    const colours = (lineText, text) =>
      page.evaluate(
        ({ lineText, text, local }) => {
          const line = [...document.querySelectorAll('.editor-instance .view-line')].find(
            (node) => node.textContent.replace(/\u00a0/g, ' ').trim() === lineText,
          );
          const colourOf = (wanted) => {
            const span = line && [...line.querySelectorAll('span > span')].find((node) => node.textContent === wanted);
            return span ? getComputedStyle(span).color : '';
          };
          return { word: colourOf(text), local: colourOf(local) };
        },
        { lineText, text, local },
      );
    const deadline = Date.now() + WAIT;
    for (;;) {
      const now = await colours(lineText, word);
      if (now.word && now.local && now.word !== now.local) break;
      assert.ok(Date.now() < deadline, `no constant's colour for "${word}" on line ${lineIndex + 1}: ${JSON.stringify(now)}`);
      await page.waitForTimeout(200);
    }
    await page.screenshot({ path: path.join(artifacts, 'real-map-typing.png') });
    await page.evaluate(() => {
      const timing = { down: 0, shown: 0 };
      window.vorlaneTiming = timing;
      document.addEventListener(
        'keydown',
        () => {
          timing.down = performance.now();
          timing.shown = 0;
        },
        true,
      );
    });
    const times = [], typedTimes = [];
    for (let i = 0; i < 20; i++) {
      const typed = i % 2 === 0;
      const text = typed ? `${word}q` : word;
      const expectedLine = typed ? `${lineText}q` : lineText;
      await page.keyboard.press(typed ? 'q' : 'Backspace');
      const elapsed = await page
        .waitForFunction(
          ({ lineText, text, local, typed }) => {
            const line = [...document.querySelectorAll('.editor-instance .view-line')].find(
              (node) => node.textContent.replace(/\u00a0/g, ' ').trim() === lineText,
            );
            const colourOf = (wanted) => {
              const span = line && [...line.querySelectorAll('span > span')].find((node) => node.textContent === wanted);
              return span ? getComputedStyle(span).color : '';
            };
            const timing = window.vorlaneTiming;
            if (line && !timing.shown) timing.shown = performance.now();
            const word = colourOf(text), variable = colourOf(local);
            if (!word || !variable || (word === variable) !== typed) return false;
            return [timing.shown - timing.down, performance.now() - timing.down];
          },
          { lineText: expectedLine, text, local, typed },
          { polling: 'raf', timeout: WAIT },
        )
        .catch(async (error) => {
          throw new Error(`${error.message}: keystroke ${i}, ${JSON.stringify(await colours(expectedLine, text))}`);
        });
      const [shown, coloured] = await elapsed.jsonValue();
      typedTimes.push(Math.round(shown));
      times.push(Math.round(coloured));
    }
    // Two figures: to the frame that shows the key's letter (the hitch a user
    // feels; the goal is none above 100 ms) and to the frame in the new colour,
    // which includes the wait VS Code itself takes after an edit before it
    // asks for semantic tokens again (300 ms at least, longer after slow
    // answers), so no server brings it below that.
    const describe = (what, values) => {
      const sorted = [...values].sort((a, b) => a - b);
      return (
        `${what}: ${values.join(', ')} ms; median ${sorted[sorted.length >> 1]} ms, ` +
        `worst ${sorted[sorted.length - 1]} ms, ${values.filter((time) => time > 100).length} of ${values.length} above 100 ms`
      );
    };
    console.log(`keystrokes on dota.j (${lines.length} lines), line ${lineIndex + 1}`);
    console.log(describe('keystroke to letter shown', typedTimes));
    console.log(describe('keystroke to colour', times));
  },
);
