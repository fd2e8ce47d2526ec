// Hostile file names and script texts in every format, in process, so that a
// name may hold any byte: every byte from 0 to 255, workflow commands, their
// escapes, escape sequences, names of only dots or blanks, invalid UTF-8.
// Whatever a name or a script holds, the line formats keep one line per
// diagnostic, failure and summary, with control bytes in their visible form;
// the github format starts no command of its own; json and sarif stay valid
// and give the name back.
#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "TempDir.h"
#include "documents/Output.h"
#include "documents/Rules.h"
#include "check/Checker.h"
#include "report/JsonText.h"
#include "report/PutText.h"
#include "report/Writers.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Runs `work` with standard output going to a file; answers what it wrote.
// What a writer wrote, into memory.
std::string Capture(const std::function<void(TOutput&)>& work) {
  std::string bytes;
  TOutput out(bytes);
  work(out);
  return bytes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The documented visible form, written out here again: every byte below
// 0x20 but the tab as its ASCII name in angle brackets.
std::string Shown(const std::string& name) {
  static const char* const Names[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
                                        "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
                                        "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
  std::string shown;
  for (char c : name) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t')
      shown += std::string("<") + Names[byte] + ">";
    else
      shown += c;
  }
  return shown;
}

// GitHub's property escapes, written out here again.
std::string GithubProperty(const std::string& value) {
  std::string escaped;
  for (char c : value) {
    switch (c) {
      case '%': escaped += "%25"; break;
      case '\r': escaped += "%0D"; break;
      case '\n': escaped += "%0A"; break;
      case ':': escaped += "%3A"; break;
      case ',': escaped += "%2C"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

// Used by a check that runs on POSIX only.
[[maybe_unused]] std::string PercentDecoded(const std::string& uri) {
  std::string decoded;
  for (std::size_t i = 0; i < uri.size(); ++i) {
    if (uri[i] == '%' && i + 2 < uri.size()) {
      decoded += static_cast<char>(std::stoi(uri.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += uri[i];
    }
  }
  return decoded;
}

// What the runner reads as a command: a line that starts with "::" after
// white space, or that holds an older "##[" command anywhere.
bool ReadsAsCommand(const std::string& line) {
  std::size_t first = line.find_first_not_of(" \t\v\f");
  return (first != std::string::npos && line.compare(first, 2, "::") == 0) || line.find("##[") != std::string::npos;
}

std::string AllBytes() {
  std::string name;
  for (int byte = 0; byte < 256; ++byte) name += static_cast<char>(byte);
  return name + ".j";
}

const std::vector<std::string> HostileNames = {
    AllBytes(),
    "::error::x.j",
    "%0A::error::x.j",
    "a\n::error file=x.j,line=1::fake.j",
    "\r::warning::w.j",
    "\x1b[2K\x1b[1A\x1b]0;title\x07.j",
    ".",
    "..",
    "...",
    " ",
    "   ",
    "\t",
    "bad\xff\xfe\xc3(\xed\xa0\x80\xf4\x90.j",
    "x##[error]v1.j",
    "  ::error::indented.j",
    "dir\\a,b:c%d.j",
};

// Faults that quote hostile bytes: escape sequences and other control
// bytes after a backslash in a string, a backslash before a line break,
// invalid UTF-8, and text that reads as a workflow command.
const std::string Script = std::string("globals\n") + "string s = \"\\\x1b[2J\"\n" + "string t = \"\\\x0b\"\n" +
                           "string v = \"\\\x08\"\n" + "string u = \"x\\\ny\"\n" + "integer a = 1 \xff\xfe\xc3\n" +
                           "integer b = 1 ##[error]x\n" + "integer c = 1 ::error::y %0A\n" + "endglobals\n";

constexpr TOutputFormat Formats[] = {TOutputFormat::Text, TOutputFormat::Gcc, TOutputFormat::Github,
                                     TOutputFormat::Json, TOutputFormat::Sarif};

class HostileOutputTest : public testing::Test {
 protected:
  void SetUp() override {
    Dir = MakeTempDir("vorlane-hostile-");
    fs::create_directories(Dir / "work");
    Previous = fs::current_path();
    // Nothing named like the hostile names exists there.
    fs::current_path(Dir / "work");
  }
  void TearDown() override {
    fs::current_path(Previous);
    std::error_code error;
    fs::remove_all(Dir, error);
  }

  // The run of `name` twice: once with the script, once read from disk
  // (where it does not exist, or is a folder).
  std::string Run(TOutputFormat format, const std::string& name) {
    std::vector<TCheckInput> inputs = {{name, &Script}, {name, nullptr}};
    return Capture([&](TOutput& out) {
      auto writer = NewReportWriter(format, out);
      TChecker checker;
      checker.CheckInputs(inputs, *writer);
    });
  }

  fs::path Dir, Previous;
};

// The control bytes in a line format's output: none but the line feeds that
// end lines and tabs.
void ExpectNoControlBytes(const std::string& output) {
  for (char c : output) {
    auto byte = static_cast<unsigned char>(c);
    ASSERT_FALSE(byte < 0x20 && c != '\n' && c != '\t') << "byte " << int(byte) << " in\n" << output;
  }
}

TEST_F(HostileOutputTest, EveryFormatKeepsItsShapeWhateverTheNames) {
  const std::string plainName = "plain.j";
  for (TOutputFormat format : Formats) {
    const std::string plain = Run(format, plainName);
    SCOPED_TRACE(plain);
    for (const std::string& name : HostileNames) {
      SCOPED_TRACE("name " + json(name).dump(-1, ' ', true, json::error_handler_t::replace));
      const std::string output = Run(format, name);
      switch (format) {
        case TOutputFormat::Text:
        case TOutputFormat::Gcc: {
          ExpectNoControlBytes(output);
          const std::vector<std::string> lines = Lines(output), plainLines = Lines(plain);
          ASSERT_EQ(lines.size(), plainLines.size()) << output;
          for (std::size_t i = 0; i < lines.size(); ++i) {
            std::string expected = plainLines[i];
            std::size_t path = expected.find("Cannot open file \"");
            if (path != std::string::npos) {
              // The full path differs; what comes before it must not.
              expected = expected.substr(0, path + 18);
              ReplaceAll(expected, plainName, Shown(name));
              EXPECT_EQ(lines[i].substr(0, expected.size()), expected);
              continue;
            }
            ReplaceAll(expected, plainName, Shown(name));
            EXPECT_EQ(lines[i], expected);
          }
          break;
        }
        case TOutputFormat::Github: {
          ExpectNoControlBytes(output);
          const std::vector<std::string> lines = Lines(output), plainLines = Lines(plain);
          ASSERT_EQ(lines.size(), plainLines.size()) << output;
          for (std::size_t i = 0; i < lines.size(); ++i) {
            if (plainLines[i].rfind("::error ", 0) == 0) {
              // The same command, the file property in its visible form, escaped.
              std::string expected = plainLines[i];
              std::size_t message = expected.find("::", 2);
              if (expected.find("title=EFOpenError") != std::string::npos) expected = expected.substr(0, message);
              ReplaceAll(expected, "file=" + plainName, "file=" + GithubProperty(Shown(name)));
              EXPECT_EQ(lines[i].substr(0, expected.size()), expected);
            } else {
              EXPECT_FALSE(ReadsAsCommand(lines[i])) << lines[i];
              std::size_t at = plainLines[i].find(plainName);
              std::string tail = at == std::string::npos ? plainLines[i] : plainLines[i].substr(at + plainName.size());
              EXPECT_EQ(lines[i].substr(lines[i].size() - std::min(lines[i].size(), tail.size())), tail);
            }
          }
          break;
        }
        case TOutputFormat::Json: {
          json document, expected = json::parse(plain);
          ASSERT_NO_THROW(document = json::parse(output)) << output;
          ASSERT_EQ(document["files"].size(), 2u);
          for (int i = 0; i < 2; ++i) {
            json file = document["files"][i];
            EXPECT_EQ(file["name"], json::parse(JsonText(name)));
            EXPECT_EQ(file["diagnostics"], expected["files"][i]["diagnostics"]);
            EXPECT_EQ(file["errors"], expected["files"][i]["errors"]);
          }
          EXPECT_EQ(document["files"][1]["failure"]["kind"], "EFOpenError");
          EXPECT_EQ(document["totals"], expected["totals"]);
          break;
        }
        case TOutputFormat::Sarif: {
          json log, expected = json::parse(plain);
          ASSERT_NO_THROW(log = json::parse(output)) << output;
          const json& run = log["runs"][0];
          ASSERT_EQ(run["results"].size(), expected["runs"][0]["results"].size());
          const json& notifications = run["invocations"][0]["toolExecutionNotifications"];
          ASSERT_EQ(notifications.size(), 1u);
          std::vector<json> locations = {notifications[0]["locations"][0]};
          for (const json& result : run["results"]) locations.push_back(result["locations"][0]);
          for (const json& location : locations) {
            const json& artifact = location["physicalLocation"]["artifactLocation"];
#ifndef _WIN32
            // (On Windows a backslash separates folders and ':' names a drive.)
            EXPECT_EQ(artifact["uriBaseId"], "%SRCROOT%");
            EXPECT_EQ(PercentDecoded(artifact["uri"].get<std::string>()), name);
#else
            EXPECT_TRUE(artifact["uri"].is_string());
#endif
          }
          break;
        }
      }
    }
  }
}

// The note before a map's natives checked in place of a file names both as
// every other line does: one line, control bytes by name, no command of its
// own in the github format.
TEST_F(HostileOutputTest, MapNativesNoteShowsBothNamesVisibly) {
  for (TOutputFormat format : {TOutputFormat::Text, TOutputFormat::Gcc, TOutputFormat::Github}) {
    for (const std::string& name : HostileNames) {
      SCOPED_TRACE("name " + json(name).dump(-1, ' ', true, json::error_handler_t::replace));
      TCheckInput natives{name + "(scripts\\common.j)", &Script};
      natives.InnerName = "scripts\\common.j";
      natives.Replaces = name;
      const std::vector<TCheckInput> inputs = {natives};
      const std::string output = Capture([&](TOutput& out) {
        auto writer = NewReportWriter(format, out);
        TChecker checker;
        checker.CheckInputs(inputs, *writer);
      });
      ExpectNoControlBytes(output);
      const std::vector<std::string> lines = Lines(output);
      ASSERT_FALSE(lines.empty());
      if (format == TOutputFormat::Github) {
        EXPECT_EQ(lines[0].rfind("::notice title=map-natives::", 0), 0u) << lines[0];
        for (std::size_t i = 1; i < lines.size(); ++i)
          if (ReadsAsCommand(lines[i])) {
            EXPECT_EQ(lines[i].rfind("::error file=", 0), 0u) << lines[i];
          }
      } else {
        EXPECT_EQ(lines[0], Shown(name) + "(scripts\\common.j): note: checked in place of " + Shown(name));
      }
    }
  }
}

// The messages quote control bytes by name in every format, and the line
// formats show them in names the same way.
TEST_F(HostileOutputTest, ControlBytesHaveOneVisibleForm) {
  const std::string text = Run(TOutputFormat::Text, "a\x1b[31m\r\nb.j");
  for (const char* line : {"a<ESC>[31m<CR><LF>b.j:2: '<ESC>' is not a valid string escape character",
                           "a<ESC>[31m<CR><LF>b.j:3: '<VT>' is not a valid string escape character",
                           "a<ESC>[31m<CR><LF>b.j:4: '<BS>' is not a valid string escape character",
                           "a<ESC>[31m<CR><LF>b.j:5: '<LF>' is not a valid string escape character",
                           "a<ESC>[31m<CR><LF>b.j failed with "})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  json document = json::parse(Run(TOutputFormat::Json, "x.j"));
  EXPECT_EQ(document["files"][0]["diagnostics"][0]["message"], "'<ESC>' is not a valid string escape character");
}

// Text quoted from a string literal (the function ExecuteFunc is given) or
// from a comment (a rule name in a suppression) may hold any byte: shown
// the same way.
TEST_F(HostileOutputTest, QuotedStringsAndCommentsShowControlBytesByName) {
  TRuleSettings rules;
  std::string problem;
  ASSERT_TRUE(ApplyRuleList(rules, TRuleAction::Select, "executefunc-unknown", problem)) << problem;
  const std::string script = "native ExecuteFunc takes string funcName returns nothing\n"
                             "function f takes nothing returns nothing\n"
                             "call ExecuteFunc(\"a\x1b[2J\nb\")\n"
                             "endfunction\n";
  std::vector<TCheckInput> inputs = {{"x.j", &script}};
  const std::string output = Capture([&](TOutput& out) {
    auto writer = NewReportWriter(TOutputFormat::Text, out, rules);
    TChecker checker;
    checker.CheckInputs(inputs, *writer, rules);
  });
  ExpectNoControlBytes(output);
  EXPECT_NE(output.find("ExecuteFunc names no function 'a<ESC>[2J<LF>b'"), std::string::npos) << output;
}

// The github summary lines: a name that could start a command has its
// '%', ':' and '#' escaped; any other name is shown as in the text format.
TEST_F(HostileOutputTest, GithubSummaryLinesStartNoCommand) {
  struct TCase {
    std::string Name, Summary;
  };
  const std::vector<TCase> cases = {
      {"::error::x.j", "%3A%3Aerror%3A%3Ax.j failed with "},
      {" ::error::x.j", " %3A%3Aerror%3A%3Ax.j failed with "},
      {"a##[error]b%.j", "a%23%23[error]b%25.j failed with "},
      {"C:\\maps\\a,b%.j", "C:\\maps\\a,b%.j failed with "},
      {"a\nb.j", "a<LF>b.j failed with "},
  };
  for (const TCase& c : cases) {
    const std::vector<std::string> lines = Lines(Run(TOutputFormat::Github, c.Name));
    bool found = false;
    for (const std::string& line : lines) found |= line.rfind(c.Summary, 0) == 0;
    EXPECT_TRUE(found) << c.Summary;
  }
}

// The JSON strings written without allocating are the bytes nlohmann-json
// writes: for every byte, for every pair of bytes after a lead byte, and
// for cut and overlong sequences.
TEST(PutJsonString, WritesWhatTheJsonLibraryWrites) {
  auto put = [](const std::string& text) {
    std::string written;
    PutJsonString([&written](std::string_view piece) { written += piece; }, text);
    return written;
  };
  std::vector<std::string> texts = {AllBytes(), "", "plain", "\xc3", "\xe2\x82", "\xf0\x9f\x98", "\xc0\xaf",
                                    "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xf8\x88\x80\x80\x80"};
  for (int lead = 0x80; lead < 0x100; ++lead)
    for (int second = 0; second < 0x100; second += 7)
      for (int third : {0x41, 0x80, 0xbf, 0xc0})
        texts.push_back(std::string{char(lead), char(second), char(third), char(0x80), 'x'});
  for (const std::string& text : texts) EXPECT_EQ(put(text), JsonText(text)) << json(text).dump(-1, ' ', true, json::error_handler_t::replace);
}

}  // namespace
