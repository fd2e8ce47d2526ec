/*
 * Throws a TFailure, moving the kind and message strings into it.
 */
#include "documents/Failure.h"

void Fail(std::string kind, std::string message) { throw TFailure(std::move(kind), std::move(message)); }
