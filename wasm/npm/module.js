'use strict';
// Starting the WebAssembly module and talking to it: its standard output
// and error go to the functions given (not to the console), strings and
// byte arrays cross into its memory and back, and a module that trapped
// (a stack too deep for the host, a bug) is never used again.

const createVorlaneModule = require('./vorlane-module.js');

const isNode = typeof process === 'object' && process !== null && typeof process.versions === 'object' &&
  typeof process.versions.node === 'string';

// The module's pages are 64 KiB; it starts with 32 MiB (its stack and data).
const PageBytes = 65536;
const InitialBytes = 32 * 1024 * 1024;
const MaximumBytes = 2 * 1024 * 1024 * 1024;

// What a session entry answers besides an exit status (src/wasm/WasmEntry.cpp).
const UnusableOptions = -2;
const OutOfMemory = -3;

// The module's memory had no room for what was to be put into it: the
// module is unharmed (its allocator said no).
class ModuleOutOfMemory extends RangeError {
  constructor() {
    super('out of memory');
  }
}

const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8');

function toBytes(text) {
  if (typeof text === 'string') return encoder.encode(text);
  if (text instanceof Uint8Array) return text;
  if (text instanceof ArrayBuffer) return new Uint8Array(text);
  if (ArrayBuffer.isView(text)) return new Uint8Array(text.buffer, text.byteOffset, text.byteLength);
  throw new TypeError('a text must be a string, a Uint8Array or an ArrayBuffer');
}

// The bytes of the .wasm under Node.js: read beside this file, since
// Node's fetch takes no file path. In a browser the module fetches it
// itself from beside its script (or where `locateFile` says).
function nodeWasmBinary() {
  const fs = require('fs');
  const path = require('path');
  return fs.readFileSync(path.join(__dirname, 'vorlane-module.wasm'));
}

// Starts a module. `options.memoryLimit`: the most memory its checks may
// take, in bytes (at least 32 MiB; 2 GiB at most and by default);
// `options.wasmBinary` or `options.locateFile` say where the .wasm is;
// `options.environment`: the variables the module's program sees (none of
// the host's by default).
async function startModule(options = {}) {
  const limit = options.memoryLimit === undefined ? MaximumBytes : Number(options.memoryLimit);
  if (!Number.isFinite(limit) || limit < InitialBytes || limit > MaximumBytes)
    throw new RangeError(`memoryLimit must be from ${InitialBytes} to ${MaximumBytes} bytes`);
  const sinks = { 1: null, 2: null };
  const settings = {
    wasmMemory: new WebAssembly.Memory({ initial: InitialBytes / PageBytes, maximum: Math.floor(limit / PageBytes) }),
    print: () => {},
    printErr: () => {},
  };
  if (options.wasmBinary) settings.wasmBinary = options.wasmBinary;
  else if (isNode && !options.locateFile) settings.wasmBinary = nodeWasmBinary();
  if (options.locateFile) settings.locateFile = options.locateFile;
  if (options.environment)
    settings.preRun = [(module) => Object.assign(module.ENV, options.environment)];
  const module = await createVorlaneModule(settings);
  // Standard output and error: every write the C library makes, as it is.
  for (const fd of [1, 2]) {
    const stream = module.FS.streams[fd];
    stream.stream_ops = Object.assign({}, stream.stream_ops, {
      write(stream, buffer, offset, length) {
        const sink = sinks[fd];
        if (sink) sink(new Uint8Array(buffer.buffer, buffer.byteOffset + offset, length));
        return length;
      },
    });
  }
  return new TModule(module, sinks);
}

class TModule {
  constructor(module, sinks) {
    this.module = module;
    this.sinks = sinks;
    this.broken = null;
  }

  // Runs `body` with standard output and error collected (or handed to the
  // functions of `to`); answers what it answered with both. A trap in the
  // module is thrown as an Error, and the module is not used again.
  run(body, to = {}) {
    if (this.broken) throw new Error(`the checker stopped after an earlier fault: ${this.broken}`);
    const out = new TCollector();
    const err = new TCollector();
    this.sinks[1] = to.stdout || ((bytes) => out.add(bytes));
    this.sinks[2] = to.stderr || ((bytes) => err.add(bytes));
    try {
      const answer = body(this.module);
      return { answer, stdout: out.bytes(), stderr: err.bytes() };
    } catch (error) {
      if (error instanceof ModuleOutOfMemory) throw error;
      this.broken = String(error && error.message ? error.message : error);
      throw new Error(`the checker stopped: ${this.broken}`);
    } finally {
      this.sinks[1] = null;
      this.sinks[2] = null;
    }
  }

  // Calls `body` with pointers to the strings' (or byte arrays') bytes,
  // each followed by a zero byte, in the module's memory; frees them after.
  withBytes(texts, body) {
    const m = this.module;
    const pointers = [];
    try {
      for (const text of texts) {
        const bytes = toBytes(text);
        const pointer = m._malloc(bytes.length + 1);
        if (!pointer) throw new ModuleOutOfMemory();
        m.HEAPU8.set(bytes, pointer);
        m.HEAPU8[pointer + bytes.length] = 0;
        pointers.push({ pointer, length: bytes.length });
      }
      return body(pointers);
    } finally {
      for (const { pointer } of pointers) m._free(pointer);
    }
  }

  // An array of pointers (32-bit) in the module's memory, freed after.
  withArray(values, body) {
    const m = this.module;
    const array = m._malloc(Math.max(values.length, 1) * 4);
    if (!array) throw new ModuleOutOfMemory();
    try {
      for (let i = 0; i < values.length; ++i) m.HEAPU32[(array >> 2) + i] = values[i];
      return body(array);
    } finally {
      m._free(array);
    }
  }

  // Calls `body(argc, argv)` with a command line: the program's name first.
  withArguments(args, body) {
    return this.withBytes(['vorlane', ...args], (strings) =>
      this.withArray(strings.map((s) => s.pointer), (argv) => body(strings.length, argv)));
  }

  bytesAt(pointer, size) {
    return this.module.HEAPU8.slice(pointer, pointer + size);
  }

  // The text the last vorlane_rules, vorlane_explain or vorlane_options left.
  lastText() {
    const m = this.module;
    return decoder.decode(this.bytesAt(m._vorlane_text(), m._vorlane_text_size()));
  }
}

// Bytes gathered in order.
class TCollector {
  constructor() {
    this.parts = [];
    this.size = 0;
  }
  add(bytes) {
    this.parts.push(bytes.slice());
    this.size += bytes.length;
  }
  bytes() {
    const all = new Uint8Array(this.size);
    let at = 0;
    for (const part of this.parts) {
      all.set(part, at);
      at += part.length;
    }
    return all;
  }
}

module.exports = { startModule, toBytes, decoder, isNode, ModuleOutOfMemory, UnusableOptions, OutOfMemory, MaximumBytes };
