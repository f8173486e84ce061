// HID backend for emulated tokens: each token served by kvtokend is a Unix SOCK_SEQPACKET
// socket "kvtoken-<n>.sock" in the runtime folder, one message per 65-byte report.
//
// On every new connection the token first sends a hello message (kEmulatedHelloSize
// bytes): the magic "KVHID1\0\0", then vendor ID, product ID, input, output and feature
// report lengths, each 16-bit little-endian; with it, as ancillary data (SCM_RIGHTS), one
// descriptor: the connection's own open of the token's lock (EmulatedTokenLock). Reports
// follow in both directions. Every connection receives every input report of its token, as
// every open handle of a HID device does. Both ends talk only to a peer process of the
// same user (or of root).
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <span>
#include <sys/socket.h>
#include <sys/un.h>

#include "platform/hid.h"
#include "platform/unique_fd.h"

namespace kv::platform {

inline constexpr std::size_t kEmulatedHelloSize = 18;
using EmulatedHello = std::array<uint8_t, kEmulatedHelloSize>;

EmulatedHello EncodeEmulatedHello(const HidAttributes& attributes, const HidCaps& caps);
std::optional<std::pair<HidAttributes, HidCaps>> DecodeEmulatedHello(std::span<const uint8_t> m);

// The lock of one emulated token, which serialises the exchanges of all its connections:
// an anonymous file (memfd) that no file name reaches, so nothing done to a folder or a
// name can split or replace it. Each connection gets a descriptor of an open of its own
// (HandOut): a flock on one excludes the flocks on all the others, as on one file, and
// ends with its holder. A new server makes new locks, as it makes new sockets.
class EmulatedTokenLock {
 public:
  // Throws std::system_error when the file cannot be made.
  EmulatedTokenLock();
  // A new open of the lock, read-only; invalid, with errno set, when it cannot be made.
  UniqueFd HandOut() const;

 private:
  UniqueFd file_;
};

// Sends the hello on the connected socket `connection` with `lock` (a descriptor from
// EmulatedTokenLock::HandOut) as its ancillary data, without waiting. False when it
// cannot be sent whole.
bool SendEmulatedHello(int connection, const EmulatedHello& hello, int lock);

// "kvtoken-<index>.sock".
std::string EmulatedTokenSocketName(unsigned index);
// The index of a socket file name of that form, or nothing.
std::optional<unsigned> EmulatedTokenIndex(const std::string& fileName);

// The address of the Unix socket at `path`, for bind() or connect(). A path longer than an
// address holds (about 100 bytes) is named through a descriptor of its folder,
// "/proc/self/fd/<n>/<name>", which the object keeps open. Where no address can name it,
// the object is false and Error() says why.
class SocketAddress {
 public:
  explicit SocketAddress(const std::filesystem::path& path);
  explicit operator bool() const { return error_ == 0; }
  int Error() const { return error_; }
  const sockaddr* Get() const { return reinterpret_cast<const sockaddr*>(&address_); }
  socklen_t Size() const { return sizeof address_; }

 private:
  sockaddr_un address_{};
  UniqueFd folder_;
  int error_ = 0;
};

// True when the process at the other end of the connected Unix socket `fd` runs as this
// process's user or as root.
bool PeerIsTrusted(int fd);

// One connection to an emulated token, with its open of the token's lock.
class EmulatedTokenDevice final : public HidDevice {
 public:
  EmulatedTokenDevice(UniqueFd socket, UniqueFd lock, HidAttributes attributes, HidCaps caps);

  std::optional<HidAttributes> GetAttributes() override { return attributes_; }
  std::optional<HidCaps> GetCaps() override { return caps_; }
  bool FlushQueue() override;
  HidIo WriteReport(const HidReport& report, std::chrono::milliseconds limit) override;
  HidIo ReadReport(HidReport& report, std::chrono::milliseconds limit) override;
  int LockDescriptor() const override { return lock_.Get(); }

 private:
  UniqueFd socket_;
  UniqueFd lock_;
  HidAttributes attributes_;
  HidCaps caps_;
};

class EmulatedTokenBackend final : public HidBackend {
 public:
  explicit EmulatedTokenBackend(std::filesystem::path runtimeDir);

  // The token sockets of the runtime folder in ascending index; none when it does not exist.
  std::optional<std::vector<std::string>> ListInterfaces() override;
  // Any path whose file name has the socket name form.
  bool Claims(const std::string& path) const override;
  // Connects and waits (up to HidWaitLimit) for the token's hello and lock: TimedOut when
  // they do not come in time (a token slow to greet is no missing one), Other when what
  // comes is no hello with one descriptor.
  HidOpenResult Open(const std::string& path) override;

 private:
  std::filesystem::path runtimeDir_;
};

}  // namespace kv::platform
