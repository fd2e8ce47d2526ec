#include "parser/Statements.h"

#include "scanner/Scanner.h"

void ParseDocument(TScope&) {
  while (CurrentToken.Kind != ttEnd) NextToken();
}

void ResetParserState() {}
