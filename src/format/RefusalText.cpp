/*
 * Turns a refusal into a message in the user's language: the problem picks the text id, and
 * FillText gets that id with one set of named values shared by all the messages.
 */
#include "format/RefusalText.h"

#include "check/SourceFile.h"
#include "documents/VisibleText.h"

std::string RefusalText(const TFormatRefusal& refusal, const TLanguage& language) {
  const std::string word = VisibleText(refusal.Word), open = VisibleText(refusal.Open);
  const std::string other = std::to_string(refusal.OtherLine);
  // The values are the same whatever the id, except "bytes", which depends on the problem:
  // TooLarge gives the refusal's own Limit, any other, such as TooLong, gives MaxSourceSize.
  auto text = [&](TText id) {
    return FillText(language, id,
                    {{"word", word},
                     {"open", open},
                     {"other", other},
                     {"levels", std::to_string(MaxBlockDepth)},
                     {"bytes", std::to_string(refusal.Problem == TFormatProblem::TooLarge ? refusal.Limit
                                                                                          : MaxSourceSize)}});
  };
  // There is no default, so a problem added to the enum without a case here would yield an empty
  // reason.
  switch (refusal.Problem) {
    case TFormatProblem::None: break;
    case TFormatProblem::ZeroByte: return text(txFormatZeroByte);
    case TFormatProblem::TooLong: return text(txFormatTooLong);
    case TFormatProblem::InvalidBytes: return text(txFormatInvalidBytes);
    case TFormatProblem::UnclosedString: return text(txFormatUnclosedString);
    case TFormatProblem::UnclosedRawId: return text(txFormatUnclosedRawId);
    case TFormatProblem::UnexpectedStart: return text(txFormatUnexpectedStart);
    case TFormatProblem::UnmatchedEnd: return text(txFormatUnmatchedEnd);
    case TFormatProblem::WrongEnd: return text(txFormatWrongEnd);
    case TFormatProblem::UnclosedBlock: return text(txFormatUnclosedBlock);
    case TFormatProblem::TooDeep: return text(txFormatTooDeep);
    case TFormatProblem::TooLarge: return text(txFormatTooLarge);
    case TFormatProblem::TokensChanged: return text(txFormatTokensChanged);
  }
  // Reached for None: no refusal, so an empty string.
  return {};
}
