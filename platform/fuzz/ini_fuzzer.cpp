// libFuzzer target: arbitrary bytes as a profile (INI) file, and one change named by the
// input. Parsing keeps every byte; every section and key listed can be read; a change
// that is accepted reads back, survives a new parse of the text and leaves the other
// sections alone; one that is refused changes nothing.
//
// Input: section, key and value lengths (a byte each), the three texts, then the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ini_file.h"
#include "platform/testing/fuzz_check.h"

namespace {

using kv::platform::IniFile;
using kv::platform::testing::FuzzInput;

std::string_view Text(FuzzInput& input, size_t limit) {
  const auto [bytes, size] = input.Take(input.Byte() % limit);
  return {reinterpret_cast<const char*>(bytes), size};
}

std::string_view Trim(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Every listed section and key reads back.
void CheckListing(const IniFile& ini) {
  for (const std::string& section : ini.Sections()) {
    KV_FUZZ_CHECK(ini.HasSection(section));
    for (const std::string& key : ini.Keys(section)) {
      const std::optional<std::string> value = ini.Value(section, key);
      KV_FUZZ_CHECK(value.has_value());
      KV_FUZZ_CHECK(ini.GetString(section, key, "").size() <= value->size());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const std::string section(Text(input, 24));
  const std::string key(Text(input, 24));
  const std::string value(Text(input, 48));
  const auto [fileBytes, fileSize] = input.Rest();
  const std::string_view text(reinterpret_cast<const char*>(fileBytes), fileSize);

  IniFile ini(text);
  KV_FUZZ_CHECK(ini.Text() == text);
  CheckListing(ini);
  for (const IniFile::Line& line : ini.Lines()) KV_FUZZ_CHECK(line.number >= 1);
  (void)ini.GetInt(section, key, 7);

  const std::vector<std::string> sectionsBefore = ini.Sections();
  IniFile changed = ini;
  if (changed.SetString(section, key, value)) {
    KV_FUZZ_CHECK(changed.Value(section, key) == std::string(Trim(value)));
    const IniFile reparsed(changed.Text());
    KV_FUZZ_CHECK(reparsed.Value(section, key) == std::string(Trim(value)));
    for (const std::string& other : sectionsBefore) {
      if (IniFile::SameName(other, section)) continue;
      KV_FUZZ_CHECK(reparsed.Keys(other) == ini.Keys(other));
      for (const std::string& k : ini.Keys(other)) KV_FUZZ_CHECK(reparsed.Value(other, k) == ini.Value(other, k));
    }
    CheckListing(reparsed);
  } else {
    KV_FUZZ_CHECK(changed.Text() == text);
  }

  IniFile removed = ini;
  if (removed.DeleteKey(section, key)) KV_FUZZ_CHECK(!IniFile(removed.Text()).Value(section, key).has_value());
  else KV_FUZZ_CHECK(removed.Text() == text);
  if (removed.DeleteSection(section)) {
    const IniFile reparsed(removed.Text());
    KV_FUZZ_CHECK(!reparsed.Value(section, key).has_value());
    CheckListing(reparsed);
  }
  return 0;
}
