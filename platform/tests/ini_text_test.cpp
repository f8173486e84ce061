/*
 * Checks FindIniValue on text with comments, CRLF, padded names and a section that appears twice:
 * names match without regard to case, and the last matching value wins.
 */
#include "platform/ini_text.h"

#include <gtest/gtest.h>

using kv::platform::FindIniValue;

TEST(IniText, FindsTheLastValueOfTheKeyInItsSection) {
  const char* text =
      "; comment\n"
      "Key=outside\n"
      "[Other]\n"
      "Key=other\n"
      "[ config ]\r\n"
      "  key  =  first \r\n"
      "# Key=commented\n"
      "KEY=second\n"
      "Empty=\n"
      "[Other]\n"
      "Key=again";
  // "first" is passed over for the later "KEY=second".
  EXPECT_EQ(FindIniValue(text, "CONFIG", "Key"), "second");
  // A repeated [Other] block is searched too, so "again" wins.
  EXPECT_EQ(FindIniValue(text, "other", "key"), "again");
  EXPECT_EQ(FindIniValue(text, "config", "Empty"), "");
  EXPECT_FALSE(FindIniValue(text, "config", "Missing").has_value());
  EXPECT_FALSE(FindIniValue(text, "Missing", "Key").has_value());
  // An unterminated section header opens no section.
  EXPECT_FALSE(FindIniValue("[config\nKey=x", "config", "Key").has_value());
  EXPECT_FALSE(FindIniValue("", "config", "Key").has_value());
}
