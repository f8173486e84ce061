// Creates the main window's pages, in page-bar order.
#include "page_set.h"

#include "page_init.h"
#include "tokenforge/pages/page_down_file.h"
#include "tokenforge/pages/page_pin.h"
#include "tokenforge/pages/page_reset.h"
#include "tokenforge/pages/page_rsa_key.h"
#include "tokenforge/pages/page_run.h"

namespace kv::tokenforge {

// Each page is parented to frame, so Qt deletes them with it. Array index i is the page at bar
// position i, starting with CPageInit at 0.
std::array<QWidget*, kPageCount> CreateTokenforgePages(QWidget* frame) {
  return {
      new CPageInit(frame),   new CPageDownFile(frame), new CPageRun(frame),
      new CPagePin(frame),    new CPageRsaKey(frame),   new CPageReset(frame),
  };
}

}  // namespace kv::tokenforge
