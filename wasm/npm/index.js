'use strict';
// The library: check files given in memory with the command line's options,
// explain rules, and checkers that keep their natives checked between
// checks of a script. README.md has examples.

const { startModule, toBytes, decoder, ModuleOutOfMemory, UnusableOptions, OutOfMemory } = require('./module.js');

// Options that start a module rather than reach the command line.
const ModuleOptions = new Set(['memoryLimit', 'wasmBinary', 'locateFile']);

// The command line's options of an options object: `profile: 'game'` is
// --profile=game, `warningsAsErrors: true` is --warnings-as-errors, a list
// is joined with commas (`select: ['a', 'b']`). Any option the command line
// has passes through this way (`lang`, ...); one it has not is refused.
function optionArguments(options) {
  const args = [];
  for (const [key, value] of Object.entries(options || {})) {
    if (ModuleOptions.has(key) || key === 'natives' || key === 'project' || value === undefined || value === null ||
        value === false)
      continue;
    const name = '--' + key.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase());
    if (value === true) args.push(name);
    else args.push(`${name}=${Array.isArray(value) ? value.join(',') : String(value)}`);
  }
  return args;
}

function formatOf(options) {
  return (options && options.format) || 'json';
}

// A result: the exit status, the report's bytes and text, the JSON
// format's object when the format is json, and what went to standard error.
function result(status, bytes, stderr, format) {
  const output = decoder.decode(bytes);
  let report = null;
  if (format === 'json' && output.length > 0) report = JSON.parse(output);
  return { status, report, output, bytes, stderr: decoder.decode(stderr) };
}

function refuseOptions(module, args) {
  const { answer } = module.run((m) => module.withArguments(args, (argc, argv) => m._vorlane_options(argc, argv)));
  if (answer === UnusableOptions) throw new TypeError(module.lastText());
  if (answer === OutOfMemory) throw new RangeError('out of memory');
}

// A file's name: relative, with '/' between folders, none of them "." or
// "..", so that it names the same file in the module's memory.
function checkedName(name) {
  if (typeof name !== 'string' || name === '') throw new TypeError('every file needs a name');
  const parts = name.split('/');
  if (name.startsWith('/') || parts.some((part) => part === '' || part === '.' || part === '..') || name.includes('\0'))
    throw new TypeError(`a file's name must be relative, without "." or ".." parts: ${JSON.stringify(name)}`);
  return parts;
}

// Where the files of a check are put, as the working folder of its run.
const InputFolder = '/input';

function removeTree(FS, path) {
  const node = FS.lookupPath(path).node;
  if (FS.isDir(node.mode)) {
    for (const entry of FS.readdir(path)) if (entry !== '.' && entry !== '..') removeTree(FS, `${path}/${entry}`);
    FS.rmdir(path);
  } else {
    FS.unlink(path);
  }
}

// Runs the command line over files put in memory; see check.
function checkFilesIn(module, files, options) {
  const format = formatOf(options);
  const args = optionArguments({ ...options, format });
  refuseOptions(module, args);
  const FS = module.module.FS;
  FS.mkdir(InputFolder);
  try {
    const names = [];
    for (const file of files) {
      const parts = checkedName(file && file.name);
      let folder = InputFolder;
      for (const part of parts.slice(0, -1)) {
        folder += '/' + part;
        if (!FS.analyzePath(folder).exists) FS.mkdir(folder);
      }
      FS.writeFile(`${InputFolder}/${file.name}`, toBytes(file.text));
      names.push(file.name);
    }
    FS.chdir(InputFolder);
    // A project: its vorlane.toml among the files says what to check.
    const command = options.project ? ['check', ...args] : [...args, '--', ...names];
    const { answer, stdout, stderr } = module.run((m) =>
      module.withArguments(command, (argc, argv) => m._vorlane_main(argc, argv)));
    return result(answer, stdout, stderr, format);
  } finally {
    FS.chdir('/');
    removeTree(FS, InputFolder);
  }
}

let shared = null;

// The module the functions below share; a new one after one trapped.
async function sharedModule() {
  if (!shared || (await shared).broken) shared = startModule();
  return shared;
}

// Checks files in order, as `vorlane [options] names...` would: each file
// is {name, text}, the text a string (UTF-8) or bytes (a map archive, a
// script in another encoding). The options are the command line's
// (format: 'json' by default, profile, select, ignore, error, warn,
// warningsAsErrors, lang, ...); with `project: true` the files are a
// project's, checked as `vorlane check` checks its folder. Answers
// {status, report, output, bytes, stderr}.
async function check(files, options = {}) {
  if (!Array.isArray(files)) throw new TypeError('files must be an array of {name, text}');
  return checkFilesIn(await sharedModule(), files, options);
}

function textAnswer(module, answer) {
  if (answer === UnusableOptions) throw new TypeError(module.lastText());
  if (answer !== 0) throw new RangeError('out of memory');
  return module.lastText();
}

// The rules: [{name, severity, optIn, profiles, summary}]; `options.lang`
// chooses the summaries' language.
async function rules(options = {}) {
  const module = await sharedModule();
  const args = optionArguments(options);
  const { answer } = module.run((m) => module.withArguments(args, (argc, argv) => m._vorlane_rules(argc, argv)));
  return JSON.parse(textAnswer(module, answer));
}

