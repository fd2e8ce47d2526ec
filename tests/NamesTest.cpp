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

TName* Intern(const std::string& text) {
  auto length = static_cast<std::uint32_t>(text.size());
  return InternName(text.data(), length, FullHashOf(text.data(), length));
}

std::uint8_t ByteSum(const std::string& text) {
  unsigned sum = 0;
  for (unsigned char c : text) sum += c;
  return static_cast<std::uint8_t>(sum);
}

class NamesTest : public testing::Test {
 protected:
  void SetUp() override { ResetChecker(); }
};

TEST_F(NamesTest, SameTextSameEntryOtherTextOtherEntry) {
  // Prefixes, case variants, permutations with equal byte sums and lengths
  // around the word sizes the comparison reads in.
  const std::vector<std::string> texts = {
      "a", "ab", "abc", "abcd", "abcde", "abcdefg", "abcdefgh", "abcdefghi", "abcdefghijklmnop",
      "abcdefghijklmnopq", "abcXXP", "Foo", "foo", "fOo", "FOO", "ba", "bacd", "abcdefhg", "_", "x1",
      "abcdefghijklmnoq", "abcdefghijklmnopr"};
  std::vector<TName*> entries;
  for (const std::string& text : texts) entries.push_back(Intern(text));
  for (std::size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(texts[i]);
    EXPECT_EQ(Intern(texts[i]), entries[i]);
    EXPECT_EQ(std::string(entries[i]->Text(), entries[i]->Length), texts[i]);
    EXPECT_EQ(entries[i]->Text()[entries[i]->Length], '\0');
    EXPECT_EQ(entries[i]->ByteSum, ByteSum(texts[i]));
    EXPECT_EQ(entries[i]->Kind, ttIdentifier);
    for (std::size_t j = 0; j < i; ++j) EXPECT_NE(entries[i], entries[j]) << texts[j];
  }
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
  TTestDocument doc("if fi if integer");
  for (TTokenKind kind : {ttIf, ttIdentifier, ttIf, ttIdentifier}) {
    EXPECT_EQ(CurrentToken.Kind, kind);
    EXPECT_EQ(CurrentToken.Name, Intern(std::string(CurrentToken.Start, CurrentToken.End)));
    EXPECT_EQ(CurrentToken.Hash, CurrentToken.Name->ByteSum);
    NextToken();
  }
}

// Every entry is found again after the table has doubled many times, and
// nothing else is found.
TEST_F(NamesTest, EntriesSurviveGrowth) {
  constexpr int Count = 200000;
  const std::size_t base = NameCount();
  std::vector<TName*> entries;
  for (int i = 0; i < Count; ++i) entries.push_back(Intern("Unit" + std::to_string(i)));
  EXPECT_EQ(NameCount(), base + Count);
  int wrong = 0;
  for (int i = 0; i < Count; ++i)
    if (Intern("Unit" + std::to_string(i)) != entries[i]) ++wrong;
  EXPECT_EQ(wrong, 0);
  std::size_t before = NameCount();
  TName* fresh = Intern("Unit" + std::to_string(Count));
  EXPECT_EQ(NameCount(), before + 1);
  for (TName* entry : entries) ASSERT_NE(entry, fresh);
}

// The end of a run empties the table; the next run starts afresh.
TEST_F(NamesTest, EndOfRunEmptiesTheTable) {
  Intern("alpha");
  Intern("beta");
  ReleaseScopes();
  EXPECT_EQ(NameCount(), 0u);
  TName* alpha = Intern("alpha");
  EXPECT_EQ(NameCount(), 1u);
  EXPECT_EQ(Intern("alpha"), alpha);
  EXPECT_EQ(alpha->Bound, nullptr);
  EXPECT_EQ(alpha->Earlier, nullptr);
}

}  // namespace
