// Projgen's dialog behaviour without a window.
#include "projgen/projgen_dialog_logic.h"

#include <filesystem>
#include <system_error>

#include "projgen/path_rules.h"

namespace kv::projgen {

ProjgenDialogLogic::ProjgenDialogLogic(ProjectWizard& wizard, UserPrompts& prompts, const RecentPaths& recent,
                                       FolderPicker picker, FolderOpener opener)
    : wizard_(wizard), prompts_(prompts), recent_(recent), picker_(std::move(picker)), opener_(std::move(opener)) {}

// path_ is what generation uses; OnPathDropDown and OnPathSelChange also set pathText_ alone, so
// the two can differ.
void ProjgenDialogLogic::ShowPath(const std::string& path) {
  path_ = path;
  pathText_ = path;
}

void ProjgenDialogLogic::OnInitDialog() {
  name_.clear();
  model_ = 0;
  items_ = recent_.Load();
  // The browse entry is kept last; OnPathSelChange treats the last index as it.
  items_.emplace_back(kBrowseItem);
  selected_ = 0;
  ShowPath(items_.front());
}

void ProjgenDialogLogic::OnNameChange(const std::string& name) {
  std::string path = path_;
  // Stripping the old name before appending the new one turns "p/n" into "p/nm" when the name
  // changes from "n" to "nm", not "p/n/nm".
  RemoveSuffix(path, name_);
  name_ = name;
  ShowPath(PathForName(path, "", name_));
  // The edited path no longer matches a list item.
  selected_ = -1;
}

void ProjgenDialogLogic::OnNameSetFocus() {
  if (name_.empty()) return;
  // Removing and re-adding the same name puts back a separator the path lost before the name, so
  // "pn" with name "n" becomes "p/n".
  ShowPath(PathForName(path_, name_, name_));
  selected_ = -1;
}

void ProjgenDialogLogic::OnPathDropDown() {
  const std::string shown = pathText_;
  if (!items_.empty()) items_.pop_back();
  pathText_ = shown;
  items_.emplace_back(kBrowseItem);
  selected_ = -1;
}

void ProjgenDialogLogic::OnPathSelChange(int index) {
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  selected_ = index;
  if (index != static_cast<int>(items_.size()) - 1) {
    ShowPath(items_[static_cast<size_t>(index)]);
    return;
  }
  OnBrowse();
  // The browse entry is replaced by path_, chosen or unchanged, so until OnPathDropDown runs the
  // list ends with that path and holds no browse entry.
  items_.pop_back();
  items_.push_back(path_);
  selected_ = static_cast<int>(items_.size()) - 1;
  pathText_ = path_;
}

void ProjgenDialogLogic::OnPathEditChange(const std::string& text) {
  pathText_ = text;
  ReadPathText();
}

void ProjgenDialogLogic::OnModelSelChange(int index) {
  // Indices outside 0 to 2 leave the model unchanged.
  if (index >= 0 && index < 3) model_ = index;
}

void ProjgenDialogLogic::OnBrowse() {
  std::error_code error;
  std::string initial;
  // The picker opens at the typed text when it names a folder, else at the first item; without a
  // picker nothing changes.
  if (!pathText_.empty() && std::filesystem::is_directory(pathText_, error))
    initial = pathText_;
  else if (!items_.empty())
    initial = items_.front();
  const std::optional<std::string> chosen = picker_ ? picker_(initial) : std::nullopt;
  if (chosen) ShowPath(*chosen);
}

void ProjgenDialogLogic::OnOK() {
  // Nothing changes when generation fails.
  if (!wizard_.GenerateProject(name_, path_, model_)) return;
  // Copied because OnNameChange and ShowPath below replace path_.
  const std::string shown = path_;
  const std::string base = RecentBase(name_, path_);
  name_ = Trim(name_);
  PutRecentBaseFirst(items_, base);
  // The last item is left out of the saved list.
  recent_.Save(std::vector<std::string>(items_.begin(), items_.end() - 1));
  if (prompts_.Show({"工程创建成功,进入工程所在目录？", kAppCaption, MessageIcon::Question, MessageButtons::YesNo}) ==
          MessageAnswer::Yes &&
      opener_)
    opener_(shown);
  // Clearing the name field runs its change handler, then item 0 is selected.
  OnNameChange("");
  selected_ = 0;
  ShowPath(items_.front());
}

}  // namespace kv::projgen
