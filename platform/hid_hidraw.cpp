// The hidraw backend: enumeration over sysfs, reports over /dev/hidrawN.
#include "platform/hid_hidraw.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <sstream>
#include <system_error>
#include <unistd.h>

#include "fd_wait.h"

namespace kv::platform {
namespace {

// The number N of a name "hidrawN", or nothing.
std::optional<unsigned long> HidrawNumber(const std::string& name) {
  constexpr std::string_view prefix = "hidraw";
  // Both the bare name "hidraw" and any other prefix give nothing, so only a name like "hidraw7"
  // goes on to the digit check.
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return {};
  const std::string digits = name.substr(prefix.size());
  // At most nine digits, so stoul cannot overflow even a 32-bit unsigned long; a sign or letter
  // gives nothing, as in "hidraw1a".
  if (digits.size() > 9 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return {};
  return std::stoul(digits);
}

// Nothing only when the file cannot be opened or reading breaks; an empty file gives an empty
// string.
std::optional<std::string> ReadWholeFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return text.str();
}

// Maps the errno of a failed open to the caller's error kinds; any code not listed is Other.
HidOpenError OpenErrorFromErrno(int error) {
  switch (error) {
    case EACCES:
    case EPERM: return HidOpenError::AccessDenied;
    case EBUSY: return HidOpenError::SharingViolation;
    case ENOENT:
    case ENODEV:
    case ENXIO: return HidOpenError::NotFound;
    default: return HidOpenError::Other;
  }
}

}  // namespace

HidrawDevice::HidrawDevice(UniqueFd fd, std::optional<HidAttributes> attributes,
                           std::optional<HidReportLayout> layout)
    : fd_(std::move(fd)), attributes_(attributes), layout_(layout) {}

std::optional<HidCaps> HidrawDevice::GetCaps() {
  if (!layout_) return std::nullopt;
  return layout_->caps;
}

bool HidrawDevice::FlushQueue() { return detail::DrainFd(fd_.Get()); }

HidIo HidrawDevice::WriteReport(const HidReport& report, std::chrono::milliseconds limit) {
  // One deadline for all tries, so retries after EINTR or EAGAIN never stretch the wait past
  // `limit`.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (HidIo ready = detail::WaitForFd(fd_.Get(), POLLOUT, deadline); ready != HidIo::Ok)
      return ready;
    const ssize_t put = ::write(fd_.Get(), report.data(), report.size());
    // A partial write counts as failure: the report must go out whole.
    if (put == static_cast<ssize_t>(report.size())) return HidIo::Ok;
    if (put < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return HidIo::Failed;
  }
}

HidIo HidrawDevice::ReadReport(HidReport& report, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  const bool numbered = layout_ && layout_->numberedReports;
  // Without numbered reports, byte 0 stays 0 as the report number and the data lands from byte 1.
  // Callers then see the same layout as with numbered reports, where hidraw itself puts the number
  // in byte 0.
  uint8_t* target = numbered ? report.data() : report.data() + 1;
  const size_t room = numbered ? report.size() : report.size() - 1;
  for (;;) {
    if (HidIo ready = detail::WaitForFd(fd_.Get(), POLLIN, deadline); ready != HidIo::Ok)
      return ready;
    // Cleared before each try, so the bytes a shorter report leaves untouched, and any left by an
    // earlier try, read as zero.
    report.fill(0);
    const ssize_t got = ::read(fd_.Get(), target, room);
    if (got > 0) return HidIo::Ok;  // a shorter report reads as zero-padded
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    return HidIo::Failed;
  }
}

HidrawBackend::HidrawBackend(std::filesystem::path sysfsRoot, std::filesystem::path devRoot)
    : sysfsRoot_(std::move(sysfsRoot)), devRoot_(std::move(devRoot)) {}

std::optional<std::vector<std::string>> HidrawBackend::ListInterfaces() {
  const auto classDir = sysfsRoot_ / "class/hidraw";
  std::error_code ec;
  // No hidraw class folder means no devices and gives an empty list, unlike a listing that fails
  // midway, which gives nothing.
  if (!std::filesystem::exists(classDir, ec)) return std::vector<std::string>{};
  std::vector<std::pair<unsigned long, std::string>> nodes;
  for (std::filesystem::directory_iterator it(classDir, ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (auto n = HidrawNumber(name)) nodes.emplace_back(*n, (devRoot_ / name).string());
  }
  if (ec) return std::nullopt;
  // Sorted by number, so hidraw10 follows hidraw2 rather than preceding it as text order would.
  std::sort(nodes.begin(), nodes.end());
  std::vector<std::string> paths;
  for (auto& node : nodes) paths.push_back(std::move(node.second));
  return paths;
}

bool HidrawBackend::Claims(const std::string& path) const {
  const std::filesystem::path p(path);
  // A lexical check: only paths directly in devRoot_ with a hidrawN name belong to this backend,
  // and Open refuses all others as NotFound.
  return p.parent_path() == devRoot_ && HidrawNumber(p.filename().string()).has_value();
}

HidOpenResult HidrawBackend::Open(const std::string& path) {
  HidOpenResult result;
  if (!Claims(path)) {
    result.error = HidOpenError::NotFound;
    return result;
  }
  // Non-blocking, so reads and writes wait only through WaitForFd with their deadline.
  UniqueFd fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
  if (!fd) {
    result.error = OpenErrorFromErrno(errno);
    return result;
  }
  const auto node = sysfsRoot_ / "class/hidraw" / std::filesystem::path(path).filename() / "device";
  std::optional<HidAttributes> attributes;
  // Unreadable or unparsable sysfs files leave the attributes or the layout empty; the device
  // still opens.
  if (auto uevent = ReadWholeFile(node / "uevent")) attributes = ParseHidUevent(*uevent);
  std::optional<HidReportLayout> layout;
  if (auto descriptor = ReadWholeFile(node / "report_descriptor")) {
    layout = ParseReportDescriptor(std::span(reinterpret_cast<const uint8_t*>(descriptor->data()),
                                             descriptor->size()));
  }
  result.device = std::make_unique<HidrawDevice>(std::move(fd), attributes, layout);
  return result;
}

}  // namespace kv::platform
