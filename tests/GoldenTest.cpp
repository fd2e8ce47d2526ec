// Golden cases: every tests/golden/**/*.test file is one test that writes its
// source files into a fresh temporary directory, runs the real `vorlane`
// executable there and compares standard output and the exit status exactly.
//
// Case file format (line based):
//
//   # comment lines (and blank lines) before the first section
//   === file NAME        a source file; its lines follow up to the next line
//                        starting with "===", each written followed by "\n"
//   === file NAME noeol  the same, without the "\n" after its last line
//   === args A B ...     optional; the arguments, separated by blanks; without
//                        it the arguments are the files in order of appearance
//   === status N         the expected exit status (0 to 255)
//   === only SYSTEM      optional; the case runs only on "windows" or only on
//                        "posix" systems, and is skipped elsewhere
//   === stderr           optional; the exact expected standard error, up to
//                        the next section (without it, standard error is not
//                        compared)
//   === after NAME       optional; the exact text the file NAME (relative to
//                        the case's directory) must hold after the run, up to
//                        the next section; "=== after NAME missing": the
//                        file must not exist
//   === stdout windows   optional; the expected standard output on Windows,
//                        up to the next section, instead of the one below
//   === stdout           the exact expected standard output, to the end
//
// In the expected standard output and error and in the arguments, "{dir}" stands for the
// absolute path of the temporary directory (the working directory of the run),
// for messages that quote a file's full path. In the expected standard output
// "{error N}" stands for the system's own text for its error number N (on
// Windows, error 2 is the text of ERROR_FILE_NOT_FOUND in the system's
// language).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "RunVorlane.h"
#include "TempDir.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------------------
// Parsing a case file.

struct TCaseFile {
  std::string Name;
  std::string Content;
};

// A file's text expected after the run; none: the file must not exist.
struct TAfterFile {
  std::string Name;
  std::optional<std::string> Content;
};

struct TGoldenCase {
  std::vector<TCaseFile> Files;
  std::optional<std::vector<std::string>> Args;
  int Status = -1;
  std::optional<std::string> Stderr;
  std::vector<TAfterFile> After;
  std::string Stdout;
  std::optional<std::string> WindowsStdout;
  std::string OnlySystem;  // "windows", "posix", or empty for every system
};

#ifdef _WIN32
const char* const ThisSystem = "windows";
#else
const char* const ThisSystem = "posix";
#endif

bool OnWindows() { return std::string(ThisSystem) == "windows"; }

class TMalformed : public std::runtime_error {
 public:
  TMalformed(std::size_t line, const std::string& what)
      : std::runtime_error("line " + std::to_string(line) + ": " + what) {}
};

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

std::vector<std::string> SplitBlanks(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

bool IsSection(const std::string& line) { return line.rfind("===", 0) == 0; }

// A relative path with no empty, "." or ".." component.
bool IsPlainRelativeName(const std::string& name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  if (name.find_first_of(" \t\r\\") != std::string::npos) return false;
  for (std::size_t start = 0;;) {
    std::size_t end = name.find('/', start);
    std::string part = name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string::npos) return true;
    start = end + 1;
  }
}

