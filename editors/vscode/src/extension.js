// The Vorlane extension: starts `vorlane --lsp` for JASS documents, passes
// it the "vorlane.*" settings, and shows the server's state in the status
// bar and the "Vorlane" output channel. Every way the server can be missing
// or fail ends in a message with a way out (settings, restart, output).
// @ts-check
'use strict';

const vscode = require('vscode');
const { spawn } = require('node:child_process');
const path = require('node:path');
const {
  LanguageClient,
  State,
  CloseAction,
  ErrorAction,
  RevealOutputChannelOn,
  DidChangeConfigurationNotification,
} = require('vscode-languageclient/node');
const fs = require('node:fs');
const { serverSettings } = require('./settings');
const { RULE_SCHEME, isRuleText } = require('./ruleLinks');
const { findServer } = require('./serverPath');

// The extension's own texts in VS Code's language (l10n/bundle.l10n.*.json);
// the buttons are compared in it too.
const t = vscode.l10n.t;
const OPEN_SETTINGS = t('Open Settings');
const SHOW_OUTPUT = t('Show Output');
const RESTART_SERVER = t('Restart Server');

// The client shows a message of its own, with no way out but the output,
// when a start fails; start() below tells the user why, with the actions that
// help, so the client's message only goes to the output. (Several messages for
// one failure also risk the editor's flood guard, which shows no more than
// three messages within 800 ms as pop-ups, dropping the useful one.)
class VorlaneClient extends LanguageClient {
  error(message, data, showNotification) {
    const startFailure = typeof message === 'string' && message.endsWith("couldn't create connection to server.");
    super.error(message, data, startFailure ? false : showNotification);
  }
}

// A server that stops this many times within CRASH_WINDOW_MS is not
// restarted again on its own: the user is asked.
const CRASH_LIMIT = 3;
const CRASH_WINDOW_MS = 3 * 60 * 1000;

/** @param {unknown} error */
function messageOf(error) {
  return error instanceof Error ? error.message : String(error);
}

/**
 * The value of a setting where the user has set it (in the user's, the
 * workspace's or the folder's settings), undefined where not.
 * @param {vscode.WorkspaceConfiguration} config
 * @param {string} key
 */
function setValue(config, key) {
  const found = config.inspect(key);
  if (!found) return undefined;
  for (const value of [found.workspaceFolderValue, found.workspaceValue, found.globalValue])
    if (value !== undefined) return value;
  return undefined;
}

class ServerControl {
  constructor(context) {
    this.context = context;
    this.output = vscode.window.createOutputChannel('Vorlane');
    this.status = vscode.window.createStatusBarItem('vorlane.status', vscode.StatusBarAlignment.Right, 100);
    this.status.name = 'Vorlane';
    this.status.command = 'vorlane.showOutput';
    this.client = undefined;
    this.serverPath = undefined;
    this.lastExit = undefined;
    this.crashes = [];
    // Restarts run one after another, never two at once.
    this.queue = Promise.resolve();
    context.subscriptions.push(this.output, this.status);
  }

  log(line) {
    this.output.appendLine(`[${new Date().toISOString()}] ${line}`);
  }

  showState(icon, text, tooltip, isError = false) {
    this.status.text = `$(${icon}) ${text}`;
    this.status.tooltip = tooltip;
    this.status.backgroundColor = isError ? new vscode.ThemeColor('statusBarItem.errorBackground') : undefined;
    this.status.show();
  }

  // The settings the user has set (in the user's, the workspace's or the
  // folder's settings); the others are left to the server, which takes them
  // from the workspace's vorlane.toml or its defaults, as the command line does.
  // Those of the first workspace folder go with "initialize" and each change;
  // in a workspace of several folders the server asks for each folder's
  // (workspace/configuration, answered by configurationFor).
  /** @param {vscode.Uri} [scope] */
  settings(scope) {
    const config = vscode.workspace.getConfiguration('vorlane', scope ?? vscode.workspace.workspaceFolders?.[0]?.uri);
    return serverSettings(
      (key) => setValue(config, key),
      (key) => config.inspect(key)?.defaultValue,
    );
  }

  /**
   * The answer to the server's workspace/configuration request: the
   * "vorlane" settings of each scope asked for; other sections as the client
   * answers them.
   * @param {import('vscode-languageclient').ConfigurationParams} params
   * @param {vscode.CancellationToken} token
   * @param {import('vscode-languageclient').ConfigurationRequest.HandlerSignature} next
   */
  configurationFor(params, token, next) {
    if (!params.items.every((item) => item.section === 'vorlane')) return next(params, token);
    return params.items.map((item) => this.settings(item.scopeUri ? vscode.Uri.parse(item.scopeUri) : undefined));
  }

