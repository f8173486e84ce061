// Generating a token project: the project folder with the project file, the starter C
// file and the kit's files for the chosen memory model (the SDK library, KV520.h and the
// converter). Every question and failure goes to the user through UserPrompts.
#pragma once

#include <string>
#include <string_view>

#include "projgen/program_dirs.h"
#include "projgen/user_prompts.h"

namespace kv::projgen {

class ProjectWizard {
 public:
  ProjectWizard(UserPrompts& prompts, ProgramDirs dirs) : prompts_(prompts), dirs_(std::move(dirs)) {}

  // Writes <folder>/<name>.uv2 and <name>.c and copies the kit files, where the folder is
  // `path` without trailing blanks and separators. True when the project files were
  // written (a kit file that cannot be copied is reported but does not count).
  bool GenerateProject(std::string_view name, std::string_view path, int model);

  // Creates every missing folder on the way to `folder` (which ends in '/'); true when the
  // whole folder exists afterwards.
  static bool CreateDirectoryChain(std::string_view folder);

  // Writes `text` as it stands into `file`, after asking before an existing file is
  // replaced (No keeps it and counts as written). False only when it cannot be written.
  bool WriteProjectFile(const std::string& file, std::string_view text);

  // Copies the model's library, KV520.h and the converter into `folder` (ending in '/').
  void CopySdkFiles(const std::string& folder, int model);

  const ProgramDirs& Dirs() const { return dirs_; }

 private:
  UserPrompts& prompts_;
  ProgramDirs dirs_;
};

}  // namespace kv::projgen
