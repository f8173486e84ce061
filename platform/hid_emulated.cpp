// The emulated-token backend: Unix seqpacket sockets in the runtime folder.
#include "platform/hid_emulated.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "fd_wait.h"

namespace kv::platform {
namespace {

constexpr uint8_t kHelloMagic[8] = {'K', 'V', 'H', 'I', 'D', '1', 0, 0};
constexpr std::string_view kSocketPrefix = "kvtoken-";
constexpr std::string_view kSocketSuffix = ".sock";

// 16-bit fields in the hello are stored low byte first.
void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
uint16_t GetLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Takes over every descriptor that a received message carried.
std::vector<UniqueFd> TakeDescriptors(msghdr& header) {
  std::vector<UniqueFd> taken;
  for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
    if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SCM_RIGHTS) continue;
    // One SCM_RIGHTS message carries an array of ints. Each int is taken while it fits wholly
    // within cmsg_len: with one descriptor, CMSG_LEN(4) fits and CMSG_LEN(8) does not. memcpy
    // avoids reading CMSG_DATA as an aligned int.
    for (size_t at = 0; CMSG_LEN(at + sizeof(int)) <= c->cmsg_len; at += sizeof(int)) {
      int fd;
      std::memcpy(&fd, CMSG_DATA(c) + at, sizeof fd);
      taken.emplace_back(fd);
    }
  }
  return taken;
}

}  // namespace

// The lock is an anonymous memory file that is not inherited across exec.
EmulatedTokenLock::EmulatedTokenLock() : file_(::memfd_create("kvtoken-lock", MFD_CLOEXEC)) {
  if (!file_) throw std::system_error(errno, std::generic_category(), "cannot make a token lock");
  // Each connection's own open goes through /proc: find out now, not at the first client.
  if (!HandOut()) throw std::system_error(errno, std::generic_category(), "cannot open a token lock again");
}

