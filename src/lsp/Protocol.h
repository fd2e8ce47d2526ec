// The numbers and names the Language Server Protocol (3.17) and JSON-RPC
// give their enumerations, in one place: what the server sends is made from
// these, never from numbers written where they are used.
#pragma once

#include <cstdint>
#include <iterator>
#include <string_view>

// JSON-RPC's error codes and the protocol's own.
enum TErrorCode {
  ecParseError = -32700,
  ecInvalidRequest = -32600,
  ecMethodNotFound = -32601,
  ecInvalidParams = -32602,
  ecInternalError = -32603,
  ecServerNotInitialized = -32002,
  ecRequestFailed = -32803,     // understood, but it cannot be carried out (a refused rename)
  ecRequestCancelled = -32800,  // the client cancelled it ($/cancelRequest)
};

// window/showMessage and window/logMessage.
enum TMessageType { mtError = 1, mtWarning = 2, mtInfo = 3, mtLog = 4 };

// How the client sends changes of a document.
enum TTextDocumentSyncKind { syncNone = 0, syncFull = 1, syncIncremental = 2 };

enum TDiagnosticSeverity { dsError = 1, dsWarning = 2, dsInformation = 3, dsHint = 4 };
enum TDiagnosticTag { dtUnnecessary = 1, dtDeprecated = 2 };

enum TDocumentHighlightKind { hlText = 1, hlRead = 2, hlWrite = 3 };

enum TCompletionItemKind {
  ciText = 1, ciMethod, ciFunction, ciConstructor, ciField, ciVariable, ciClass, ciInterface, ciModule,
  ciProperty, ciUnit, ciValue, ciEnum, ciKeyword, ciSnippet, ciColor, ciFile, ciReference, ciFolder,
  ciEnumMember, ciConstant, ciStruct, ciEvent, ciOperator, ciTypeParameter,
};

enum TSymbolKind {
  skFile = 1, skModule, skNamespace, skPackage, skClass, skMethod, skProperty, skField, skConstructor, skEnum,
  skInterface, skFunction, skVariable, skConstant, skString, skNumber, skBoolean, skArray, skObject, skKey,
  skNull, skEnumMember, skStruct, skEvent, skOperator, skTypeParameter,
};

// The semantic token types and modifiers the server uses, all of them the
// protocol's standard ones so that any theme colours them: a type's number
// is its place in the legend, a modifier's bit its place in the legend's
// list of modifiers.
inline constexpr std::uint32_t sttType = 0, sttFunction = 1, sttVariable = 2, sttParameter = 3;
inline constexpr std::string_view SemanticTokenTypeNames[] = {"type", "function", "variable", "parameter"};

inline constexpr std::uint32_t stmDeclaration = 1, stmReadonly = 2, stmStatic = 4, stmDefaultLibrary = 8;
inline constexpr std::string_view SemanticTokenModifierNames[] = {"declaration", "readonly", "static",
                                                                 "defaultLibrary"};

static_assert(std::size(SemanticTokenTypeNames) == sttParameter + 1);
static_assert(std::size(SemanticTokenModifierNames) == 4 && stmDefaultLibrary == 1u << 3);
