// Tokenforge's process-wide flags, one set for the whole program.
#pragma once

namespace kv::tokenforge {

// Set by the initialisation page while its batch dialog runs: the workers then use the
// batch developer-PIN prompt, and device changes do not start the main window's check.
extern bool theBatchMode;

// Set while the batch dialog waits for the next token; cleared while a batch step runs,
// so that timer messages arriving meanwhile (during a PIN prompt) do nothing.
extern bool theBatchStepIdle;

}  // namespace kv::tokenforge
