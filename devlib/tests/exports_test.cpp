// libkv520_32.so exports the device functions and nothing else.
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/library_exports.h"

namespace {

// The whole interface of kv520_32.h.
const std::set<std::string> kInterface = {
    "KVEnum",     "KVOpen",        "KVClose",     "KVCreateDir", "KVChangeDir",  "KVEraseDir", "KVCreateFile",
    "KVWriteFile", "KVExecute",    "KVVerifyPin", "KVChangePin", "KVGenRsaKey", "KVControl",  "KVFormatErrorMessage"};

TEST(SharedLibrary, ExportsExactlyTheDeviceFunctions) {
  EXPECT_EQ(kv::platform::testing::ExportedSymbols(KV520_32_PATH), kInterface);
}

}  // namespace
