// The flash download steps the host triggers with AG_Init items 19 and 20. The download
// itself (the program into the virtual card and the image into a real token) is not part
// of this build yet: item 19 prepares, item 20 says so and ends.
#include "frame.h"

namespace benchcore {

int FlashInit() {
  Driver().theFlashMode = true;
  return 0;
}

int FlashEraseIfEnabled() { return 0; }

int FlashProgram() {
  OutputError("flash download is not available in this build");
  ProgressEnd();
  FlashDone();
  return 0;
}

void FlashDone() { Driver().theFlashMode = false; }

}  // namespace benchcore
