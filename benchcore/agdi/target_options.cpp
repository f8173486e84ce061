// The target option text ("-S1 -B115200 -O1792"), the host's setup pages (DllUv3Cap) and
// the device-family query (EnumUv351).
#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "frame.h"

namespace benchcore {
namespace {

// A decimal number right after the option letter (leading blanks allowed), when one can
// be read; the value is kept within 32 bits.
bool ReadOptionNumber(const char* text, int32_t& value) {
  while (*text == ' ' || *text == '\t') ++text;
  char* end = nullptr;
  const long long number = std::strtoll(text, &end, 10);
  if (end == text) return false;
  value = static_cast<int32_t>(number);
  return true;
}

}  // namespace

void ParseTargetOptions(const char* options) {
  TargetOptions& o = Driver().theTargetOptions;
  o = TargetOptions{};
  if (options == nullptr) return;
  for (const char* p = options; *p != '\0'; ++p) {
    if (*p != '-') continue;
    const char letter = p[1];
    int32_t* target = letter == 'S' ? &o.S : letter == 'B' ? &o.B : letter == 'O' ? &o.O : nullptr;
    if (target == nullptr || letter == '\0') continue;
    ReadOptionNumber(p + 2, *target);
  }
}

void FormatTargetOptions(char* buffer) {
  const TargetOptions& o = Driver().theTargetOptions;
  std::snprintf(buffer, AG_OPTION_TEXT_SIZE, "-S%d -B%d -O%d", o.S, o.B, o.O);
}

}  // namespace benchcore

using namespace benchcore;

AG_EXPORT uint32_t DllUv3Cap(uint32_t code, AgSetupRecord* record) {
  char* options = record != nullptr ? record->options : nullptr;
  switch (code) {
    case 1:
    case 110: {
      if (options != nullptr) options[AG_OPTION_TEXT_SIZE - 1] = '\0';  // as EnumUv351 ends it
      ParseTargetOptions(options);
      if (!DriverUi().SetupDialog(code == 1 ? AG_SETUP_TARGET : AG_SETUP_FLASH, true)) return 0;
      if (options != nullptr) FormatTargetOptions(options);
      if (code == 110 && (Driver().theTargetOptions.O & (AG_OPT_ERASE | AG_OPT_PROGRAM | AG_OPT_VERIFY)) == 0) {
        DriverUi().MessageBox("Nothing to do. All Download Functions are now disabled.", "Flash Download Warning",
                              AG_BOX_OK | AG_BOX_ICON_WARNING);
      }
      return 1;
    }
    case 2:
      return 8051;
    case 100:
      return 1;
    default:
      return 0;
  }
}

AG_EXPORT uint32_t EnumUv351(AgOptionRecord* record, uint32_t code) {
  if (code != 2) return 0;
  Driver().theHostOptionBuffer = record;
  if (record != nullptr) {
    record->options[AG_OPTION_TEXT_SIZE - 1] = '\0';  // the text is read within the record
    ParseTargetOptions(record->options);
  }
  return 8051;
}
