// Board and BIOS lines from the firmware's DMI tables as sysfs shows them.
#include <vector>

#include "sysprobe/root_files.h"
#include "sysprobe/system_sections.h"

namespace kv::sysprobe {
namespace {

struct Property {
  const char* name;  // the name the report shows
  const char* file;  // its file in the DMI folder
};

// One object's lines: "\t\t" before every property but the first of the list, the
// name, ":\t", the value. A property whose file cannot be read (serial numbers need
// root) is left out; `trimmed` drops trailing white space and then empty values.
std::string ObjectLines(const std::filesystem::path& dmi, const std::vector<Property>& properties, bool trimmed) {
  std::string text;
  for (std::size_t i = 0; i < properties.size(); ++i) {
    const auto raw = ReadSmallFile(dmi / properties[i].file);
    if (!raw) continue;
    const std::string value = trimmed ? TrimRight(*raw) : WithoutLineEnd(*raw);
    if (trimmed && value.empty()) continue;
    if (i != 0) text += "\t\t";
    text += std::string(properties[i].name) + ":\t" + value + "\r\n";
  }
  return text;
}

// An object "comes back" when any of its files exists.
bool ObjectExists(const std::filesystem::path& dmi, const std::vector<Property>& properties) {
  std::error_code error;
  for (const auto& property : properties)
    if (std::filesystem::exists(dmi / property.file, error)) return true;
  return false;
}

}  // namespace

bool GetBoardBiosReport(std::string& out, const std::filesystem::path& root) {
  out.clear();
  const std::filesystem::path dmi = root / "sys/class/dmi/id";
  std::error_code error;
  if (!std::filesystem::is_directory(dmi, error)) return false;

  const std::vector<Property> board = {
      {"Version", "board_version"}, {"Manufacturer", "board_vendor"},
      {"Product", "board_name"},    {"SerialNumber", "board_serial"}};
  if (ObjectExists(dmi, board)) out += "主板信息:\t" + ObjectLines(dmi, board, false);

  const std::vector<Property> bios = {
      {"Version", "bios_version"}, {"Manufacturer", "bios_vendor"}, {"SerialNumber", "product_serial"}};
  if (ObjectExists(dmi, bios)) out += "BIOS信息:\t" + ObjectLines(dmi, bios, true);
  return true;
}

}  // namespace kv::sysprobe
