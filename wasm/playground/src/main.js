// The playground: a script in CodeMirror, checked by the WebAssembly
// checker on every change after natives the user chooses (the examples'
// small natives by default), with the diagnostics as squiggles and as a
// list, the profile and the rules to choose, and the script in the page's
// address (#code= and the script in base64url) to share it.
import { EditorState } from '@codemirror/state';
import { EditorView, keymap, lineNumbers, highlightActiveLine, highlightActiveLineGutter } from '@codemirror/view';
import { defaultKeymap, history, historyKeymap } from '@codemirror/commands';
import { syntaxHighlighting, defaultHighlightStyle, bracketMatching } from '@codemirror/language';
import { setDiagnostics, lintGutter } from '@codemirror/lint';
import * as vorlane from 'vorlane';
import { jass } from './jass.js';
import exampleNatives from '../../../examples/natives.j';
import exampleScript from '../../../examples/demo.j';

const $ = (id) => document.getElementById(id);

// --- the script in the address ---------------------------------------------

export function encodeCode(text) {
  const bytes = new TextEncoder().encode(text);
  let binary = '';
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

export function decodeCode(code) {
  const base64 = code.replace(/-/g, '+').replace(/_/g, '/');
  const binary = atob(base64 + '='.repeat((4 - (base64.length % 4)) % 4));
  return new TextDecoder().decode(Uint8Array.from(binary, (c) => c.charCodeAt(0)));
}

function scriptFromAddress() {
  const match = /^#code=([A-Za-z0-9_-]*)$/.exec(location.hash);
  if (!match) return null;
  try {
    return decodeCode(match[1]);
  } catch {
    return null;
  }
}

let addressTimer = 0;
function writeAddress(text) {
  clearTimeout(addressTimer);
  addressTimer = setTimeout(() => window.history.replaceState(null, '', '#code=' + encodeCode(text)), 150);
}

// --- positions ----------------------------------------------------------------

// The editor's offset of a diagnostic's line and column (both from 1; the
// column counts the line's UTF-8 bytes).
function offsetAt(doc, line, column) {
  if (line > doc.lines) return doc.length;
  const at = doc.line(Math.max(line, 1));
  const text = at.text;
  let bytes = 0;
  let i = 0;
  while (i < text.length && bytes < column - 1) {
    const c = text.codePointAt(i);
    bytes += c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
    i += c > 0xffff ? 2 : 1;
  }
  return at.from + i;
}

// --- the checker ----------------------------------------------------------------

const state = {
  natives: [{ name: 'natives.j', text: exampleNatives }],
  profile: 'strict',
  rules: [],          // from vorlane.rules()
  enabled: new Map(), // rule name: on or off as chosen
  checker: null,
  view: null,
  lastResult: null,
};

function ruleOptions() {
  const select = [];
  const ignore = [];
  for (const rule of state.rules) {
    const on = state.enabled.get(rule.name);
    if (rule.optIn && on) select.push(rule.name);
    if (!rule.optIn && !on) ignore.push(rule.name);
  }
  return { profile: state.profile, select, ignore };
}

async function makeChecker() {
  const checker = await vorlane.createChecker({ natives: state.natives, ...ruleOptions() });
  if (state.checker) state.checker.dispose();
  state.checker = checker;
  showNatives(checker.natives);
  checkNow();
}

function showNatives(result) {
  const list = $('natives-list');
  list.replaceChildren();
  for (const file of result.report ? result.report.files : []) {
    const item = document.createElement('li');
    const problems = file.failure ? file.failure.message : file.errors ? `${file.errors} error(s)` : 'checked';
    item.textContent = `${file.name} (${file.lines ?? 0} lines): ${problems}`;
    list.append(item);
  }
  if (!list.children.length) list.append(Object.assign(document.createElement('li'), { textContent: 'none' }));
}

function checkNow() {
  if (!state.checker || !state.view) return;
  const doc = state.view.state.doc;
  const started = performance.now();
  let result;
  try {
    result = state.checker.check({ name: 'script.j', text: doc.toString() });
  } catch (error) {
    $('status').textContent = `The checker stopped (${error.message}); reload the page.`;
    return;
  }
  const took = performance.now() - started;
  state.lastResult = result;
  const file = result.report.files[0];
  const diagnostics = [];
  const items = [];
  for (const d of file.diagnostics) {
    const from = offsetAt(doc, d.line, d.column);
    const to = Math.max(from, offsetAt(doc, d.endLine, d.endColumn));
    const severity = d.severity === 'warning' ? 'warning' : 'error';
    diagnostics.push({ from, to, severity, message: `${d.message} [${d.code}]` });
    items.push({ line: d.line, column: d.column, severity, text: `${d.message} [${d.code}]`, from });
  }
  if (file.failure) {
    const line = doc.line(Math.min(Math.max(file.failure.line, 1), doc.lines));
    diagnostics.push({ from: line.from, to: line.to, severity: 'error', message: `${file.failure.kind}: ${file.failure.message}` });
    items.push({ line: file.failure.line, column: 1, severity: 'error', text: `${file.failure.kind}: ${file.failure.message}`, from: line.from });
  }
  state.view.dispatch(setDiagnostics(state.view.state, diagnostics));
  const list = $('diagnostics');
  list.replaceChildren();
  for (const item of items) {
    const entry = document.createElement('li');
    entry.className = item.severity;
    entry.textContent = `${item.line}:${item.column} ${item.severity}: ${item.text}`;
    entry.addEventListener('click', () => {
      state.view.dispatch({ selection: { anchor: item.from }, scrollIntoView: true });
      state.view.focus();
    });
    list.append(entry);
  }
  const errors = file.errors;
  const warnings = file.diagnostics.filter((d) => d.severity === 'warning').length;
  $('status').textContent = errors || warnings
    ? `${errors} error(s), ${warnings} warning(s) in ${file.lines ?? 0} lines (${took.toFixed(1)} ms)`
    : `No problems in ${file.lines} lines (${took.toFixed(1)} ms)`;
  document.body.dataset.checks = String(Number(document.body.dataset.checks || 0) + 1);
}

// --- the page ---------------------------------------------------------------------

function showRules() {
  const box = $('rules');
  box.replaceChildren();
  for (const rule of state.rules) {
    const label = document.createElement('label');
    const input = document.createElement('input');
    input.type = 'checkbox';
    input.checked = state.enabled.get(rule.name);
    input.dataset.rule = rule.name;
    input.addEventListener('change', () => {
      state.enabled.set(rule.name, input.checked);
      makeChecker();
    });
    label.append(input, ` ${rule.name}`);
    label.title = `${rule.summary} (${rule.severity}${rule.optIn ? ', opt-in' : ''}; profile: ${rule.profiles})`;
    box.append(label);
  }
}

async function readFiles(files) {
  const read = [];
  for (const file of files) read.push({ name: file.name, text: new Uint8Array(await file.arrayBuffer()) });
  return read;
}

async function start() {
  state.rules = await vorlane.rules();
  for (const rule of state.rules) state.enabled.set(rule.name, !rule.optIn);
  showRules();

  $('profile').addEventListener('change', (event) => {
    state.profile = event.target.value;
    makeChecker();
  });
  $('natives-files').addEventListener('change', async (event) => {
    if (!event.target.files.length) return;
    state.natives = await readFiles(event.target.files);
    makeChecker();
  });
  $('natives-use-pasted').addEventListener('click', () => {
    state.natives = [{ name: 'pasted.j', text: $('natives-paste').value }];
    makeChecker();
  });
  $('natives-example').addEventListener('click', () => {
    state.natives = [{ name: 'natives.j', text: exampleNatives }];
    makeChecker();
  });

  const script = scriptFromAddress() ?? exampleScript;
  state.view = new EditorView({
    parent: $('editor'),
    state: EditorState.create({
      doc: script,
      extensions: [
        lineNumbers(),
        highlightActiveLineGutter(),
        highlightActiveLine(),
        history(),
        bracketMatching(),
        keymap.of([...defaultKeymap, ...historyKeymap]),
        jass,
        syntaxHighlighting(defaultHighlightStyle),
        lintGutter(),
        // Checked as soon as the change is in (the view takes no new
        // transaction while it is being updated).
        EditorView.updateListener.of((update) => {
          if (!update.docChanged) return;
          writeAddress(update.state.doc.toString());
          queueMicrotask(checkNow);
        }),
      ],
    }),
  });
  await makeChecker();
  document.body.dataset.ready = 'true';
}

start().catch((error) => {
  $('status').textContent = `The checker could not start: ${error.message}`;
});
