// The grammar on a table of snippets: each listed token must be found, in
// order, with the scope the case names.
'use strict';

const test = require('node:test');
const assert = require('node:assert');
const { tokenize } = require('./grammar/tokenize');
const cases = require('./grammar/cases');

function describeTokens(tokens) {
  return tokens.map((t) => `  ${JSON.stringify(t.text)} ${t.scopes.join(' ')}`).join('\n');
}

for (const { name, text, tokens: expected } of cases) {
  test(`grammar: ${name}`, async () => {
    const tokens = (await tokenize(text)).flat();
    let next = 0;
    for (const [fragment, scope] of expected) {
      // A negative check looks at the token the previous check found.
      if (scope.startsWith('!')) {
        const previous = tokens[next - 1];
        assert.ok(previous && previous.text === fragment, `"!" check on ${JSON.stringify(fragment)} must follow a check of that token`);
        const prefix = scope.slice(1);
        assert.ok(!previous.scopes.some((s) => s.startsWith(prefix)),
          `${JSON.stringify(fragment)} must have no ${prefix} scope:\n${describeTokens(tokens)}`);
        continue;
      }
      const at = tokens.findIndex((t, i) => i >= next && t.text === fragment);
      assert.ok(at >= 0, `no token ${JSON.stringify(fragment)} after token ${next}:\n${describeTokens(tokens)}`);
      assert.ok(tokens[at].scopes.includes(scope),
        `${JSON.stringify(fragment)} should be ${scope}:\n${describeTokens(tokens)}`);
      next = at + 1;
    }
  });
}