UniqueFd EmulatedTokenLock::HandOut() const {
  // Opening the /proc/self/fd entry makes a new read-only open file description, not a dup of
  // `file_`. On failure the UniqueFd returned is invalid.
  const std::string self = "/proc/self/fd/" + std::to_string(file_.Get());
  return UniqueFd(::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
}

// The hello goes out as one datagram with `lock` as its only descriptor. It is true only when the
// whole hello is accepted at once; a full socket fails rather than waits.
bool SendEmulatedHello(int connection, const EmulatedHello& hello, int lock) {
  iovec part{const_cast<uint8_t*>(hello.data()), hello.size()};
  // The buffer is zeroed and aligned for cmsghdr, so CMSG_FIRSTHDR finds a usable header in it.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof lock)] = {};
  msghdr header{};
  header.msg_iov = &part;
  header.msg_iovlen = 1;
  header.msg_control = control;
  header.msg_controllen = sizeof control;
  cmsghdr* c = CMSG_FIRSTHDR(&header);
  c->cmsg_level = SOL_SOCKET;
  c->cmsg_type = SCM_RIGHTS;
  c->cmsg_len = CMSG_LEN(sizeof lock);
  std::memcpy(CMSG_DATA(c), &lock, sizeof lock);
  return ::sendmsg(connection, &header, MSG_DONTWAIT | MSG_NOSIGNAL) == static_cast<ssize_t>(hello.size());
}

// Bytes 8 to 17 hold the vendor, product, and input, output and feature report lengths, two bytes
// each. The first eight hold the fixed prefix, and anything past byte 17 stays zero.
EmulatedHello EncodeEmulatedHello(const HidAttributes& attributes, const HidCaps& caps) {
  EmulatedHello m{};
  std::memcpy(m.data(), kHelloMagic, sizeof kHelloMagic);
  PutLe16(&m[8], attributes.vendorId);
  PutLe16(&m[10], attributes.productId);
  PutLe16(&m[12], caps.inputReportLength);
  PutLe16(&m[14], caps.outputReportLength);
  PutLe16(&m[16], caps.featureReportLength);
  return m;
}

std::optional<std::pair<HidAttributes, HidCaps>> DecodeEmulatedHello(std::span<const uint8_t> m) {
  // Only a message of exactly kEmulatedHelloSize bytes is decoded. Open reads into a buffer one
  // byte longer, so an oversized hello shows up here as a wrong size.
  if (m.size() != kEmulatedHelloSize || std::memcmp(m.data(), kHelloMagic, sizeof kHelloMagic) != 0)
    return std::nullopt;
  return std::pair{HidAttributes{GetLe16(&m[8]), GetLe16(&m[10])},
                   HidCaps{GetLe16(&m[12]), GetLe16(&m[14]), GetLe16(&m[16])}};
}

// For example, index 3 gives "kvtoken-3.sock".
std::string EmulatedTokenSocketName(unsigned index) {
  return std::string(kSocketPrefix) + std::to_string(index) + std::string(kSocketSuffix);
}

std::optional<unsigned> EmulatedTokenIndex(const std::string& name) {
  // The `<=` test requires at least one digit between prefix and suffix.
  if (name.size() <= kSocketPrefix.size() + kSocketSuffix.size()) return std::nullopt;
  if (name.compare(0, kSocketPrefix.size(), kSocketPrefix) != 0) return std::nullopt;
  if (name.compare(name.size() - kSocketSuffix.size(), kSocketSuffix.size(), kSocketSuffix) != 0)
    return std::nullopt;
  const std::string digits =
      name.substr(kSocketPrefix.size(), name.size() - kSocketPrefix.size() - kSocketSuffix.size());
  // Only one to six digits with no leading zero are accepted, so each index has a single name.
  // "kvtoken-0.sock" gives 0, while "kvtoken-03.sock" and "kvtoken-.sock" are refused.
  if (digits.size() > 6 || !std::all_of(digits.begin(), digits.end(), ::isdigit)) return std::nullopt;
  if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
  return static_cast<unsigned>(std::stoul(digits));
}

SocketAddress::SocketAddress(const std::filesystem::path& path) {
  address_.sun_family = AF_UNIX;
  std::string name = path.string();
  // The name must fit in sun_path with its terminating NUL, hence `>=`. A longer path is reached
  // through an O_PATH descriptor of its folder, named under /proc/self/fd. `folder_` keeps that
  // descriptor open while the address is in use.
  if (name.size() >= sizeof address_.sun_path) {
    folder_.Reset(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder_) {
      error_ = errno;
      return;
    }
    name = "/proc/self/fd/" + std::to_string(folder_.Get()) + "/" + path.filename().string();
  }
  if (name.size() >= sizeof address_.sun_path) {
    error_ = ENAMETOOLONG;
    return;
  }
  std::memcpy(address_.sun_path, name.c_str(), name.size() + 1);
}

bool PeerIsTrusted(int fd) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || length != sizeof peer) return false;
  // The peer is accepted only when it runs under this process's real uid or as root.
  return peer.uid == ::getuid() || peer.uid == 0;
}

EmulatedTokenDevice::EmulatedTokenDevice(UniqueFd socket, UniqueFd lock, HidAttributes attributes, HidCaps caps)
    : socket_(std::move(socket)), lock_(std::move(lock)), attributes_(attributes), caps_(caps) {}

bool EmulatedTokenDevice::FlushQueue() { return detail::DrainFd(socket_.Get()); }

HidIo EmulatedTokenDevice::WriteReport(const HidReport& report, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // On a seqpacket socket one send is one report, so any short count is a failure.
    const ssize_t put = ::send(socket_.Get(), report.data(), report.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (put == static_cast<ssize_t>(report.size())) return HidIo::Ok;
    if (put >= 0 || (errno != EAGAIN && errno != EINTR)) return HidIo::Failed;
    // The deadline is fixed on entry, so every retry after EAGAIN or EINTR shares the same
    // `limit`.
    if (HidIo ready = detail::WaitForFd(socket_.Get(), POLLOUT, deadline); ready != HidIo::Ok)
      return ready;
  }
}

HidIo EmulatedTokenDevice::ReadReport(HidReport& report, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (HidIo ready = detail::WaitForFd(socket_.Get(), POLLIN, deadline); ready != HidIo::Ok)
      return ready;
    // The buffer is one byte longer than a report, so a longer datagram reads as the wrong size
    // instead of being cut down to fit. A read of 0 bytes, from a closed peer, fails too.
    uint8_t message[kHidReportSize + 1];
    const ssize_t got = ::recv(socket_.Get(), message, sizeof message, MSG_DONTWAIT);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (got != static_cast<ssize_t>(kHidReportSize)) return HidIo::Failed;
    std::memcpy(report.data(), message, kHidReportSize);
    return HidIo::Ok;
  }
}

