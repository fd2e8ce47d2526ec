// The character handlers: one routine per class of first byte. Each consumes
// one token (or something to skip), sets its kind and end, keeps the line
// count and records the scanner's own diagnostics.
#pragma once

void HandleEndOfText();
void HandleLineFeed();
void HandleCarriageReturn();
void HandleWhitespace();
void HandleSlash();
void HandleComma();
void HandleOpenParen();
void HandleCloseParen();
void HandleOpenBracket();
void HandleCloseBracket();
void HandlePlus();
void HandleMinus();
void HandleStar();
void HandleEquals();
void HandleExclamation();
void HandleLess();
void HandleGreater();
void HandlePoint();
void HandleDigit();
void HandleZero();
void HandleDollar();
void HandleRawId();
void HandleString();
void HandleInvalid();
