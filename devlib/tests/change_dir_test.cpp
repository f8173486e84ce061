// KVChangeDir's select commands, recorded at the transport. This file is built twice: into
// the tests of kv_devlib (absolute paths at most two levels below the root) and, with
// KV_TEST_DEEP_PATHS, into those of kv_devlib_deep (absolute paths at any depth).
#include <string>

#include <gtest/gtest.h>

#include "recorded_token.h"

namespace {

using kv::devlib::testing::B;
using kv::devlib::testing::Bytes;
using kv::devlib::testing::RecordedToken;

#ifdef KV_TEST_DEEP_PATHS
constexpr bool kDeepPaths = true;
#else
constexpr bool kDeepPaths = false;
#endif

Bytes Select(uint16_t id) { return B({0x00, 0xA4, id & 0xFF, id >> 8, 0x00, 0x00}); }

// A token whose every select succeeds, so that a walk runs to its end.
class ChangeDir : public ::testing::Test {
 protected:
  ChangeDir() {
    token.Token().Commands().Register(0xA4, [](const kv::emulator::CardRequest&, kv::emulator::TokenSession&) {
      return kv::emulator::CardResponse::Status(0x9000);
    });
  }
  RecordedToken token;
};

TEST_F(ChangeDir, PathsAndTheSelectsTheySend) {
  struct Case {
    const char* path;
    std::vector<uint16_t> selects;
  } cases[] = {
      {"\\", {0x3F00}},
      {"..", {0x0000}},
      {"3F01", {0x3F01}},
      {"3f02\\3F03\\3F04", {0x3F02, 0x3F03, 0x3F04}},  // relative: any number of components
      {"3F02x3F03", {0x3F02, 0x3F03}},                  // the separator is not read
      {"12G4", {0x0012}},
      {"0001\\..", {0x0001, 0x0000}},
      {"\\0001", {0x3F00, 0x0001}},
      {"\\0001\\", {0x3F00, 0x0001}},
      {"\\0001\\0002", {0x3F00, 0x0001, 0x0002}},
      {"\\0001\\0002\\", {0x3F00, 0x0001, 0x0002}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(KVChangeDir(token.Context(), c.path), KV_S_SUCCESS) << c.path;
    std::vector<Bytes> expected;
    for (uint16_t id : c.selects) expected.push_back(Select(id));
    EXPECT_EQ(token.TakeCommands(), expected) << c.path;
  }
}

TEST_F(ChangeDir, AbsolutePathsBelowTwoLevels) {
  const uint32_t result = KVChangeDir(token.Context(), "\\3F01\\3F02\\3F03");
  if (kDeepPaths) {
    EXPECT_EQ(result, KV_S_SUCCESS);
    EXPECT_EQ(token.TakeCommands(), (std::vector<Bytes>{Select(0x3F00), Select(0x3F01), Select(0x3F02), Select(0x3F03)}));
  } else {
    EXPECT_EQ(result, KV_E_DIR_NOT_FOUND);  // the root stays selected
    EXPECT_EQ(token.TakeCommands(), std::vector<Bytes>{Select(0x3F00)});
  }
  // Other absolute shapes: the kv520_32 build selects the root and stops.
  for (const char* path : {"\\0001\\00", "\\00010002", "\\0001\\0002\\0"}) {
    EXPECT_EQ(KVChangeDir(token.Context(), path) == KV_E_DIR_NOT_FOUND, !kDeepPaths) << path;
    EXPECT_EQ(token.TakeCommands().size() == 1, !kDeepPaths) << path;
  }
}

TEST_F(ChangeDir, AFailedSelectEndsTheWalk) {
  token.Token().Commands().Register(0xA4, [](const kv::emulator::CardRequest& r, kv::emulator::TokenSession&) {
    return kv::emulator::CardResponse::Status(r.p1 == 0x02 ? 0x6A82 : 0x9000);
  });
  EXPECT_EQ(KVChangeDir(token.Context(), "0001\\0002\\0003"), KV_E_FILE_NOT_FOUND);
  EXPECT_EQ(token.TakeCommands(), (std::vector<Bytes>{Select(0x0001), Select(0x0002)}));
}

TEST_F(ChangeDir, PathsThatDoNotFitTheBufferAreRefused) {
  std::string path;
  while (path.size() + 5 <= 127) path += "0001\\";
  path.resize(127, '0');  // 127 characters: fits with its terminating zero
  EXPECT_EQ(KVChangeDir(token.Context(), path.c_str()), KV_S_SUCCESS);
  EXPECT_FALSE(token.TakeCommands().empty());
  path += "0";
  EXPECT_EQ(KVChangeDir(token.Context(), path.c_str()), KV_E_INVALID_PARAMETER);
  EXPECT_EQ(KVChangeDir(token.Context(), nullptr), KV_E_INVALID_PARAMETER);
  EXPECT_TRUE(token.TakeCommands().empty());
}

}  // namespace
