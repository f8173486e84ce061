// The program's start-up.
#include "cardshelf_app.h"

#include <QApplication>
#include <cstdio>

#include "cardshelf/document.h"
#include "cardshelf/file_type_registration.h"
#include "cardshelf/recent_files.h"
#include "cardshelf/texts.h"
#include "main_frame.h"
#include "platform/registry.h"
#include "qt_user_port.h"

namespace kv::cardshelf {

CCardshelfApp::CCardshelfApp() = default;

// The frame is destroyed before the document because it was built holding a reference to it.
CCardshelfApp::~CCardshelfApp() {
  m_frame.reset();
  m_doc.reset();
}

bool CCardshelfApp::InitInstance(const QStringList& arguments, UserPort* port) {
  QApplication::setApplicationName(QString::fromUtf8(text::kAppTitle));

  // Registration errors are only printed to stderr; start-up continues regardless.
  const RegistrationResult registration =
      RegisterFileType(RegistrationFoldersFromEnvironment(), QApplication::applicationFilePath().toStdString());
  for (const std::string& error : registration.errors) std::fprintf(stderr, "cardshelf: %s\n", error.c_str());

  m_recent = std::make_unique<RecentFileList>(platform::RegistryFilePath());
  m_recent->Load();
  // The Qt port is always created because it is parented to the frame below, even when a
  // caller-supplied port answers instead.
  m_port = std::make_unique<QtUserPort>();
  UserPort& user = port != nullptr ? *port : *m_port;
  m_doc = std::make_unique<CCardshelfDoc>(user);
  // The document and the frame share the same port, and the frame receives a non-owning pointer to
  // the recent list.
  m_frame = std::make_unique<CMainFrame>(*m_doc, user, m_recent.get());
  m_port->SetParent(m_frame.get());

  // The command line: no argument starts a new image, a file name opens it.
  const bool ready =
      arguments.isEmpty() ? m_doc->OnNewDocument() : m_doc->OnOpenDocument(arguments.first().toStdString());
  // If the new image cannot be made or the named file does not load, the frame is never shown and
  // the program ends.
  if (!ready) return false;
  m_frame->show();
  return true;
}

}  // namespace kv::cardshelf
