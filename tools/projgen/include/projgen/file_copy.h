// Copying the kit's files into a project or an IDE installation, with the overwrite
// question and the copy warning that the wizard and the IDE set-up share.
#pragma once

#include <string>

#include "projgen/user_prompts.h"

namespace kv::projgen {

// Copies `source` to `target`. An existing target is replaced only when the user answers
// OK to the overwrite question (Cancel keeps it and counts as success). A failed copy shows
// ShowCopyError and returns false when `showErrors`, and returns true silently otherwise.
// The copy replaces the target atomically and has the source's permission bits (less the
// umask), given before it takes the target's place.
bool CopyFileWithPrompt(UserPrompts& prompts, const std::string& source, const std::string& target,
                        bool showErrors);

// The warning that `source` could not be copied to `target`.
void ShowCopyError(UserPrompts& prompts, const std::string& source, const std::string& target);

// The question asked before a file is overwritten, with the given buttons.
MessageAnswer AskOverwrite(UserPrompts& prompts, const std::string& file, MessageButtons buttons);

}  // namespace kv::projgen
