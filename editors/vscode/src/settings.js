// The server's settings, made from the extension's "vorlane.*" settings.
// The server reads them as initializationOptions and from
// workspace/didChangeConfiguration (under "vorlane"); a key it is not given
// keeps its default, so lists left empty and unset natives are left out.
'use strict';

const LIST_KEYS = ['select', 'ignore', 'error', 'warn'];
const PROFILES = ['strict', 'game'];

// get(key) returns the value of "vorlane.<key>" (as WorkspaceConfiguration.get).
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
  settings.warningsAsErrors = get('warningsAsErrors') === true;
  return settings;
}

module.exports = { serverSettings };
