// The process-wide flags of Tokenforge.
#include "tokenforge/batch_flags.h"

namespace kv::tokenforge {

bool theBatchMode = false;
bool theBatchStepIdle = true;

}  // namespace kv::tokenforge