  restart() {
    this.queue = this.queue.then(() => this.stop()).then(() => this.start());
    return this.queue;
  }

  async stop() {
    const client = this.client;
    this.client = undefined;
    if (!client) return;
    try {
      if (client.state !== State.Stopped) await client.stop(2000);
    } catch (error) {
      this.log(`Stopping the server: ${messageOf(error)}`);
    }
    try {
      await client.dispose(2000);
    } catch {
      // Already stopped.
    }
  }

  async start() {
    const config = vscode.workspace.getConfiguration('vorlane');
    const found = findServer({ extensionPath: this.context.extensionPath, configuredPath: config.get('path'), t });
    if (!found.path) {
      this.log(found.message);
      this.showState('error', 'Vorlane', found.message, true);
      this.offer(found.message, [OPEN_SETTINGS, SHOW_OUTPUT]);
      return;
    }
    this.serverPath = found.path;
    this.crashes = [];
    // Whether the server got as far as answering "initialize", and whether
    // this start's failure has been told already.
    this.running = false;
    this.failureShown = false;
    this.log(`Starting ${found.path} --lsp`);
    this.showState('sync~spin', 'Vorlane', t('Starting {0}', found.path));
    const client = new VorlaneClient('vorlane', 'Vorlane', () => this.spawnServer(found.path), this.clientOptions());
    this.client = client;
    client.onDidChangeState(({ newState }) => {
      if (this.client !== client) return;
      if (newState === State.Running) {
        this.running = true;
        const info = client.initializeResult?.serverInfo;
        const version = info?.version ? ` ${info.version}` : '';
        this.showState('check', 'Vorlane', t('Vorlane{0} is checking JASS files ({1})', version, found.path));
        this.log(`Server running${version}`);
      } else if (newState === State.Starting) {
        this.showState('sync~spin', 'Vorlane', t('Starting {0}', found.path));
      }
    });
    try {
      await client.start();
    } catch (error) {
      if (this.client !== client) return;
      this.startFailed(await this.exitReason(messageOf(error)));
    }
  }

  startFailed(why) {
    if (this.failureShown) return;
    this.failureShown = true;
    const message = t('The Vorlane server could not start: {0}. See the output for what it said.', why);
    this.log(message);
    this.showState('error', 'Vorlane', message, true);
    this.offer(message, [RESTART_SERVER, OPEN_SETTINGS, SHOW_OUTPUT]);
  }

  spawnServer(program) {
    this.lastExit = undefined;
    let exited;
    this.exited = new Promise((resolve) => {
      exited = resolve;
    });
    return new Promise((resolve, reject) => {
      const folder = vscode.workspace.workspaceFolders?.[0]?.uri.fsPath;
      const child = spawn(program, ['--lsp'], { cwd: folder || path.dirname(program), stdio: 'pipe', windowsHide: true });
      child.once('error', (/** @type {NodeJS.ErrnoException} */ error) => {
        this.lastExit = t('{0} could not be run ({1})', program, error.code || error.message);
        exited();
        reject(new Error(this.lastExit));
      });
      child.once('spawn', () => resolve(child));
      child.once('exit', (code, signal) => {
        this.lastExit = signal
          ? t('the server was ended by signal {0}', signal)
          : t('the server exited with status {0}', String(code));
        this.log(this.lastExit[0].toUpperCase() + this.lastExit.slice(1));
        exited();
      });
    });
  }

  clientOptions() {
    return {
      documentSelector: [{ scheme: 'file', language: 'jass' }],
      outputChannel: this.output,
      revealOutputChannelOn: RevealOutputChannelOn.Never,
      initializationOptions: () => this.settings(),
      middleware: {
        handleDiagnostics: (uri, diagnostics, next) => next(uri, withRuleLinks(diagnostics)),
        workspace: {
          configuration: (params, token, next) => this.configurationFor(params, token, next),
        },
      },
      // A failed "initialize" is told by start() with its reason; the
      // client's own bare message ("write EPIPE") goes to the output only.
      initializationFailedHandler: (error) => {
        this.log(`The server did not answer "initialize": ${error?.message ?? error}`);
        return false;
      },
      errorHandler: {
        error: (error, _message, count) => this.connectionError(error, count),
        closed: () => this.serverClosed(),
      },
    };
  }

