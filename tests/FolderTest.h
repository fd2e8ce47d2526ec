// A test of the program in a fresh temporary folder, `Dir`, removed after
// the test: the fixture of the tests that lay files out and run vorlane on
// them.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "RunVorlane.h"
#include "TempDir.h"

class TFolderTest : public testing::Test {
 protected:
  explicit TFolderTest(std::string prefix, int timeoutSeconds = 60)
      : Prefix_(std::move(prefix)), TimeoutSeconds_(timeoutSeconds) {}

  void SetUp() override { Dir = MakeTempDir(Prefix_); }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(Dir, error);
  }

  // Runs vorlane in `where` (the folder unless given), which must end by
  // itself.
  TRunResult Run(const std::vector<std::string>& args, const std::filesystem::path& where = {}) {
    TRunResult run = RunVorlane(args, where.empty() ? Dir : where, TStdout::Capture, TimeoutSeconds_);
    EXPECT_FALSE(run.TimedOut) << "vorlane did not finish";
    EXPECT_EQ(run.Signal, 0) << "vorlane was killed by signal " << run.Signal;
    return run;
  }

  std::filesystem::path Dir;

 private:
  std::string Prefix_;
  int TimeoutSeconds_;
};
