// The server's settings, made from the extension's "vorlane.*" settings.
// The server reads them as initializationOptions and from
// workspace/didChangeConfiguration (under "vorlane"); a key it is not given
// keeps what the workspace's vorlane.toml says, else its default, so only
// the settings the user has set are passed (get answers undefined for the
// others), and lists left empty are left out.
// @ts-check
'use strict';

const LIST_KEYS = ['select', 'ignore', 'error', 'warn'];
const PROFILES = ['strict', 'game'];
// "": the server takes the language VS Code is shown in (the client's locale).
const LANGUAGES = ['en', 'zh-CN'];

// get(key) returns the value of "vorlane.<key>" where the user has set it
// (see setValue in extension.js), undefined elsewhere.
function serverSettings(get) {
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
      const names = value.filter((item) => typeof item === 'string' && item.trim() !== '').map((item) => item.trim());
      if (names.length > 0) settings[key] = names;
    }
  }
  const warningsAsErrors = get('warningsAsErrors');
  if (typeof warningsAsErrors === 'boolean') settings.warningsAsErrors = warningsAsErrors;
  const lang = get('lang');
  if (typeof lang === 'string' && LANGUAGES.includes(lang)) settings.lang = lang;
  return settings;
}

module.exports = { serverSettings };
