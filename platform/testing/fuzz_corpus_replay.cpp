// Runs a fuzz harness on every file of its corpus folder (KV_FUZZ_CORPUS): the inputs the
// fuzzer kept, findings included, are checked on every build. The test is named after
// the fuzzer (KV_FUZZ_SUITE).
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

TEST(KV_FUZZ_SUITE, EveryCorpusInputPassesTheHarness) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(KV_FUZZ_CORPUS)) {
    if (entry.is_regular_file()) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  ASSERT_GE(files.size(), 3u) << "the corpus " << KV_FUZZ_CORPUS << " is missing";
  for (const auto& file : files) {
    SCOPED_TRACE(file.string());
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::string name = file.string();
    kv::platform::testing::fuzzInputName = name.c_str();
    EXPECT_EQ(LLVMFuzzerTestOneInput(bytes.data(), bytes.size()), 0);
  }
  kv::platform::testing::fuzzInputName = nullptr;
}

}  // namespace
