// Tokenizes text with the extension's grammar the way VS Code does:
// vscode-textmate with the Oniguruma regular expressions compiled to
// WebAssembly (the same two libraries VS Code uses).
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const textmate = require('vscode-textmate');
const oniguruma = require('vscode-oniguruma');

const grammarPath = path.join(__dirname, '..', '..', 'syntaxes', 'jass.tmLanguage.json');

let grammarPromise;

function loadGrammar() {
  if (!grammarPromise) {
    const wasm = fs.readFileSync(require.resolve('vscode-oniguruma/release/onig.wasm'));
    const onigLib = oniguruma.loadWASM(wasm.buffer.slice(wasm.byteOffset, wasm.byteOffset + wasm.byteLength)).then(() => ({
      createOnigScanner: (sources) => new oniguruma.OnigScanner(sources),
      createOnigString: (text) => new oniguruma.OnigString(text),
    }));
    const registry = new textmate.Registry({
      onigLib,
      loadGrammar: async (scopeName) => {
        if (scopeName !== 'source.jass') return null;
        return textmate.parseRawGrammar(fs.readFileSync(grammarPath, 'utf8'), grammarPath);
      },
    });
    grammarPromise = registry.loadGrammar('source.jass');
  }
  return grammarPromise;
}

// Returns one array per line of tokens { text, scopes }, the rule stack
// carried from line to line as the editor carries it.
async function tokenize(text) {
  const grammar = await loadGrammar();
  let stack = textmate.INITIAL;
  return text.split('\n').map((line) => {
    const result = grammar.tokenizeLine(line, stack);
    stack = result.ruleStack;
    return result.tokens.map((token) => ({
      text: line.slice(token.startIndex, token.endIndex),
      scopes: token.scopes,
    }));
  });
}

module.exports = { tokenize, grammarPath };