TGoldenCase ParseCase(const std::string& text) {
  TGoldenCase result;
  std::vector<std::string> lines = SplitLines(text);
  std::set<std::string> names;
  bool sawStdout = false;
  std::size_t i = 0;

  while (i < lines.size() && !IsSection(lines[i])) {
    if (!lines[i].empty() && lines[i][0] != '#')
      throw TMalformed(i + 1, "text before the first section must be '#' comments: \"" + lines[i] + "\"");
    ++i;
  }

  while (i < lines.size()) {
    const std::string header = lines[i];
    std::size_t headerLine = i + 1;
    ++i;
    if (!IsSection(header))
      throw TMalformed(headerLine, "line outside any file or stdout section: \"" + header + "\"");
    if (header.find('\r') != std::string::npos) throw TMalformed(headerLine, "carriage return in a section line");
    if (header.rfind("=== file ", 0) == 0) {
      TCaseFile file{header.substr(9), {}};
      const std::string noEol = " noeol";
      bool keepLastBreak = true;
      if (file.Name.size() > noEol.size() && file.Name.compare(file.Name.size() - noEol.size(), noEol.size(), noEol) == 0) {
        file.Name.resize(file.Name.size() - noEol.size());
        keepLastBreak = false;
      }
      if (!IsPlainRelativeName(file.Name)) throw TMalformed(headerLine, "bad file name \"" + file.Name + "\"");
      if (!names.insert(file.Name).second) throw TMalformed(headerLine, "file \"" + file.Name + "\" given twice");
      for (; i < lines.size() && !IsSection(lines[i]); ++i) file.Content += lines[i] + "\n";
      if (!keepLastBreak && !file.Content.empty()) file.Content.pop_back();
      result.Files.push_back(std::move(file));
    } else if (header == "=== args" || header.rfind("=== args ", 0) == 0) {
      if (result.Args) throw TMalformed(headerLine, "second args section");
      result.Args = SplitBlanks(header.substr(8));
    } else if (header.rfind("=== status ", 0) == 0) {
      if (result.Status >= 0) throw TMalformed(headerLine, "second status section");
      std::string number = header.substr(11);
      if (number.empty() || number.size() > 3 ||
          !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
          std::stoi(number) > 255)
        throw TMalformed(headerLine, "status must be a number from 0 to 255: \"" + number + "\"");
      result.Status = std::stoi(number);
    } else if (header.rfind("=== only ", 0) == 0) {
      if (!result.OnlySystem.empty()) throw TMalformed(headerLine, "second only section");
      result.OnlySystem = header.substr(9);
      if (result.OnlySystem != "windows" && result.OnlySystem != "posix")
        throw TMalformed(headerLine, "only takes \"windows\" or \"posix\": \"" + result.OnlySystem + "\"");
    } else if (header == "=== stderr") {
      if (result.Stderr) throw TMalformed(headerLine, "second stderr section");
      result.Stderr.emplace();
      for (; i < lines.size() && !IsSection(lines[i]); ++i) *result.Stderr += lines[i] + "\n";
    } else if (header.rfind("=== after ", 0) == 0) {
      TAfterFile after{header.substr(10), std::string()};
      const std::string missing = " missing";
      if (after.Name.size() > missing.size() &&
          after.Name.compare(after.Name.size() - missing.size(), missing.size(), missing) == 0) {
        after.Name.resize(after.Name.size() - missing.size());
        after.Content.reset();
      }
      if (!IsPlainRelativeName(after.Name)) throw TMalformed(headerLine, "bad file name \"" + after.Name + "\"");
      for (; i < lines.size() && !IsSection(lines[i]); ++i) {
        if (!after.Content) throw TMalformed(i + 1, "text after a missing file");
        *after.Content += lines[i] + "\n";
      }
      result.After.push_back(std::move(after));
    } else if (header == "=== stdout windows") {
      if (result.WindowsStdout) throw TMalformed(headerLine, "second stdout windows section");
      result.WindowsStdout.emplace();
      for (; i < lines.size() && !IsSection(lines[i]); ++i) *result.WindowsStdout += lines[i] + "\n";
    } else if (header == "=== stdout") {
      sawStdout = true;
      for (; i < lines.size(); ++i) result.Stdout += lines[i] + "\n";
    } else {
      throw TMalformed(headerLine, "unknown section \"" + header + "\"");
    }
  }

  if (result.Status < 0) throw TMalformed(lines.size(), "no '=== status N' section");
  if (!sawStdout) throw TMalformed(lines.size(), "no '=== stdout' section (it must be the last one)");
  return result;
}

// ---------------------------------------------------------------------------
// Running the executable (see RunVorlane.h).

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// ---------------------------------------------------------------------------
// Reporting a mismatch.

// A line diff of two outputs: common lines with "  ", expected-only lines
// with "- ", actual-only lines with "+ ".
std::string LineDiff(const std::string& expected, const std::string& actual) {
  std::vector<std::string> a = SplitLines(expected), b = SplitLines(actual);
  if (a.size() * b.size() > 4'000'000) return "(outputs too long to diff)\n";
  std::vector<std::vector<std::size_t>> lcs(a.size() + 1, std::vector<std::size_t>(b.size() + 1, 0));
  for (std::size_t i = a.size(); i-- > 0;)
    for (std::size_t j = b.size(); j-- > 0;)
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
  std::string diff;
  std::size_t i = 0, j = 0;
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      diff += "  " + a[i++] + "\n";
      ++j;
    } else if (i < a.size() && (j == b.size() || lcs[i + 1][j] >= lcs[i][j + 1])) {
      diff += "- " + a[i++] + "\n";
    } else {
      diff += "+ " + b[j++] + "\n";
    }
  }
  return diff;
}

