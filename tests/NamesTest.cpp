// The run's name table: one entry per distinct text, found again by the
// same text whatever the table's growth, with the keyword kind and the 8-bit
// byte sum settled once on the entry.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "scanner/NameHash.h"
#include "scanner/Names.h"
#include "types/Scopes.h"


namespace {

std::uint8_t ByteSum(const std::string& text) {
  unsigned sum = 0;
  for (unsigned char c : text) sum += c;
  return static_cast<std::uint8_t>(sum);
}

class NamesTest : public TCheckerTest {
 protected:
  TName* Intern(const std::string& text) {
    auto length = static_cast<std::uint32_t>(text.size());
    return Names.Intern(text.data(), length, FullHashOf(text.data(), length));
  }
};

// Prefixes, case variants, permutations with equal byte sums and lengths
// around the word sizes the comparison reads in. Long names (kept outside
// the entry) that differ only past the bytes the entry holds of them, or
// only in those bytes.
std::vector<std::string> SimilarTexts() {
  const std::string longName(TName::InlineLength + 10, 'q');
  std::string longLate = longName, longEarly = longName;
  longLate.back() = 'r';
  longEarly[2] = 'r';
  return {"a", "ab", "abc", "abcd", "abcde", "abcdefg", "abcdefgh", "abcdefghi", "abcdefghijklmnop",
          "abcdefghijklmnopq", "abcXXP", "Foo", "foo", "fOo", "FOO", "ba", "bacd", "abcdefhg", "_", "x1", "b", "aa",
          "aab", "aba", "bab", "abcdefghijklmnoq", "abcdefghijklmnopr", "bbcdefghijklmnop", "abcdefghijklmnob",
          std::string(TName::InlineLength, 'q'), std::string(TName::InlineLength + 1, 'q'), longName, longLate,
          longEarly};
}

TEST_F(NamesTest, SameTextSameEntryOtherTextOtherEntry) {
  const std::vector<std::string> texts = SimilarTexts();
  for (const std::string& text : texts) Intern(text);
  // Entries move as the table grows: they are compared by content, and
  // each text must have its own.
  std::vector<std::pair<std::uint32_t, std::string>> seen;
  for (const std::string& text : texts) {
    SCOPED_TRACE(text);
    TName* entry = Intern(text);
    EXPECT_EQ(entry->Length, text.size());
    EXPECT_EQ(std::string(entry->Text(), entry->Length), text);
    EXPECT_EQ(entry->ByteSum, ByteSum(text));
    EXPECT_EQ(entry->Kind, ttIdentifier);
    EXPECT_EQ(Names.Find(text.data(), entry->Length, entry->FullHash), entry);
  }
  EXPECT_EQ(Names.Find("absent", 6, FullHashOf("absent", 6)), nullptr);
  const std::size_t count = Names.Count();
  for (const std::string& text : texts) Intern(text);
  EXPECT_EQ(Names.Count(), count);
}

// The scanner finds a name's entry by its own reading of the text (in words
// by the name's length): the entry the table holds for that text, whether
// the scanner or the table entered it first.
TEST_F(NamesTest, TheScannerFindsTheTablesEntries) {
  const std::vector<std::string> texts = SimilarTexts();
  std::string text;
  for (const std::string& name : texts) text += name + " ";
  const std::size_t before = Names.Count();
  for (std::size_t i = 0; i < texts.size(); i += 2) Intern(texts[i]);
  TTestDocument doc(*this, (text + "\n" + text).c_str());
  for (int round = 0; round < 2; ++round)
    for (const std::string& name : texts) {
      SCOPED_TRACE(name);
      ASSERT_EQ(CurrentToken.Kind, ttIdentifier);
      EXPECT_EQ(std::string(CurrentToken.Start, CurrentToken.End), name);
      TName* entry = Intern(name);
      EXPECT_EQ(CurrentToken.Name, entry);
      EXPECT_EQ(std::string(entry->Text(), entry->Length), name);
      NextToken();
      if (CurrentToken.Kind == ttNewLine) NextToken();
    }
  EXPECT_EQ(Names.Count(), before + texts.size());
}

TEST_F(NamesTest, KeywordsAreSettledOnTheirEntry) {
  EXPECT_EQ(Intern("endfunction")->Kind, ttEndFunction);
  EXPECT_EQ(Intern("local")->Kind, ttLocal);
  EXPECT_EQ(Intern("false")->Kind, ttFalse);
  EXPECT_EQ(Intern("null")->Kind, ttNull);
  EXPECT_EQ(Intern("fi")->Kind, ttIdentifier);
  EXPECT_EQ(Intern("endfunctions")->Kind, ttIdentifier);
  // An identifier token takes its kind and hash from the entry, the first
  // time and every time after.
  TTestDocument doc(*this, "if fi if integer");
  for (TTokenKind kind : {ttIf, ttIdentifier, ttIf, ttIdentifier}) {
    EXPECT_EQ(CurrentToken.Kind, kind);
    EXPECT_EQ(std::string(CurrentToken.Name->Text(), CurrentToken.Name->Length),
              std::string(CurrentToken.Start, CurrentToken.End));
    EXPECT_EQ(CurrentToken.Hash, CurrentToken.Name->ByteSum);
    NextToken();
  }
}

// Every entry is found again, with what was kept on it, after the table has
// doubled many times, and nothing else is found.
TEST_F(NamesTest, EntriesSurviveGrowth) {
  constexpr int Count = 200000;
  const std::size_t base = Names.Count();
  auto text = [](int i) { return (i % 2 ? "Unit" : std::string(TName::InlineLength, 'L')) + std::to_string(i); };
  for (int i = 0; i < Count; ++i) Intern(text(i))->Bound = reinterpret_cast<TSymbol*>(static_cast<std::uintptr_t>(i + 1));
  EXPECT_EQ(Names.Count(), base + Count);
  int wrong = 0;
  for (int i = 0; i < Count; ++i) {
    TName* entry = Intern(text(i));
    if (entry->Bound != reinterpret_cast<TSymbol*>(static_cast<std::uintptr_t>(i + 1)) ||
        std::string(entry->Text(), entry->Length) != text(i))
      ++wrong;
    entry->Bound = nullptr;
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(Names.Count(), base + Count);
  EXPECT_EQ(Intern(text(Count))->Bound, nullptr);
  EXPECT_EQ(Names.Count(), base + Count + 1);
}

// The end of a run empties the table; the next run starts afresh.
TEST_F(NamesTest, EndOfRunEmptiesTheTable) {
  Intern("alpha");
  Intern("beta");
  ReleaseScopes();
  EXPECT_EQ(Names.Count(), 0u);
  TName* alpha = Intern("alpha");
  EXPECT_EQ(Names.Count(), 1u);
  EXPECT_EQ(Intern("alpha"), alpha);
  EXPECT_EQ(alpha->Bound, nullptr);
  EXPECT_EQ(alpha->Earlier, nullptr);
}

}  // namespace