  // The connection closes or fails a moment before the process's exit is
  // seen; the exit says more, so it is waited for. Only a process that
  // closed its output and lives on makes this wait the whole time.
  async exitReason(fallback) {
    await Promise.race([this.exited, new Promise((resolve) => setTimeout(resolve, 5000))]);
    return this.lastExit || fallback;
  }

  async connectionError(error, count) {
    if (!this.running) {
      this.startFailed(await this.exitReason(error.message));
      return { action: ErrorAction.Shutdown, handled: true };
    }
    if (count && count <= 3) return { action: ErrorAction.Continue };
    return { action: ErrorAction.Shutdown };
  }

  // The server went away: before it answered "initialize" (a program that
  // is no language server, or one that fails at once) it is not started
  // again; once it ran, it is restarted unless it keeps stopping.
  async serverClosed() {
    const why = await this.exitReason(t('the connection to the server closed'));
    if (!this.running) {
      this.startFailed(why);
      return { action: CloseAction.DoNotRestart, handled: true };
    }
    const now = Date.now();
    this.crashes = this.crashes.filter((time) => now - time < CRASH_WINDOW_MS);
    this.crashes.push(now);
    if (this.crashes.length < CRASH_LIMIT) {
      const message = t('The Vorlane server stopped unexpectedly ({0}); it has been restarted.', why);
      this.log(message);
      vscode.window.showWarningMessage(message, SHOW_OUTPUT).then((choice) => this.act(choice));
      return { action: CloseAction.Restart, handled: true };
    }
    const message = t(
      'The Vorlane server stopped unexpectedly {0} times in a few minutes ({1}) and was not restarted.',
      this.crashes.length,
      why,
    );
    this.log(message);
    this.showState('error', 'Vorlane', message, true);
    this.offer(message, [RESTART_SERVER, SHOW_OUTPUT]);
    return { action: CloseAction.DoNotRestart, handled: true };
  }

  offer(message, actions) {
    vscode.window.showErrorMessage(message, ...actions).then((choice) => this.act(choice));
  }

  act(choice) {
    if (choice === RESTART_SERVER) this.restart();
    else if (choice === OPEN_SETTINGS) vscode.commands.executeCommand('workbench.action.openSettings', 'vorlane.path');
    else if (choice === SHOW_OUTPUT) this.output.show(true);
  }

  configurationChanged(event) {
    if (!event.affectsConfiguration('vorlane')) return;
    if (event.affectsConfiguration('vorlane.path') || !this.client || this.client.state !== State.Running) {
      this.restart();
      return;
    }
    const settings = this.settings();
    this.log(`Settings changed: ${JSON.stringify(settings)}`);
    this.client
      .sendNotification(DidChangeConfigurationNotification.type, { settings: { vorlane: settings } })
      .catch((error) => this.log(`Sending the settings: ${error.message}`));
  }
}

/**
 * A diagnostic's link to its rule's text, made a read-only page of the
 * extension's own scheme; any other link as it is.
 * @param {vscode.Uri} target
 */
function ruleLink(target) {
  if (target.scheme !== 'file' || !isRuleText(target.fsPath)) return target;
  return vscode.Uri.from({ scheme: RULE_SCHEME, path: `/${path.basename(target.fsPath)}`, query: target.toString() });
}

/** @param {vscode.Diagnostic[]} diagnostics */
function withRuleLinks(diagnostics) {
  for (const diagnostic of diagnostics) {
    const code = diagnostic.code;
    if (code && typeof code === 'object' && code.target) diagnostic.code = { value: code.value, target: ruleLink(code.target) };
  }
  return diagnostics;
}

/** The rules' texts, read from the files the server wrote. */
const ruleTexts = {
  /** @param {vscode.Uri} uri */
  provideTextDocumentContent(uri) {
    const file = vscode.Uri.parse(uri.query);
    if (file.scheme !== 'file' || !isRuleText(file.fsPath)) return undefined;
    return fs.promises.readFile(file.fsPath, 'utf8');
  },
};

let control;

function activate(context) {
  control = new ServerControl(context);
  context.subscriptions.push(
    vscode.commands.registerCommand('vorlane.restartServer', () => control.restart()),
    vscode.commands.registerCommand('vorlane.showOutput', () => control.output.show(true)),
    vscode.workspace.onDidChangeConfiguration((event) => control.configurationChanged(event)),
    vscode.workspace.registerTextDocumentContentProvider(RULE_SCHEME, ruleTexts),
  );
  return control.restart();
}

function deactivate() {
  return control ? control.stop() : undefined;
}

module.exports = { activate, deactivate };
