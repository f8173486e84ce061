// The main of every test program of the kit without windows: private folders (see
// PrivateFolders), then every test.
#include <gtest/gtest.h>

#include "platform/testing/private_folders.h"

int main(int argc, char** argv) {
  kv::platform::testing::PrivateFolders folders;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
