// The initialisation page (page 0): format the token, make it an empty token, or copy an
// image file into it, optionally setting its ATR and burning a customer number from a
// seed; once on the inserted token or as a batch over tokens plugged in one by one.
#pragma once

#include "init_workers.h"
#include "tokenforge/pages/token_page.h"

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kv::tokenforge {

class CCopyVfsDialog;

class CPageInit : public CTokenPage {
  Q_OBJECT
 public:
  explicit CPageInit(QWidget* parent = nullptr);

  // The field values as the controls show them.
  InitOptions TakeFields() const;

  QRadioButton* ModeRadio(int mode) const { return modeRadios_[mode]; }
  QCheckBox* CustomerBox() const { return customerBox_; }
  QLineEdit* SeedEdit() const { return seedEdit_; }
  QCheckBox* AtrBox() const { return atrBox_; }
  QLineEdit* AtrEdit() const { return atrEdit_; }
  QLineEdit* PathEdit() const { return pathEdit_; }
  QPushButton* BrowseButton() const { return browseButton_; }
  QCheckBox* BatchBox() const { return batchBox_; }
  QPushButton* StartButton() const { return startButton_; }

  // Button 1 "初始化".
  void OnStart();

 private:
  void OnModeChanged();
  void OnOptionBoxes();
  void OnBrowse();
  void RunWorker(const InitOptions& options, int mode, int (*worker)(CCopyVfsDialog&));
  void RunFormat(const InitOptions& options);
  void RunMakeEmpty(const InitOptions& options);
  void RunCopyImage(const InitOptions& options);
  void ReportResult(const CCopyVfsDialog& run, int result);

  QRadioButton* modeRadios_[3];
  QCheckBox* customerBox_;
  QLineEdit* seedEdit_;
  QCheckBox* atrBox_;
  QLineEdit* atrEdit_;
  QLineEdit* pathEdit_;
  QPushButton* browseButton_;
  QCheckBox* batchBox_;
  QPushButton* startButton_;
};

}  // namespace kv::tokenforge
