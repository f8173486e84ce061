// The file ID and token path checks and filters of the pages' edits.
#include <gtest/gtest.h>

#include "tokenforge/pages/id_text.h"

namespace kv::tokenforge {
namespace {

struct FilterCase {
  const char* typed;
  bool isPath;
  bool valid;          // IsValidIdText of the typed text
  const char* shown;   // the text after FilterIdEdit
};

TEST(IdText, ChecksAndFiltersIdsAndPaths) {
  const FilterCase cases[] = {
      {"3F00", false, false, ""},         // reserved: the field empties
      {"3f01", false, false, ""},
      {"0000", false, false, ""},
      {"00001", false, false, ""},        // the first four characters decide
      {"3F0G", false, false, "3F0"},      // the refused character goes
      {"3F0", false, true, "3F0"},        // shorter than four: no reserved check
      {"0001", false, true, "0001"},
      {"abCD", false, true, "abCD"},
      {"", false, true, ""},
      {"\\0001", false, false, "0001"},   // an ID has no backslash
      {"\\0001\\", true, true, "\\0001\\"},
      {"\\00/1", true, false, "\\001"},
      {"\\3F00", true, true, "\\3F00"},   // paths may name any folder
      {"\\12 34", true, false, "\\1234"},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(IsValidIdText(c.typed, c.isPath), c.valid);
    std::string text = c.typed;
    const bool changed = FilterIdEdit(text, c.isPath);
    EXPECT_EQ(changed, text != c.typed);
    EXPECT_EQ(text, c.shown);
    EXPECT_EQ(changed, !c.valid);
  }
}

}  // namespace
}  // namespace kv::tokenforge
