// A QApplication that lives until the test program ends.
#include "tokenforge/testing/test_application.h"

#include <QApplication>

namespace kv::tokenforge::testing {

QApplication& TestApplication() {
  static int argc = 1;
  static char name[] = "tokenforge_test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);  // Qt must outlive every widget of a test
  return *app;
}

}  // namespace kv::tokenforge::testing