std::string Indented(const std::string& text) {
  if (text.empty()) return "    (nothing)\n";
  std::string result;
  for (const auto& line : SplitLines(text)) result += "    |" + line + "\n";
  if (text.back() != '\n') result += "    (no line break at the end)\n";
  return result;
}

// ---------------------------------------------------------------------------
// The test body.

// "{error N}" replaced with the system's text for error number N.
std::string WithErrorTexts(std::string text) {
  const std::string opening = "{error ";
  for (std::size_t at = text.find(opening); at != std::string::npos; at = text.find(opening, at)) {
    std::size_t close = text.find('}', at);
    if (close == std::string::npos) break;
    std::string number = text.substr(at + opening.size(), close - at - opening.size());
    std::string replacement = SystemErrorText(std::atoi(number.c_str()));
    text.replace(at, close + 1 - at, replacement);
    at += replacement.size();
  }
  return text;
}

struct TTempDir {
  // The program sees its working directory with symbolic links resolved;
  // so must the expected paths.
  TTempDir() : Path(MakeTempDir("vorlane-golden-")) {}
  ~TTempDir() {
    std::error_code error;
    fs::remove_all(Path, error);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  fs::path Path;
};

void RunGoldenCase(const fs::path& caseFile) {
  std::ifstream in(caseFile, std::ios::binary);
  ASSERT_TRUE(in) << "cannot read " << caseFile;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  TGoldenCase golden;
  try {
    golden = ParseCase(text);
  } catch (const TMalformed& error) {
    FAIL() << "malformed case file " << caseFile.string() << ", " << error.what();
  }

  if (!golden.OnlySystem.empty() && golden.OnlySystem != ThisSystem)
    GTEST_SKIP() << "a case for " << golden.OnlySystem << " only";

  TTempDir dir;
  const std::string dirText = Utf8(dir.Path);
  for (const auto& file : golden.Files) {
    fs::path path = dir.Path / PathFromUtf8(file.Name);
    fs::create_directories(path.parent_path());
    std::ofstream outFile(path, std::ios::binary);
    outFile << file.Content;
    ASSERT_TRUE(outFile.good()) << "cannot write " << path;
  }
  std::vector<std::string> args;
  if (golden.Args) {
    for (const auto& arg : *golden.Args) args.push_back(Replace(arg, "{dir}", dirText));
  } else {
    for (const auto& file : golden.Files) args.push_back(file.Name);
  }
  const std::string& expectedHere = golden.WindowsStdout && OnWindows() ? *golden.WindowsStdout : golden.Stdout;
  const std::string expected = WithErrorTexts(Replace(expectedHere, "{dir}", dirText));

  TRunResult run = RunVorlane(args, dirText);

  ASSERT_FALSE(run.TimedOut) << "vorlane did not finish; stdout so far:\n" << Indented(run.Stdout);
  ASSERT_EQ(run.Signal, 0) << "vorlane was killed by signal " << run.Signal << "; stderr:\n"
                           << Indented(run.Stderr);
  if (golden.Stderr) {
    const std::string expectedStderr = WithErrorTexts(Replace(*golden.Stderr, "{dir}", dirText));
    EXPECT_EQ(run.Stderr, expectedStderr) << "golden case " << caseFile.string() << ": stderr differs; diff (- expected, + actual):\n"
                                          << LineDiff(expectedStderr, run.Stderr);
  }
  for (const TAfterFile& after : golden.After) {
    const fs::path path = dir.Path / PathFromUtf8(after.Name);
    std::error_code error;
    if (!after.Content) {
      EXPECT_FALSE(fs::exists(fs::symlink_status(path, error))) << caseFile.string() << ": " << after.Name << " exists";
      continue;
    }
    std::ifstream written(path, std::ios::binary);
    EXPECT_TRUE(written) << caseFile.string() << ": " << after.Name << " does not exist";
    const std::string content((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    const std::string expectedContent = Replace(*after.Content, "{dir}", dirText);
    EXPECT_EQ(content, expectedContent) << caseFile.string() << ": " << after.Name << " differs; diff (- expected, + actual):\n"
                                        << LineDiff(expectedContent, content);
  }
  if (run.Stdout != expected || run.Status != golden.Status) {
    std::string args_line;
    for (const auto& arg : args) args_line += " " + arg;
    ADD_FAILURE() << "golden case " << caseFile.string() << "\n"
                  << "run in " << dirText << ": vorlane" << args_line << "\n"
                  << "exit status: expected " << golden.Status << ", actual " << run.Status << "\n"
                  << "stdout " << (run.Stdout == expected ? "matches" : "differs") << "; expected:\n"
                  << Indented(expected) << "actual:\n"
                  << Indented(run.Stdout) << "diff (- expected, + actual):\n"
                  << LineDiff(expected, run.Stdout) << "stderr:\n"
                  << Indented(run.Stderr);
  }
}

// ---------------------------------------------------------------------------
// The reader of case files itself: a mistake in a case file must fail that
// case with the reason, never run a different case than the one written.

TEST(GoldenFormat, ReadsEverySection) {
  TGoldenCase golden = ParseCase(
      "# comment\n\n=== file a.j\nx\n\n=== file maps/b.j\n=== args  a.j  nope.j \n=== status 255\n=== stdout\n"
      "one\n=== not a section here\n");
  ASSERT_EQ(golden.Files.size(), 2u);
  EXPECT_EQ(golden.Files[0].Name, "a.j");
  EXPECT_EQ(golden.Files[0].Content, "x\n\n");
  EXPECT_EQ(golden.Files[1].Name, "maps/b.j");
  EXPECT_EQ(golden.Files[1].Content, "");
  ASSERT_TRUE(golden.Args.has_value());
  EXPECT_EQ(*golden.Args, (std::vector<std::string>{"a.j", "nope.j"}));
  EXPECT_EQ(golden.Status, 255);
  EXPECT_EQ(golden.Stdout, "one\n=== not a section here\n");

  TGoldenCase noArgs = ParseCase("=== args\n=== status 0\n=== stdout\n");
  ASSERT_TRUE(noArgs.Args.has_value());
  EXPECT_TRUE(noArgs.Args->empty());
  EXPECT_FALSE(ParseCase("=== file a.j\n=== status 0\n=== stdout").Args.has_value());
  EXPECT_FALSE(noArgs.WindowsStdout.has_value());
  EXPECT_EQ(noArgs.OnlySystem, "");

  EXPECT_FALSE(noArgs.Stderr.has_value());
  EXPECT_TRUE(noArgs.After.empty());
  TGoldenCase extra = ParseCase("=== status 1\n=== stderr\ne\n\n=== after a/b.toml\nx\n=== after c missing\n=== stdout\n");
  EXPECT_EQ(extra.Stderr, std::optional<std::string>("e\n\n"));
  ASSERT_EQ(extra.After.size(), 2u);
  EXPECT_EQ(extra.After[0].Name, "a/b.toml");
  EXPECT_EQ(extra.After[0].Content, std::optional<std::string>("x\n"));
  EXPECT_EQ(extra.After[1].Name, "c");
  EXPECT_FALSE(extra.After[1].Content.has_value());

  TGoldenCase windows = ParseCase("=== only windows\n=== status 0\n=== stdout windows\nw\n\n=== stdout\np\n");
  EXPECT_EQ(windows.OnlySystem, "windows");
  ASSERT_TRUE(windows.WindowsStdout.has_value());
  EXPECT_EQ(*windows.WindowsStdout, "w\n\n");
  EXPECT_EQ(windows.Stdout, "p\n");
  EXPECT_FALSE(windows.Stderr.has_value());

  TGoldenCase stderrCase = ParseCase("=== status 255\n=== stderr\ne\n=== stdout\n");
  ASSERT_TRUE(stderrCase.Stderr.has_value());
  EXPECT_EQ(*stderrCase.Stderr, "e\n");
  EXPECT_EQ(stderrCase.Stdout, "");
}

TEST(GoldenFormat, ReplacesErrorNumbersWithTheSystemsText) {
  EXPECT_EQ(WithErrorTexts("a {error 2}. b {error 2}"), "a " + SystemErrorText(2) + ". b " + SystemErrorText(2));
  EXPECT_EQ(WithErrorTexts("{error 2"), "{error 2");
}

TEST(GoldenFormat, RejectsMalformedCases) {
  const char* const cases[] = {
      "text before\n=== status 0\n=== stdout\n",            // not a comment
      "=== file a.j\n=== stdout\n",                          // no status
      "=== status 0\n",                                       // no stdout
      "=== status 1\n=== status 1\n=== stdout\n",            // two statuses
      "=== status x\n=== stdout\n",                          // not a number
      "=== status 256\n=== stdout\n",                        // out of range
      "=== status\n=== stdout\n",                            // no number
      "=== args a\n=== args b\n=== status 0\n=== stdout\n",  // two args
      "=== files a.j\n=== status 0\n=== stdout\n",          // unknown section
      "=== file a.j\n=== file a.j\n=== status 0\n=== stdout\n",
      "=== file /etc/a.j\n=== status 0\n=== stdout\n",
      "=== file ../a.j\n=== status 0\n=== stdout\n",
      "=== file \n=== status 0\n=== stdout\n",
      "=== status 0\r\n=== stdout\n",
      "=== status 0\nstray\n=== stdout\n",
      "=== only linux\n=== status 0\n=== stdout\n",
      "=== only posix\n=== only posix\n=== status 0\n=== stdout\n",
      "=== stdout windows\n=== stdout windows\n=== status 0\n=== stdout\n",
      "=== stderr\n=== stderr\n=== status 0\n=== stdout\n",
      "=== after ../x\n=== status 0\n=== stdout\n",
      "=== after x missing\ntext\n=== status 0\n=== stdout\n",
  };
  for (const char* text : cases) EXPECT_THROW(ParseCase(text), TMalformed) << text;
}

// ---------------------------------------------------------------------------
// Registration: one test per case file, named Golden.<group>_<case>, with
// every character other than a letter or a digit turned into '_'.

std::string Sanitized(const std::string& text) {
  std::string result = text;
  for (char& c : result)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return result;
}

class TGoldenTest : public testing::Test {
 public:
  explicit TGoldenTest(fs::path caseFile) : CaseFile_(std::move(caseFile)) {}
  void TestBody() override { RunGoldenCase(CaseFile_); }

 private:
  fs::path CaseFile_;
};

class TFailingTest : public testing::Test {
 public:
  explicit TFailingTest(std::string why) : Why_(std::move(why)) {}
  void TestBody() override { FAIL() << Why_; }

 private:
  std::string Why_;
};

bool RegisterGoldenCases() {
  const fs::path root = fs::path(VORLANE_TEST_DATA) / "golden";
  std::vector<fs::path> cases;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    if (it->is_regular_file() && it->path().extension() == ".test") cases.push_back(it->path());
  }
  if (error || cases.empty()) {
    std::string why = "no golden cases found under " + root.string() + (error ? ": " + error.message() : "");
    testing::RegisterTest("Golden", "NoCasesFound", nullptr, nullptr, __FILE__, __LINE__,
                          [why]() -> testing::Test* { return new TFailingTest(why); });
    return false;
  }
  std::sort(cases.begin(), cases.end());

  std::set<std::string> names;
  for (const auto& path : cases) {
    fs::path relative = path.lexically_relative(root);
    std::string group = relative.parent_path().generic_string();
    std::string name = Sanitized((group.empty() ? "" : group + "_") + relative.stem().string());
    if (!names.insert(name).second) {
      std::string why = "two golden case files map to the test name " + name + ", one of them " + path.string();
      testing::RegisterTest("Golden", (name + "_NameClash").c_str(), nullptr, nullptr, path.string().c_str(), 1,
                            [why]() -> testing::Test* { return new TFailingTest(why); });
      continue;
    }
    testing::RegisterTest("Golden", name.c_str(), nullptr, path.string().c_str(), path.string().c_str(), 1,
                          [path]() -> testing::Test* { return new TGoldenTest(path); });
  }
  return true;
}

[[maybe_unused]] const bool GoldenCasesRegistered = RegisterGoldenCases();

}  // namespace
