// The exception of the image writer; its destructor anchors the class's virtual table here.
#include "tokenforge/kv520_exception.h"

namespace kv::tokenforge {

kv520_exception::~kv520_exception() = default;

}  // namespace kv::tokenforge
