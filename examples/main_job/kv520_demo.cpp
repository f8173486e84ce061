// kv520-demo: the kit's main job in one program. It puts a token program into a new .kvfs
// image, writes the image into the first token with the image-to-device writer, verifies
// the user PIN and executes the program with each input, printing what the token answers:
// an answer that is text as text, any other answer as its bytes in hexadecimal.
//
//   kv520-demo [--] <program.bin> <image.kvfs> <input>...
//   kv520-demo --help | --version
//
// Every step prints what it does; a failing step says which and why, and the exit
// status is 1. A refused command line gives status 2.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "kv520_32.h"
#include "platform/command_line.h"
#include "platform/hex_digits.h"
#include "platform/regular_file.h"
#include "platform/text_codec.h"
#include "tokenforge/vfs_download.h"
#include "vfs/card_type.h"
#include "vfs/kv520_vfs.h"

namespace {

constexpr const char* kProgram = "kv520-demo";

constexpr const char* kUsage =
    "Usage: kv520-demo [--] PROGRAM.BIN IMAGE.KVFS INPUT...\n"
    "Puts the token program PROGRAM.BIN into a new image IMAGE.KVFS as executable file 0001\n"
    "of the root folder, writes the image into the first token present (waiting up to 5\n"
    "seconds for one to appear), verifies the user PIN and executes the program once with\n"
    "each INPUT, printing each answer: text as text, other bytes in hexadecimal.\n"
    "Arguments after -- are taken as they stand, also those that start with '-'.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version of the KV520 developer kit and exit\n"
    "\n"
    "Exit status: 0 when every step succeeded; 1 when a step failed (it says which and why);\n"
    "2 when the command line is refused.\n";

constexpr uint16_t kProgramId = 0x0001;
constexpr const char* kProgramIdText = "0001";

// The device library's text of a code, for a person to read.
std::string DeviceText(uint32_t code) {
  char text[128];
  if (KVFormatErrorMessage(code, text, sizeof text) != KV_S_SUCCESS) return "?";
  return kv::platform::GbkToUtf8(text);
}

bool Fail(const std::string& step, const std::string& why) {
  std::cerr << "kv520-demo: " << step << " failed: " << why << "\n";
  return false;
}

bool DeviceStep(const std::string& step, uint32_t code) {
  if (code == KV_S_SUCCESS) return true;
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", code);
  return Fail(step, DeviceText(code) + " (" + hex + ")");
}

// The program's bytes, at most `largest` of them; on failure `why` says why, naming the
// file. Only a regular file is read: anything else (a folder, /dev/zero, a FIFO) is
// refused without being opened.
bool ReadProgram(const char* path, uint32_t largest, std::vector<uint8_t>& program, std::string& why) {
  const kv::platform::RegularFile file = kv::platform::OpenRegularFile(path);
  if (!file) {
    why = std::string("cannot read ") + path + ": " + file.reason;
    return false;
  }
  const auto tooLarge = [&](uint64_t size) {
    why = std::string(path) + " is " + std::to_string(size) + " bytes long; a program in the image holds at most " +
          std::to_string(largest) + " bytes";
    return false;
  };
  if (static_cast<uint64_t>(file.info.st_size) > largest) return tooLarge(static_cast<uint64_t>(file.info.st_size));
  std::string content;
  if (const int error = kv::platform::ReadToEnd(file.fd.Get(), largest, content)) {
    why = std::string("cannot read ") + path + ": " + std::strerror(error);
    return false;
  }
  if (content.size() > largest) return tooLarge(content.size());  // grown while it was read
  if (content.empty()) {
    why = std::string(path) + " is empty";
    return false;
  }
  program.assign(content.begin(), content.end());
  return true;
}

// A new image whose root holds the program as executable file 0001.
bool CreateImage(const char* programPath, const char* imagePath) {
  const std::string step = "creating the image";
  KV520::CKV520Vfs image(0);
  // The root of a new image gives the program all its free space, less the file's header.
  const uint32_t largest = image.GetRoot()->GetFreeSize() - image.GetFileHeaderSize();
  std::vector<uint8_t> program;
  std::string why;
  if (!ReadProgram(programPath, largest, program, why)) return Fail(step, why);

  KV520::CFileHeader* file = nullptr;
  auto check = [&](int32_t result) {
    return result == KV520::VFS_OK ||
           Fail(step, kv::platform::GbkToUtf8(image.GetErrorText(result) ? image.GetErrorText(result) : "?"));
  };
  if (!check(image.NewFile(kProgramId, FILE_TYPE_EXE, static_cast<uint32_t>(program.size()), &file)) ||
      !check(image.WriteFile(file, 0, static_cast<uint32_t>(program.size()), program.data())) ||
      !check(image.CloseFile(file))) {
    return false;
  }
  if (image.Save(imagePath) != KV520::VFS_OK) {
    const std::string& failure = image.GetSaveFailure();
    return Fail(step, failure.empty() ? std::string("cannot write ") + imagePath : failure);
  }
  std::cout << "Image " << imagePath << ": program " << kProgramIdText << " (" << program.size()
            << " bytes) in the root folder\n";
  return true;
}

// A kvtokend started just before ("kvtokend &" in a shell) may not have made its sockets yet:
// a few seconds are given for a token to appear.
constexpr auto kTokenWait = std::chrono::seconds(5);

bool OpenFirstToken(KVContext& context) {
  KVContext found[128] = {};
  const auto deadline = std::chrono::steady_clock::now() + kTokenWait;
  for (bool told = false;; told = true) {
    uint32_t count = 128;
    if (!DeviceStep("finding a token", KVEnum(found, &count))) return false;
    if (count > 0) break;
    if (std::chrono::steady_clock::now() >= deadline) {
      return Fail("finding a token", "no token is present (is kvtokend running?)");
    }
    if (!told) std::cout << "Waiting for a token...\n" << std::flush;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  context = found[0];
  if (!DeviceStep("opening the token", KVOpen(&context))) return false;
  std::printf("Token 0 opened: card OS %u.%u, serial", context.dwVersion >> 8, context.dwVersion & 0xFF);
  for (uint8_t b : context.bID) std::printf(" %02X", b);
  std::printf("\n");
  return true;
}

// Writes the image with the writer, showing its progress.
bool WriteImage(KVContext& context, const char* imagePath) {
  using namespace kv::tokenforge;
  if (!DeviceStep("selecting the root", KVChangeDir(&context, "\\")) ||
      !DeviceStep("verifying the developer PIN",
                  KVVerifyPin(&context, reinterpret_cast<const uint8_t*>(KV520::CardDefaultDevPin(0)),
                              KV520::CardDevPinLength(0), KV_DEV_PIN))) {
    return false;
  }
  ThreadHandle writer = StartVfsDownload(&context, imagePath);
  if (writer == kInvalidThreadHandle) {
    const char* why = LastVfsDownloadStart() == VfsDownloadStart::ImageNotLoaded ? "the image cannot be loaded"
                      : LastVfsDownloadStart() == VfsDownloadStart::AlreadyRunning ? "a download is running"
                                                                                      : "no thread could be created";
    return Fail("writing the image", why);
  }
  uint32_t shown = 101;
  for (;;) {
    const bool ended = WaitForThread(writer, std::chrono::milliseconds(100)) == ThreadWait::Ended;
    const uint32_t percent = GetVfsDownloadPercent();
    if (percent != shown) {
      std::cout << "\rWriting the image into the token: " << percent << "%" << std::flush;
      shown = percent;
    }
    if (ended) break;
  }
  std::cout << "\n";
  const uint32_t exitCode = GetThreadExitCode(writer).value_or(KV_E_ERROR_UNKNOWN);
  CloseThreadHandle(writer);
  return DeviceStep("writing the image", exitCode);
}

// An answer as a terminal shows it: text when it is UTF-8 without control characters that
// the token's code page holds (the input echoed, a greeting), else its bytes in hexadecimal,
// so that a status byte or a key never reaches the terminal raw.
std::string ShownAnswer(const uint8_t* bytes, uint32_t length) {
  const std::string_view text(reinterpret_cast<const char*>(bytes), length);
  const bool isText = length > 0 &&
                      std::none_of(text.begin(), text.end(),
                                   [](char c) { return static_cast<uint8_t>(c) < 0x20 || c == 0x7F; }) &&
                      kv::platform::Utf8ToGbk(text).has_value();
  if (isText) return std::string(": \"").append(text).append("\"");
  if (length == 0) return " no bytes";
  return std::string(" ")
      .append(std::to_string(length))
      .append(length == 1 ? " byte: " : " bytes: ")
      .append(kv::platform::HexText(bytes, length, " "));
}

bool Execute(KVContext& context, const std::string& input) {
  uint8_t answer[1024];
  uint32_t length = 0;
  if (!DeviceStep("executing program " + std::string(kProgramIdText),
                  KVExecute(&context, kProgramIdText, reinterpret_cast<const uint8_t*>(input.data()),
                            static_cast<uint32_t>(input.size()), answer, sizeof answer, &length))) {
    return false;
  }
  std::cout << "Input \"" << input << "\" -> the token answered" << ShownAnswer(answer, length) << "\n";
  return true;
}

bool Run(const char* programPath, const char* imagePath, const std::vector<std::string>& inputs) {
  if (!CreateImage(programPath, imagePath)) return false;
  KVContext context{};
  if (!OpenFirstToken(context)) return false;
  bool ok = WriteImage(context, imagePath) && DeviceStep("selecting the root", KVChangeDir(&context, "\\")) &&
            DeviceStep("verifying the user PIN",
                       KVVerifyPin(&context, reinterpret_cast<const uint8_t*>(KV520::CardDefaultUserPin(0)),
                                   KV520::CardUserPinLength(0), KV_USER_PIN));
  if (ok) std::cout << "User PIN verified\n";
  for (size_t i = 0; ok && i < inputs.size(); ++i) ok = Execute(context, inputs[i]);
  KVClose(&context);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Options come before the operands or anywhere, as with the kit's other programs; after
  // "--" every argument is an operand.
  bool help = false, version = false, operandsOnly = false;
  std::string refusal;
  std::vector<std::string> operands;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (operandsOnly || arg.size() < 2 || arg[0] != '-') {
      operands.push_back(arg);
    } else if (arg == "--") {
      operandsOnly = true;
    } else if (arg == "--help" || arg == "-h") {
      help = true;
    } else if (arg == "--version") {
      version = true;
    } else if (refusal.empty()) {
      refusal = "unknown option '" + arg + "'";
    }
  }
  if (refusal.empty() && operands.size() < 3)
    refusal = "needs a program file, an image file and at least one input";
  const auto action = kv::platform::DecideCommandLine(help, version, !refusal.empty());
  if (const auto status = kv::platform::AnswerCommandLine(action, kProgram, kUsage, refusal)) return *status;
  return Run(operands[0].c_str(), operands[1].c_str(), std::vector<std::string>(operands.begin() + 2, operands.end()))
             ? 0
             : 1;
}
