// Projgen's main dialog: the project name, the project folder with its recent folders
// and "<Browse...>", the memory model, and the buttons to generate a project, set up the
// IDE and close. It shows ProjgenDialogLogic's state and forwards its events there.
#pragma once

#include <memory>

#include <QComboBox>
#include <QDialog>

#include "projgen/projgen_dialog_logic.h"
#include "projgen/project_wizard.h"
#include "projgen/recent_paths.h"
#include "qt_user_prompts.h"

class QLineEdit;
class QPushButton;

namespace kv::projgen {

// The path combo: tells the dialog before its list drops down.
class PathCombo : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;
  void showPopup() override;
 signals:
  void aboutToDropDown();
};

class CProjgenDlg : public QDialog {
  Q_OBJECT
 public:
  // `prompts` answers the message boxes (the Qt boxes when null); `dirs` is the kit.
  CProjgenDlg(const RecentPaths& recent, ProgramDirs dirs, UserPrompts* prompts = nullptr,
              QWidget* parent = nullptr);

  ProjgenDialogLogic& Logic() { return *logic_; }
  // The folder picker and the shell's "open folder" (replaced by tests).
  void SetFolderPicker(ProjgenDialogLogic::FolderPicker picker) { picker_ = std::move(picker); }
  void SetFolderOpener(ProjgenDialogLogic::FolderOpener opener) { opener_ = std::move(opener); }

  QLineEdit* NameEdit() const { return name_; }
  PathCombo* PathBox() const { return path_; }
  QComboBox* ModelBox() const { return model_; }
  QPushButton* OkButton() const { return ok_; }
  QPushButton* ConfigureButton() const { return configure_; }

 public slots:
  void OnOK();
  void OnConfigureKeil();
  void OnAbout();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void Refresh();

  QtUserPrompts qtPrompts_;
  UserPrompts& prompts_;
  ProjectWizard wizard_;
  ProjgenDialogLogic::FolderPicker picker_;
  ProjgenDialogLogic::FolderOpener opener_;
  std::unique_ptr<ProjgenDialogLogic> logic_;
  QLineEdit* name_;
  PathCombo* path_;
  QComboBox* model_;
  QPushButton* ok_;
  QPushButton* configure_;
};

}  // namespace kv::projgen
