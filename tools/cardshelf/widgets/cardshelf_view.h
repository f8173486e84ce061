// CCardshelfView: the list of the image's current folder, one row per folder or file, and
// the program's editing commands on it.
#pragma once

#include <QTableWidget>
#include <functional>
#include <string>
#include <vector>

#include "cardshelf/entry_record.h"
#include "dialog_layout.h"


namespace kv::cardshelf {

class CCardshelfDoc;
class UserPort;

class CCardshelfView : public QTableWidget {
  Q_OBJECT
 public:
  CCardshelfView(CCardshelfDoc& doc, UserPort& port, QWidget* parent = nullptr);
  ~CCardshelfView() override;

  void OnInitialUpdate();
  void OnRefresh();
  // Drops every row (the image behind them is about to go).
  void ReleaseImage();

  // The view's commands; false for a command that is not the view's.
  bool OnCommand(int id);
  bool IsCommandEnabled(int id) const;
  static bool IsViewCommand(int id);

  // The selected rows' records, in row order, resolved in the live image.
  std::vector<EntryRecord> SelectedRecords() const;
  // Shows the context popup at a screen point (the frame owns the popups).
  void SetPopup(std::function<void(const QPoint&)> popup) { m_popup = std::move(popup); }

  DialogRunner runDialog = RunDialog;

 signals:
  void refreshTreeRequested();
  void commandStateChanged();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // The first selected row's path and entry; entry null without one.
  EntryRecord FirstSelected() const;
  uint32_t CurrentFreeBytes() const;
  void SetUpColumns();
  void OpenEntry();
  void Copy();
  void Paste();
  void DeleteEntries();
  void NewFolder();
  void NewFile();
  void Import();
  void Export();

  CCardshelfDoc& m_doc;
  UserPort& m_port;
  std::function<void(const QPoint&)> m_popup;
};

}  // namespace kv::cardshelf
