// The project wizard's generation steps.
#include "projgen/project_wizard.h"

#include <filesystem>
#include <system_error>

#include "platform/atomic_file.h"
#include "projgen/file_copy.h"
#include "projgen/path_rules.h"
#include "projgen/project_templates.h"

namespace kv::projgen {

bool ProjectWizard::GenerateProject(std::string_view name, std::string_view path, int model) {
  // The range is checked here so FillProjectTemplate and CopySdkFiles never see a bad index.
  if (model < 0 || model >= static_cast<int>(kMemoryModels.size())) return false;
  const std::string project = FillProjectTemplate(name, model);
  // ProjectFolder ends the folder with exactly one separator, so folder plus name is a file path.
  const std::string folder = ProjectFolder(path);
  if (!CreateDirectoryChain(folder)) {
    prompts_.Show({"创建目录：" + folder + " 失败", kDefaultCaption, MessageIcon::Error, MessageButtons::Ok});
    return false;
  }
  // The .c file is written only after the .uv2 succeeds; a failed write has already shown its own
  // message. Copy failures in CopySdkFiles never change the result.
  if (!WriteProjectFile(folder + std::string(name) + ".uv2", project)) return false;
  if (!WriteProjectFile(folder + std::string(name) + ".c", kStarterCFile)) return false;
  CopySdkFiles(folder, model);
  return true;
}

bool ProjectWizard::CreateDirectoryChain(std::string_view folder) {
  std::error_code error;
  // Every prefix that ends at a separator; a failure on the way is not reported, the
  // final test decides.
  for (size_t end = folder.find(kPathSeparator, 1); end != std::string_view::npos;
       end = folder.find(kPathSeparator, end + 1)) {
    // The search starts at 1, so a leading separator alone is never tried as a prefix; only
    // prefixes ending at a separator are made, so the last folder is created only because
    // ProjectFolder ends with one.
    const std::filesystem::path prefix(std::string(folder.substr(0, end + 1)));
    if (!std::filesystem::exists(prefix, error)) std::filesystem::create_directory(prefix, error);
  }
  // An empty folder fails even though no error was set.
  return !folder.empty() && std::filesystem::is_directory(std::string(folder), error);
}

bool ProjectWizard::WriteProjectFile(const std::string& file, std::string_view text) {
  std::error_code error;
  // An error from exists counts as the file not being there; answering No keeps the old file and
  // still returns true, so generation goes on.
  if (std::filesystem::exists(file, error) &&
      AskOverwrite(prompts_, file, MessageButtons::YesNo) == MessageAnswer::No)
    return true;
  if (platform::WriteFileAtomically(file, text)) return true;
  prompts_.Show({"创建文件：" + file + " 失败,请确认文件名是否有效！", kDefaultCaption, MessageIcon::Warning,
                 MessageButtons::Ok});
  return false;
}

void ProjectWizard::CopySdkFiles(const std::string& folder, int model) {
  // The library and the SDK header come from the kit root and the converter from the program's
  // folder, renamed to kConverterFileName; each copy's result is discarded.
  const std::string library(kMemoryModels.at(static_cast<size_t>(model)).libraryFile);
  CopyFileWithPrompt(prompts_, dirs_.kitRoot + std::string(kLibraryFolder) + library, folder + library, true);
  CopyFileWithPrompt(prompts_, dirs_.kitRoot + std::string(kIncludeFolder) + std::string(kSdkHeaderFileName),
                     folder + std::string(kSdkHeaderFileName), true);
  CopyFileWithPrompt(prompts_, dirs_.programFolder + std::string(kConverterProgram),
                     folder + std::string(kConverterFileName), true);
}

}  // namespace kv::projgen
