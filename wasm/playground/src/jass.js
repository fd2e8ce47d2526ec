// The JASS grammar's colours for CodeMirror: a stream tokenizer over the
// words, numbers, strings, raw ids and comments of the language.
import { StreamLanguage } from '@codemirror/language';

const Keywords = new Set([
  'globals', 'endglobals', 'type', 'extends', 'native', 'constant', 'function', 'takes', 'returns', 'endfunction',
  'local', 'set', 'call', 'return', 'if', 'then', 'elseif', 'else', 'endif', 'loop', 'exitwhen', 'endloop',
  'array', 'debug', 'nothing',
]);
const Operators = new Set(['and', 'or', 'not']);
const Atoms = new Set(['true', 'false', 'null']);
const Types = new Set(['integer', 'real', 'boolean', 'string', 'handle', 'code']);

export const jass = StreamLanguage.define({
  name: 'jass',
  token(stream) {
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
      return 'string';
    }
    if (stream.match(/^'[^']*'?/)) return 'number';
    if (stream.match(/^(0[xX][0-9a-fA-F]*|\$[0-9a-fA-F]*|\d+\.?\d*|\.\d+)/)) return 'number';
    const word = stream.match(/^[A-Za-z_][A-Za-z0-9_]*/);
    if (word) {
      const text = word[0];
      if (Keywords.has(text)) return 'keyword';
      if (Operators.has(text)) return 'operatorKeyword';
      if (Atoms.has(text)) return 'atom';
      if (Types.has(text)) return 'typeName';
      return 'variableName';
    }
    stream.next();
    return /[-+*/=<>!]/.test(stream.current()) ? 'operator' : 'punctuation';
  },
  languageData: { commentTokens: { line: '//' } },
});
