// CCardshelfApp: the program's start-up: the desktop registration of .kvfs files, the
// recent-file list, the document, the frame and the command line.
#pragma once

#include <QStringList>
#include <memory>

namespace kv::cardshelf {

class CCardshelfDoc;
class CMainFrame;
class QtUserPort;
class UserPort;
class RecentFileList;

class CCardshelfApp {
 public:
  CCardshelfApp();
  ~CCardshelfApp();

  // Runs the start-up steps; false ends the program (a file on the command line that does
  // not load). `arguments` are the command line's operands, the image to open or none
  // (main has checked the options); `port` answers for the person (Qt's boxes and
  // dialogs when null).
  bool InitInstance(const QStringList& arguments, UserPort* port = nullptr);

  CMainFrame* Frame() const { return m_frame.get(); }
  CCardshelfDoc* Document() const { return m_doc.get(); }

 private:
  std::unique_ptr<QtUserPort> m_port;
  std::unique_ptr<RecentFileList> m_recent;
  std::unique_ptr<CCardshelfDoc> m_doc;
  std::unique_ptr<CMainFrame> m_frame;
};

}  // namespace kv::cardshelf
