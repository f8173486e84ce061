// File-dialog filters: every filter the kit's dialogs use, in Qt's form, with "*.*" (every
// file) offering names without a dot too.
#include <gtest/gtest.h>

#include "ui/file_filter.h"

namespace kv::ui {
namespace {

TEST(FileFilter, TheKitsFiltersInQtsForm) {
  struct Case {
    const char* filter;
    const char* qt;
  };
  const Case cases[] = {
      {"All Files (*.*)|*.*||", "All Files (*)"},
      {"KV520 Vfs files (*.kvfs)|*.kvfs|All Files (*.*)|*.*||", "KV520 Vfs files (*.kvfs);;All Files (*)"},
      {"RSA public key files (*.pub)|*.pub|All Files (*.*)|*.*||", "RSA public key files (*.pub);;All Files (*)"},
      {"All Files (*.*)|*.*|Bin files (*.bin)|*.bin||", "All Files (*);;Bin files (*.bin)"},
      // The description shows the patterns that apply, not the ones it was written with.
      {"Virtual Files (*.Kvfs)|*.kvfs|All Files (*.*)|*.*||", "Virtual Files (*.kvfs);;All Files (*)"},
      // Descriptions without patterns get them; "|" ends the list as well as "||".
      {"文本文件(*.txt)|*.txt|所有文件|*.*|", "文本文件 (*.txt);;所有文件 (*)"},
      {"KV520虚拟文件系统文件 (*.kvfs)|*.kvfs|所有文件 (*.*)|*.*||", "KV520虚拟文件系统文件 (*.kvfs);;所有文件 (*)"},
      // Several patterns; parentheses that hold no pattern stay part of the description.
      {"Images (*.bin;*.hex)|*.bin;*.hex;*.*||", "Images (*.bin *.hex *)"},
      {"Data (raw)|*.dat||", "Data (raw) (*.dat)"},
      // Everything after the empty description is ignored; a description without
      // patterns offers nothing.
      {"A|*.a||B|*.b||", "A (*.a)"},
      {"A|;|B|*.b", "B (*.b)"},
      {"", ""},
      {"|*.x||", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(QtFileFilter(c.filter), c.qt) << c.filter;
}

}  // namespace
}  // namespace kv::ui
