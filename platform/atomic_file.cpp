// Write to a temporary file beside the target, fsync, rename over the target.
#include "platform/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/unique_fd.h"

namespace kv::platform {

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view content) {
  std::string pattern = path.string() + ".XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  UniqueFd fd(::mkstemp(name.data()));
  if (!fd) return false;
  const std::filesystem::path temp(name.data());

  bool ok = ::fchmod(fd.Get(), 0600) == 0;
  for (size_t done = 0; ok && done < content.size();) {
    const ssize_t put = ::write(fd.Get(), content.data() + done, content.size() - done);
    if (put < 0 && errno == EINTR) continue;
    ok = put > 0;
    if (ok) done += static_cast<size_t>(put);
  }
  ok = ok && ::fsync(fd.Get()) == 0;
  fd.Reset();
  ok = ok && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) ::unlink(temp.c_str());
  return ok;
}

}  // namespace kv::platform
