// Buffered standard output. A write that fails is a failure ("EOutputError");
// once output has failed, every later write fails at once, so a broken
// stream can never make the run loop or hang.
#pragma once

#include <cstddef>
#include <string_view>

void WriteOut(std::string_view text);
void WriteOutLine(std::string_view text);
void FlushOut();
// Drops what is buffered and forgets an earlier failure (used by tests).
void ResetOut();
