// kv_write_desktop_entry: run while installing the kit. Writes a window program's desktop
// entry with the installed program's path as its Exec program; every other line stays.
//
//   kv_write_desktop_entry <entry.desktop> <installed entry> <installed program>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>

#include "platform/atomic_file.h"
#include "platform/desktop_entry.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: kv_write_desktop_entry <entry.desktop> <installed entry> <installed program>\n";
    return 2;
  }
  const std::filesystem::path source = argv[1];
  const std::filesystem::path target = argv[2];
  std::ifstream in(source, std::ios::binary);
  std::ostringstream text;
  if (!(text << in.rdbuf())) {
    std::cerr << "kv_write_desktop_entry: cannot read " << source.string() << "\n";
    return 1;
  }
  const std::optional<std::string> entry = kv::platform::WithExecProgram(text.str(), argv[3]);
  if (!entry) {
    std::cerr << "kv_write_desktop_entry: " << source.string() << " has no Exec program\n";
    return 1;
  }
  std::error_code error;
  std::filesystem::create_directories(target.parent_path(), error);
  const kv::platform::AtomicWriteResult written = kv::platform::WriteFileAtomically(target, *entry, 0644);
  if (!written) {
    std::cerr << "kv_write_desktop_entry: " << written.Message(target) << "\n";
    return 1;
  }
  // Readable by everyone whatever the umask, as every other installed file.
  using std::filesystem::perms;
  std::filesystem::permissions(target, perms::owner_read | perms::owner_write | perms::group_read | perms::others_read,
                               error);
  if (error) {
    std::cerr << "kv_write_desktop_entry: cannot set the mode of " << target.string() << ": " << error.message() << "\n";
    return 1;
  }
  return 0;
}