EmulatedTokenBackend::EmulatedTokenBackend(std::filesystem::path runtimeDir)
    : runtimeDir_(std::move(runtimeDir)) {}

std::optional<std::vector<std::string>> EmulatedTokenBackend::ListInterfaces() {
  std::error_code ec;
  // A missing runtime folder means no tokens, not a failure. An error while listing the folder
  // gives nullopt.
  if (!std::filesystem::is_directory(runtimeDir_, ec)) return std::vector<std::string>{};
  std::vector<std::pair<unsigned, std::string>> sockets;
  for (std::filesystem::directory_iterator it(runtimeDir_, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (auto index = EmulatedTokenIndex(it->path().filename().string()))
      sockets.emplace_back(*index, it->path().string());
  }
  if (ec) return std::nullopt;
  // Sockets are sorted by number, so "kvtoken-10.sock" comes after "kvtoken-2.sock".
  std::sort(sockets.begin(), sockets.end());
  std::vector<std::string> paths;
  for (auto& s : sockets) paths.push_back(std::move(s.second));
  return paths;
}

bool EmulatedTokenBackend::Claims(const std::string& path) const {
  // A path is claimed by its file name alone, in any folder.
  return EmulatedTokenIndex(std::filesystem::path(path).filename().string()).has_value();
}

HidOpenResult EmulatedTokenBackend::Open(const std::string& path) {
  HidOpenResult result;
  if (!Claims(path)) {
    result.error = HidOpenError::NotFound;
    return result;
  }
  UniqueFd fd(::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0));
  if (!fd) {
    result.error = HidOpenError::Other;
    return result;
  }
  const SocketAddress address(path);
  if (!address || ::connect(fd.Get(), address.Get(), address.Size()) != 0) {
    // An address that could not be built reports its own stored error. Otherwise the error comes
    // from connect.
    switch (address ? errno : address.Error()) {
      case EACCES:
      case EPERM: result.error = HidOpenError::AccessDenied; break;
      case ENOENT:
      case ECONNREFUSED: result.error = HidOpenError::NotFound; break;  // no daemon behind it
      default: result.error = HidOpenError::Other; break;
    }
    return result;
  }
  if (!PeerIsTrusted(fd.Get())) {  // a socket planted by another user is no token of ours
    result.error = HidOpenError::AccessDenied;
    return result;
  }

  // The hello and the descriptors that came with it; room for a second descriptor, so that
  // a hello with more than one is seen as such.
  const auto deadline = std::chrono::steady_clock::now() + HidWaitLimit();
  uint8_t hello[kEmulatedHelloSize + 1];
  // The control buffer has room for two descriptors, so a hello carrying extra descriptors is
  // counted instead of cut.
  alignas(cmsghdr) char control[CMSG_SPACE(2 * sizeof(int))];
  msghdr header{};
  ssize_t got = -1;
  HidIo waited = HidIo::Failed;
  while ((waited = detail::WaitForFd(fd.Get(), POLLIN, deadline)) == HidIo::Ok) {
    iovec part{hello, sizeof hello};
    // The header is rebuilt on each round, because recvmsg rewrites msg_controllen and msg_flags.
    header = msghdr{};
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    got = ::recvmsg(fd.Get(), &header, MSG_DONTWAIT | MSG_CMSG_CLOEXEC);
    if (got >= 0 || (errno != EAGAIN && errno != EINTR)) break;
  }
  // Other wait failures fall through with `got` at -1, which ends as HidOpenError::Other.
  if (waited == HidIo::TimedOut) {
    result.error = HidOpenError::TimedOut;
    return result;
  }
  // Received descriptors are taken before the checks, so each one is closed on a refusal. A read
  // of 0 bytes is refused.
  std::vector<UniqueFd> descriptors = got > 0 ? TakeDescriptors(header) : std::vector<UniqueFd>{};
  auto decoded = got > 0 ? DecodeEmulatedHello(std::span(hello, static_cast<size_t>(got))) : std::nullopt;
  // MSG_CTRUNC means descriptors were dropped for lack of room.
  if (!decoded || descriptors.size() != 1 || (header.msg_flags & MSG_CTRUNC) != 0) {
    result.error = HidOpenError::Other;
    return result;
  }
  // The device keeps the lock descriptor for as long as it lives.
  result.device = std::make_unique<EmulatedTokenDevice>(std::move(fd), std::move(descriptors[0]), decoded->first,
                                                        decoded->second);
  return result;
}

}  // namespace kv::platform
