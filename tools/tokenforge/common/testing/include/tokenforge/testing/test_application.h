// The one QApplication of a Tokenforge test program, created on first use.
#pragma once

class QApplication;

namespace kv::tokenforge::testing {

QApplication& TestApplication();

}  // namespace kv::tokenforge::testing
