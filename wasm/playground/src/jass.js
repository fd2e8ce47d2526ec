// The JASS grammar's colours for CodeMirror: a stream tokenizer over the
// words, numbers, strings, raw ids and comments of the language, which
// also colours a name as a type where the grammar asks for one (after
// `local`, `takes`, `returns`, `extends`, `type`, between the commas of a
// parameter list, and first on a line of the globals block).
import { StreamLanguage } from '@codemirror/language';

const Keywords = new Set([
  'globals', 'endglobals', 'type', 'extends', 'native', 'constant', 'function', 'takes', 'returns', 'endfunction',
  'local', 'set', 'call', 'return', 'if', 'then', 'elseif', 'else', 'endif', 'loop', 'exitwhen', 'endloop',
  'array', 'debug', 'nothing',
]);
const Operators = new Set(['and', 'or', 'not']);
const Atoms = new Set(['true', 'false', 'null']);
const Types = new Set(['integer', 'real', 'boolean', 'string', 'handle', 'code']);
// The keywords a type follows.
const BeforeType = new Set(['local', 'takes', 'returns', 'extends', 'constant', 'type']);

export const jass = StreamLanguage.define({
  name: 'jass',
  startState: () => ({ inGlobals: false, inParameters: false, expectType: false }),
  copyState: (state) => ({ ...state }),
  token(stream, state) {
    if (stream.sol()) {
      state.expectType = state.inGlobals;
      state.inParameters = false;
    }
    if (stream.eatSpace()) return null;
    if (stream.match('//')) {
      stream.skipToEnd();
      return 'comment';
    }
    if (stream.peek() === '"') {
      stream.next();
      while (!stream.eol()) {
        const c = stream.next();
        if (c === '\\') stream.next();
        else if (c === '"') break;
      }
      state.expectType = false;
      return 'string';
    }
    if (stream.match(/^'[^']*'?/) || stream.match(/^(0[xX][0-9a-fA-F]*|\$[0-9a-fA-F]*|\d+\.?\d*|\.\d+)/)) {
      state.expectType = false;
      return 'number';
    }
    const word = stream.match(/^[A-Za-z_][A-Za-z0-9_]*/);
    if (word) {
      const text = word[0];
      const wasExpected = state.expectType;
      state.expectType = BeforeType.has(text);
      if (text === 'globals') state.inGlobals = true;
      if (text === 'endglobals') state.inGlobals = false;
      if (text === 'takes') state.inParameters = true;
      if (text === 'returns') state.inParameters = false;
      if (Keywords.has(text)) return 'keyword';
      if (Operators.has(text)) return 'operatorKeyword';
      if (Atoms.has(text)) return 'atom';
      if (Types.has(text)) return 'typeName';
      return wasExpected ? 'typeName' : 'variableName';
    }
    const c = stream.next();
    state.expectType = c === ',' && state.inParameters;
    return /[-+*/=<>!]/.test(c) ? 'operator' : 'punctuation';
  },
  languageData: { commentTokens: { line: '//' } },
});
