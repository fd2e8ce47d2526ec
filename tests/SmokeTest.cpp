/*
 * Scans the one-word text "globals" and expects its keyword token, then ttEnd.
 */
#include <gtest/gtest.h>

#include "TestSupport.h"

TEST(Smoke, ScansAWord) {
  ResetChecker();
  TTestDocument doc("globals");
  auto tokens = doc.ScanAll();
  ASSERT_EQ(tokens.size(), 2u);
  EXPECT_EQ(tokens[0].Kind, ttGlobals);
  EXPECT_EQ(tokens[1].Kind, ttEnd);
}
