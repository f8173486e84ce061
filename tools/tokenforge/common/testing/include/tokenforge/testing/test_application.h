// The one QApplication of a Tokenforge test program, created on first use.
#pragma once

class QApplication;

namespace kv::tokenforge::testing {

QApplication& TestApplication();

// The first base of a fixture whose members are widgets: the application comes first.
struct WithTestApplication {
  WithTestApplication() { TestApplication(); }
};

}  // namespace kv::tokenforge::testing
