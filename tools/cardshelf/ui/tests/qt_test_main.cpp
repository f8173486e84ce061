// The main of every widget test program of the kit: the offscreen platform, folders of
// the program's own (PrivateFolders) so that no test reads or writes the user's, then one
// QApplication and every test.
#include <QApplication>

#include <gtest/gtest.h>

#include "platform/testing/private_folders.h"

int main(int argc, char** argv) {
  kv::platform::testing::PrivateFolders folders;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
