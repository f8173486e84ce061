// libkv520_32.so exports the device functions and nothing else.
#include <cstdio>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace {

// The whole interface of kv520_32.h.
const std::set<std::string> kInterface = {
    "KVEnum",     "KVOpen",        "KVClose",     "KVCreateDir", "KVChangeDir",  "KVEraseDir", "KVCreateFile",
    "KVWriteFile", "KVExecute",    "KVVerifyPin", "KVChangePin", "KVGenRsaKey", "KVControl",  "KVFormatErrorMessage"};

TEST(SharedLibrary, ExportsExactlyTheDeviceFunctions) {
  const std::string command = std::string("nm -D --defined-only ") + KV520_32_PATH;
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> exported;
  char line[512];
  while (std::fgets(line, sizeof line, pipe)) {
    std::istringstream fields(line);
    std::string address, type, name;
    if (fields >> address >> type >> name) exported.insert(name);
  }
  ASSERT_EQ(::pclose(pipe), 0);
  EXPECT_EQ(exported, kInterface);
}

}  // namespace