// What `vorlane --explain RULE` prints (in `options.lang`'s language).
async function explain(rule, options = {}) {
  const module = await sharedModule();
  const args = optionArguments(options);
  const { answer } = module.run((m) => module.withArguments(args, (argc, argv) =>
    module.withBytes([String(rule)], ([name]) => m._vorlane_explain(argc, argv, name.pointer))));
  const text = textAnswer(module, answer);
  if (text === '') throw new RangeError(`unknown rule '${rule}'`);
  return text;
}

// A checker with natives checked once: see createChecker.
class TChecker {
  constructor(module, options) {
    this.module = module;
    this.options = options;
    this.session = module.module._vorlane_session_new();
    if (!this.session) throw new RangeError('out of memory');
    this.nativesFiles = [];
    this.nativesReport = null;
    this.nativesKept = false;
  }

  // The natives, checked anew in order under the checker's options; their
  // report is answered (and kept as `natives`).
  setNatives(natives) {
    if (!Array.isArray(natives)) throw new TypeError('natives must be an array of {name, text}');
    for (const file of natives) if (!file || typeof file.name !== 'string') throw new TypeError('every file needs a name');
    this.nativesFiles = natives.map((file) => ({ name: file.name, text: toBytes(file.text) }));
    return this.checkNatives();
  }

  checkNatives() {
    const module = this.module;
    const format = formatOf(this.options);
    const args = optionArguments({ ...this.options, format });
    const files = this.nativesFiles;
    const answer = this.guard(() => module.run((m) =>
      module.withArguments(args, (argc, argv) =>
        module.withBytes(files.map((f) => f.name), (names) =>
          module.withBytes(files.map((f) => f.text), (texts) =>
            module.withArray(names.map((n) => n.pointer), (namesArray) =>
              module.withArray(texts.map((t) => t.pointer), (textsArray) =>
                module.withArray(texts.map((t) => t.length), (lengthsArray) =>
                  m._vorlane_session_natives(this.session, argc, argv, files.length, namesArray, textsArray,
                    lengthsArray)))))))).answer);
    this.nativesReport = this.answer(answer, format);
    this.nativesKept = answer !== OutOfMemory;
    return this.nativesReport;
  }

  // Checks a script ({name, text}) after the natives. `options` may change
  // the script's rules and the report's format; the natives stay as they
  // were checked. Answers {status, report, output, bytes, stderr}.
  check(script, options = {}) {
    if (!script || typeof script.name !== 'string') throw new TypeError('the script is {name, text}');
    const bytes = toBytes(script.text);
    // Natives that ran out of memory are checked again; while they cannot
    // be kept, no script is checked without them.
    if (!this.nativesKept) {
      const natives = this.checkNatives();
      if (!this.nativesKept) return natives;
    }
    const module = this.module;
    const merged = { ...this.options, ...options };
    const format = formatOf(merged);
    const args = optionArguments({ ...merged, format });
    const answer = this.guard(() => module.run((m) =>
      module.withArguments(args, (argc, argv) =>
        module.withBytes([script.name, bytes], ([name, text]) =>
          m._vorlane_session_check(this.session, argc, argv, name.pointer, text.pointer, text.length)))).answer);
    if (answer === OutOfMemory) this.nativesKept = false;
    return this.answer(answer, format);
  }

  // A text with no room in the module's memory is the out-of-memory answer.
  guard(body) {
    try {
      return body();
    } catch (error) {
      if (error instanceof ModuleOutOfMemory) return OutOfMemory;
      throw error;
    }
  }

  answer(answer, format) {
    const m = this.module.module;
    if (answer === UnusableOptions) {
      const why = decoder.decode(this.module.bytesAt(m._vorlane_session_output(this.session),
        m._vorlane_session_output_size(this.session)));
      throw new TypeError(why);
    }
    if (answer === OutOfMemory)
      return result(255, new Uint8Array(0), toBytes('Vorlane: EOutOfMemory: Out of memory\n'), format);
    const bytes = this.module.bytesAt(m._vorlane_session_output(this.session), m._vorlane_session_output_size(this.session));
    return result(answer, bytes, new Uint8Array(0), format);
  }

  get natives() {
    return this.nativesReport;
  }

  // Whether an earlier fault stopped the checker: a new one is needed.
  get broken() {
    return this.module.broken !== null;
  }

  // Gives the checker's memory back; it checks nothing after.
  dispose() {
    if (this.session && !this.module.broken) this.module.module._vorlane_session_free(this.session);
    this.session = 0;
  }
}

// A checker of its own (its own module and memory): `natives` ({name, text}
// each) are checked once, and every check of a script after them checks
// the script alone. The other options are the command line's, for the
// natives and every script; `memoryLimit` bounds the checker's memory (a
// check that needs more fails with EOutOfMemory).
async function createChecker(options = {}) {
  const moduleOptions = {};
  const checkOptions = {};
  for (const [key, value] of Object.entries(options)) {
    if (ModuleOptions.has(key)) moduleOptions[key] = value;
    else if (key !== 'natives') checkOptions[key] = value;
  }
  const module = await startModule(moduleOptions);
  refuseOptions(module, optionArguments({ ...checkOptions, format: formatOf(checkOptions) }));
  const checker = new TChecker(module, checkOptions);
  checker.setNatives(options.natives || []);
  return checker;
}

module.exports = { check, rules, explain, createChecker, optionArguments };
