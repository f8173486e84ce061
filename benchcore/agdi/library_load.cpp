// The driver's state is made when the shared library is loaded, as the host's loader
// builds a driver's static objects: the virtual card, the file burner and the application
// object, whose construction makes the first-run settings. (The static build used by the
// tests makes it at the first call instead, once the test has chosen its folders.)
#include "driver_state.h"

namespace {

[[maybe_unused]] const bool theStateAtLoad = (benchcore::Driver(), true);

}  // namespace
