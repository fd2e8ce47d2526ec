// The library of the vorlane package: README.md has examples.

/** A file to check: its name (relative, '/' between folders) and its text. */
export interface InputFile {
  name: string;
  /** A string (UTF-8) or bytes: a map archive, a script in another encoding. */
  text: string | Uint8Array | ArrayBuffer;
}

/**
 * The command line's options, by name: `profile: 'game'` is --profile=game,
 * `warningsAsErrors: true` is --warnings-as-errors, a list is joined with
 * commas. Any option of the command line passes through this way.
 */
export interface CheckOptions {
  /** The report's format; 'json' by default (then `report` is its object). */
  format?: 'json' | 'text' | 'gcc' | 'github' | 'sarif';
  profile?: 'strict' | 'game';
  select?: string | string[];
  ignore?: string | string[];
  error?: string | string[];
  warn?: string | string[];
  warningsAsErrors?: boolean;
  /** The language of the messages: --lang ('en', 'zh-CN'). */
  lang?: string;
  [option: string]: unknown;
}

export interface Diagnostic {
  code: string;
  message: string;
  severity?: 'warning';
  line: number;
  column: number;
  endLine: number;
  endColumn: number;
  [field: string]: unknown;
}

export interface FileReport {
  name: string;
  diagnostics: Diagnostic[];
  failure: { kind: string; message: string; line: number } | null;
  lines: number | null;
  errors: number;
  [field: string]: unknown;
}

/** The json format's document. */
export interface Report {
  version: number;
  files: FileReport[];
  totals: { files: number; errors: number; lines: number; [field: string]: unknown };
  [field: string]: unknown;
}

export interface CheckResult {
  /** The exit status: 0, 1 (errors) or 255 (a failure). */
  status: number;
  /** The json format's object; null for the other formats. */
  report: Report | null;
  /** The report as the command line prints it. */
  output: string;
  /** The same, as bytes. */
  bytes: Uint8Array;
  /** What the command line would print on standard error. */
  stderr: string;
}

export interface Rule {
  name: string;
  severity: 'error' | 'warning';
  optIn: boolean;
  profiles: 'both' | 'strict' | 'game';
  summary: string;
}

export interface ModuleOptions {
  /** The most memory the checks may take, in bytes (32 MiB to 2 GiB, the default). */
  memoryLimit?: number;
  /** The .wasm's bytes, when the module is not to fetch it. */
  wasmBinary?: ArrayBuffer | Uint8Array;
  /** Where the .wasm is, for a browser: given 'vorlane-module.wasm'. */
  locateFile?: (file: string, scriptDirectory: string) => string;
}

/**
 * Checks files in order, as `vorlane [options] names...` does; with
 * `project: true` the files are a project's (its vorlane.toml among them),
 * checked as `vorlane check` checks its folder.
 */
export function check(files: InputFile[], options?: CheckOptions & { project?: boolean }): Promise<CheckResult>;

/** The rules, as `vorlane --rules` lists them; `lang` chooses the summaries' language. */
export function rules(options?: { lang?: string }): Promise<Rule[]>;

/** What `vorlane --explain RULE` prints (in `lang`'s language); a RangeError for an unknown rule. */
export function explain(rule: string, options?: { lang?: string }): Promise<string>;

/** The options object's command-line arguments. */
export function optionArguments(options: CheckOptions): string[];

export interface Checker {
  /** The natives' report, from when they were checked. */
  readonly natives: CheckResult;
  /** Whether an earlier fault stopped the checker (a new one is needed). */
  readonly broken: boolean;
  /** Checks a script after the natives; the options are for this check only. */
  check(script: InputFile, options?: CheckOptions): CheckResult;
  /** Checks new natives in place of the old; answers their report. */
  setNatives(natives: InputFile[]): CheckResult;
  /** Gives the checker's memory back. */
  dispose(): void;
}

/** A checker that keeps `natives` checked between checks of a script. */
export function createChecker(options?: CheckOptions & ModuleOptions & { natives?: InputFile[] }): Promise<Checker>;
