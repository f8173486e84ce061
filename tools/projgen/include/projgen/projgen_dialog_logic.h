// The behaviour of Projgen's dialog without a window: the name and path fields, the path
// combo with its recent folders and "<Browse...>", the model, the OK state and the
// generation step. The Qt dialog shows this state and forwards its events here.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "projgen/path_rules.h"
#include "projgen/project_wizard.h"
#include "projgen/recent_paths.h"
#include "projgen/user_prompts.h"

namespace kv::projgen {

inline constexpr const char* kBrowseItem = "<Browse...>";

class ProjgenDialogLogic {
 public:
  // Shows the folder picker with an initial folder (empty: none); nothing when cancelled.
  using FolderPicker = std::function<std::optional<std::string>(const std::string& initial)>;
  // Opens a folder in the desktop's file manager.
  using FolderOpener = std::function<void(const std::string& folder)>;

  ProjgenDialogLogic(ProjectWizard& wizard, UserPrompts& prompts, const RecentPaths& recent, FolderPicker picker,
                     FolderOpener opener);

  // Dialog start: the recent folders and "<Browse...>", item 0 selected, model 0.
  void OnInitDialog();
  // Edit 1000's text changed to `name`.
  void OnNameChange(const std::string& name);
  void OnNameSetFocus();
  void OnPathDropDown();
  void OnPathSelChange(int index);
  // The combo's text was edited by the user.
  void OnPathEditChange(const std::string& text);
  void OnModelSelChange(int index);
  void OnBrowse();
  // Generates the project; the dialog stays open.
  void OnOK();

  bool OkEnabled() const { return CanGenerate(name_, path_); }
  const std::string& Name() const { return name_; }
  const std::string& Path() const { return path_; }
  // What the path combo shows in its edit field, its items and its selection (-1: none).
  const std::string& PathText() const { return pathText_; }
  const std::vector<std::string>& PathItems() const { return items_; }
  int SelectedPath() const { return selected_; }
  int Model() const { return model_; }
  // The name field's text (cleared after a project was made).
  const std::string& NameText() const { return name_; }

 private:
  void ShowPath(const std::string& path);
  void ReadPathText() { path_ = pathText_; }

  ProjectWizard& wizard_;
  UserPrompts& prompts_;
  const RecentPaths& recent_;
  FolderPicker picker_;
  FolderOpener opener_;
  std::string name_;
  std::string path_;
  int model_ = 0;
  std::vector<std::string> items_;
  std::string pathText_;
  int selected_ = -1;
};

}  // namespace kv::projgen
