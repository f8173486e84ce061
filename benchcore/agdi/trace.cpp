// The host's instruction-trace window. The driver records no trace from execution: it
// answers a fixed sample.
#include "frame.h"

namespace benchcore {

// The array is zeroed before the sample is copied in, so any index past the sample reads 0. The
// count is set here, so the sample is built only once, on the first count request.
void FillTraceSample() {
  static constexpr uint32_t kSample[] = {0, 0x47, 0x49, 0x4B, 0x4C, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50};
  DriverState& d = Driver();
  d.theTrace.fill(0);
  std::copy(std::begin(kSample), std::end(kSample), d.theTrace.begin());
  d.theTraceCount = 10;
}

}  // namespace benchcore

using namespace benchcore;

AG_EXPORT uint32_t AG_HistFunc(uint32_t code, int32_t index, int32_t direction) {
  DriverState& d = Driver();
  if (d.theShutdown) return 0;
  switch (code) {
    // Code 3 answers the count, filling in the sample on first use. It answers 0 while a run is
    // going.
    case 3:
      if (d.theRunning) return 0;
      if (d.theTraceCount == 0) FillTraceSample();
      return d.theTraceCount;
    case 1:
      // Code 1 answers an entry with its high byte set to 0xFF. For example, index 1 gives
      // 0xFF000047. An index outside 0 to 255 gives 0.
      return index >= 0 && index <= 255 ? d.theTrace[static_cast<size_t>(index)] + 0xFF000000u : 0;
    case 0:
      if (d.theTraceCount == 0) return 0;
      // Code 0 moves through the entries. A nonzero direction answers index+1 while index is below
      // the count: with count 10, index 9 gives 10 and index 10 gives 0. A zero direction answers
      // index-1, and 0 from index 0.
      if (direction != 0) return index >= 0 && static_cast<uint32_t>(index) < d.theTraceCount ? index + 1 : 0;
      return index > 0 ? static_cast<uint32_t>(index - 1) : 0;
    default:
      return 0;
  }
}
