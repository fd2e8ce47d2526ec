// `vorlane --lsp`: the language server on standard input and output.
#pragma once

// Serves until the client sends `exit` or the input ends; answers the
// process exit status (0 after shutdown, 1 otherwise).
int RunLanguageServer();
