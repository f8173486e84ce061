// kv520-demo: the kit's main job in one program. It puts a token program into a new .kvfs
// image, writes the image into the first token with the image-to-device writer, verifies
// the user PIN and executes the program with each input, printing what the token answers:
// an answer that is text as text, any other answer as its bytes in hexadecimal.
//
//   kv520-demo <program.bin> <image.kvfs> <input>...
//
// Every step prints what it does; a failing step says which and why, and the exit
// status is 1.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "kv520_32.h"
#include "platform/hex_digits.h"
#include "platform/text_codec.h"
#include "tokenforge/vfs_download.h"
#include "vfs/card_type.h"
#include "vfs/kv520_vfs.h"

namespace {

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

bool ReadFile(const char* path, std::vector<uint8_t>& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// A new image whose root holds the program as executable file 0001.
bool CreateImage(const char* programPath, const char* imagePath) {
  const std::string step = "creating the image";
  std::vector<uint8_t> program;
  if (!ReadFile(programPath, program)) return Fail(step, std::string("cannot read ") + programPath);
  if (program.empty()) return Fail(step, std::string(programPath) + " is empty");

  KV520::CKV520Vfs image(0);
  KV520::CFileHeader* file = nullptr;
  auto check = [&](int32_t result) {
    return result == KV520::VFS_OK ||
           Fail(step, kv::platform::GbkToUtf8(image.GetErrorText(result) ? image.GetErrorText(result) : "?"));
  };
  if (!check(image.NewFile(kProgramId, FILE_TYPE_EXE, static_cast<uint32_t>(program.size()), &file)) ||
      !check(image.WriteFile(file, 0, static_cast<uint32_t>(program.size()), program.data())) ||
      !check(image.CloseFile(file)) || !check(image.Save(imagePath))) {
    return false;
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
  if (isText) return ": \"" + std::string(text) + "\"";
  if (length == 0) return " no bytes";
  return " " + std::to_string(length) + (length == 1 ? " byte: " : " bytes: ") +
         kv::platform::HexText(bytes, length, " ");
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
  if (argc < 4) {
    std::cerr << "usage: kv520-demo <program.bin> <image.kvfs> <input>...\n";
    return 2;
  }
  return Run(argv[1], argv[2], std::vector<std::string>(argv + 3, argv + argc)) ? 0 : 1;
}
