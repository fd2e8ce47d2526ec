// The server's settings, made from the extension's "vorlane.*" settings.
// The server reads them as initializationOptions and from
// workspace/didChangeConfiguration (under "vorlane"); a key it is not given
// keeps what the workspace's vorlane.toml says, else its default, so only
// the settings the user has set are passed (get answers undefined for the
// others), and lists left empty are left out. The extension's own defaults
// of the profile and the selection (the game's verdict: "game" and
// "recommended") go apart, as "defaults", which the server applies only
// where no project file gives the rules: a project's vorlane.toml still
// rules, as on the command line.
// @ts-check
'use strict';

const LIST_KEYS = ['select', 'ignore', 'error', 'warn'];
const PROFILES = ['strict', 'game'];
// "": the server takes the language VS Code is shown in (the client's locale).
const LANGUAGES = ['en', 'zh-CN'];

// The settings whose defaults the extension has of its own.
const DEFAULTED_KEYS = ['profile', 'select'];

function ruleNames(value) {
  return value.filter((item) => typeof item === 'string' && item.trim() !== '').map((item) => item.trim());
}

// get(key) returns the value of "vorlane.<key>" where the user has set it
// (see setValue in extension.js), undefined elsewhere; getDefault(key), when
// given, the default package.json declares.
function serverSettings(get, getDefault) {
  const settings = {};
  for (const key of ['mapNatives', 'aiNatives']) {
    const value = get(key);
    // null (not set) lets the server find the natives in the workspace; an
    // empty list is a choice: check without natives.
    if (Array.isArray(value)) settings[key] = value.filter((item) => typeof item === 'string');
  }
  const profile = get('profile');
  if (typeof profile === 'string' && PROFILES.includes(profile)) settings.profile = profile;
  for (const key of LIST_KEYS) {
    const value = get(key);
    if (Array.isArray(value)) {
      const names = ruleNames(value);
      if (names.length > 0) settings[key] = names;
    }
  }
  const targets = get('targets');
  if (Array.isArray(targets)) {
    const names = ruleNames(targets);
    if (names.length > 0) settings.targets = names;
  }
  // A default the user has replaced (an empty selection too) is not sent.
  const defaults = {};
  for (const key of getDefault ? DEFAULTED_KEYS : []) {
    if (get(key) !== undefined) continue;
    const value = getDefault(key);
    if (key === 'profile' && typeof value === 'string' && PROFILES.includes(value)) defaults.profile = value;
    if (key === 'select' && Array.isArray(value) && ruleNames(value).length > 0) defaults.select = ruleNames(value);
  }
  if (Object.keys(defaults).length > 0) settings.defaults = defaults;
  const warningsAsErrors = get('warningsAsErrors');
  if (typeof warningsAsErrors === 'boolean') settings.warningsAsErrors = warningsAsErrors;
  const lang = get('lang');
  if (typeof lang === 'string' && LANGUAGES.includes(lang)) settings.lang = lang;
  return settings;
}

module.exports = { serverSettings };
