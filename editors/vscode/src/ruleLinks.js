// The rules' texts the server links each diagnostic to are files in the
// user's cache folder (".../vorlane/rules-VERSION/RULE.txt", written
// read-only). A file opens in VS Code as a file to edit, so the links are
// given a scheme of the extension's own, whose documents VS Code shows as
// read-only pages (a TextDocumentContentProvider serves them).
// @ts-check
'use strict';

const RULE_SCHEME = 'vorlane-rule';

/**
 * Whether a path is a rule's text as the server writes them.
 * @param {string} fsPath
 */
function isRuleText(fsPath) {
  return /[\\/]vorlane[\\/]rules-[^\\/]+[\\/][a-z0-9-]+(\.[A-Za-z-]+)?\.txt$/.test(fsPath);
}

module.exports = { RULE_SCHEME, isRuleText };
