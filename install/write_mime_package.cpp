// kv_write_mime_package: run while building the kit. Writes the shared-MIME-info package of
// the .kvfs image type that the kit installs (share/mime/packages/), the very text that
// Cardshelf registers in a user's home at every start, so the type has one definition.
//
//   kv_write_mime_package <package.xml>
#include <iostream>

#include "cardshelf/file_type_registration.h"
#include "platform/atomic_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: kv_write_mime_package <package.xml>\n";
    return 2;
  }
  const std::filesystem::path target = argv[1];
  const kv::platform::AtomicWriteResult written =
      kv::platform::WriteFileAtomically(target, kv::cardshelf::MimePackageText(), 0644);
  if (!written) {
    std::cerr << "kv_write_mime_package: " << written.Message(target) << "\n";
    return 1;
  }
  return 0;
}
