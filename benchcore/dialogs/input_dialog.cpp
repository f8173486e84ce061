// The input/output data dialog's window over the data logic and Benchcore's hex editor.
#include "dialogs/input_dialog.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "benchcore/agdi.h"
#include "dialogs/edit_dialog.h"
#include "dialogs/input_data.h"
#include "ui/dialog_button.h"
#include "ui/dialog_units.h"
#include "ui/file_filter.h"
#include "ui/hex_edit.h"

namespace benchcore::dialogs {
namespace {

// Turns kDataFileFilter into the filter string a QFileDialog takes. The Load and Save As dialogs
// both use it.
QString AllFilesFilter() { return QString::fromStdString(kv::ui::QtFileFilter(kDataFileFilter)); }

}  // namespace

// The services reference is stored, so the services must outlive the dialog. runSetup is called by
// Setup with this dialog as its parent, and the settings are shown again only when it returns
// true.
CInputDlg::CInputDlg(CSetupServices& services, std::function<bool(QWidget*)> runSetup, QWidget* parent)
    : QDialog(parent), m_services(services), m_runSetup(std::move(runSetup)) {
  setFont(kv::ui::DialogFont());
  setWindowTitle(kInputDataCaption);
  const kv::ui::DialogUnits units(font());
  // Dialog units scale with the font. The font therefore has to be set before the units are made
  // from it, or every position and size is measured against the wrong font.
  units.SizeDialog(this, 338, 230);

  // The frame of the data area comes first: a later sibling lies over the earlier ones,
  // and the frame must not cover the controls it frames. The controls follow from the
  // top of the window to its bottom, which is their tab order.
  units.Place(new QGroupBox(this), 7, 40, 324, 162);

  units.Place(new QLabel("KV520 VFS:", this), 7, 9, 45, 10);
  m_cardPath = new QLineEdit(this);
  units.Place(m_cardPath, 55, 7, 276, 13);
  units.Place(new QLabel("File Path:", this), 7, 26, 45, 10);
  m_filePath = new QLineEdit(this);
  units.Place(m_filePath, 55, 24, 160, 13);
  units.Place(new QLabel("File ID:", this), 225, 26, 30, 10);
  m_fileId = new QLineEdit(this);
  units.Place(m_fileId, 258, 24, 73, 13);
  // These fields only show the settings that ShowSettings reads. The user cannot change them here.
  for (QLineEdit* shown : {m_cardPath, m_filePath, m_fileId}) shown->setReadOnly(true);
  // The key tests find the controls by these object names, so renaming one breaks them.
  m_cardPath->setObjectName("edit5024");
  m_filePath->setObjectName("edit5021");
  m_fileId->setObjectName("edit5022");

  m_lengthLabel = new QLabel(kInputLengthLabel, this);
  units.Place(m_lengthLabel, 15, 52, 75, 10);
  m_lengthEdit = new QLineEdit(this);
  m_lengthEdit->setObjectName("edit5006");
  units.Place(m_lengthEdit, 92, 50, 40, 13);
  units.Place(new QLabel("bytes", this), 137, 52, 30, 10);
  m_editor = new kv::ui::CHexEdit(kv::ui::HexEditBuild::Benchcore, this);
  m_editor->setObjectName("hex5009");
  units.Place(m_editor, 15, 68, 308, 128);
  // A fixed-pitch font keeps the hex columns lined up.
  m_editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

  m_load = new kv::ui::DialogButton("Load", this);
  m_save = new kv::ui::DialogButton("Save As", this);
  auto* setup = new kv::ui::DialogButton("Setup", this);
  auto* ok = new kv::ui::DialogButton("OK", this);
  m_load->setObjectName("button5020");
  m_save->setObjectName("button5007");
  setup->setObjectName("button5014");
  ok->setObjectName("button1");
  units.Place(m_load, 7, 209, 50, 14);
  units.Place(m_save, 61, 209, 50, 14);
  units.Place(setup, 115, 209, 50, 14);
  units.Place(ok, 281, 209, 50, 14);
  // With OK as the default button, Enter pressed in any control other than a focused button
  // presses OK.
  ok->setDefault(true);

  ConnectInsertCommands(m_editor);
  connect(ok, &QPushButton::clicked, this, &CInputDlg::accept);
  connect(setup, &QPushButton::clicked, this, &CInputDlg::Setup);
  // textEdited fires only on the user's edits, not on setText. The setText calls in OnLengthEdited
  // therefore do not call it again.
  connect(m_lengthEdit, &QLineEdit::textEdited, this, &CInputDlg::OnLengthEdited);
  connect(m_load, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), AllFilesFilter());
    // An empty name means the file dialog was cancelled, and nothing is loaded.
    if (!file.isEmpty()) Load(file.toStdString());
  });
  connect(m_save, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getSaveFileName(this, QString(), QString(), AllFilesFilter());
    if (!file.isEmpty()) SaveAs(file.toStdString());
  });
}

// Only the pointer is kept. The editor reads it in Initialise, so the bytes must stay valid until
// the first exec or Initialise. The length is clamped to 0..kMaxDataLength, so for example -5
// becomes 0.
void CInputDlg::SetData(const uint8_t* data, int length) {
  m_data = data;
  m_length = std::clamp(length, 0, kMaxDataLength);
}

// Initialise reads the mode, and it runs once. The mode must therefore be set before the first
// exec or Initialise.
void CInputDlg::SetMode(int mode) { m_mode = mode; }

int CInputDlg::exec() {
  // Initialise runs only on the first exec. Later execs keep the editor's contents and controls as
  // they were left.
  if (!m_initialised) Initialise();
  return QDialog::exec();
}

void CInputDlg::Initialise() {
  m_initialised = true;
  ShowSettings();
  m_editor->SetOptions(true, true, true, true);
  m_editor->SetBytesPerRow(16);
  // Without data the editor is only given a length, with no bytes copied into it.
  if (m_data != nullptr) {
    m_editor->SetData(m_data, m_length);
  } else {
    m_editor->SetDataLength(m_length);
  }
  // The shown length comes from the editor's logic rather than from m_length.
  m_lengthEdit->setText(QString::number(m_editor->Logic().Length()));
  // Mode 0 is the output view. The title and length label change, the length and bytes become
  // read-only, and Save As moves into Load's place while Load is hidden.
  if (m_mode == 0) {
    m_lengthLabel->setText(kOutputLengthLabel);
    setWindowTitle(kOutputDataCaption);
    m_lengthEdit->setEnabled(false);
    m_editor->SetReadOnly(true);
    m_save->setGeometry(m_load->geometry());
    m_load->hide();
  }
}

void CInputDlg::ShowSettings() {
  // The settings are read again on each call, so settings changed in Setup show here.
  const DriverSettings values = m_services.ReadSettings();
  m_cardPath->setText(QString::fromStdString(values.VirtualCardPath));
  m_filePath->setText(QString::fromStdString(values.FilePath));
  m_fileId->setText(QString::fromStdString(values.FileID));
}

void CInputDlg::OnLengthEdited(const QString& text) {
  const dialogs::LengthEdit edit = EditLength(text.toStdString());
  if (edit.textChanged) m_lengthEdit->setText(QString::fromStdString(edit.text));
  // An out-of-range length shows a message and selects the text so the next keystroke replaces it.
  // m_length and the editor are left unchanged.
  if (edit.outOfRange) {
    m_services.MessageBox(LengthRangeMessage(), kApplicationName, AG_BOX_OK);
    m_lengthEdit->selectAll();
    return;
  }
  // With no length in the result, the editor keeps its length.
  if (edit.length) {
    m_length = *edit.length;
    m_editor->SetDataLength(m_length);
  }
  // The caret goes to the end, also after the text was rewritten above.
  m_lengthEdit->setCursorPosition(m_lengthEdit->text().size());
}

void CInputDlg::Load(const std::string& path) {
  // The file is read into the editor's buffer. On failure a message is shown and the editor is not
  // resized.
  if (!LoadDataFile(path, m_editor->Buffer(), m_length)) {
    m_services.MessageBox(kReadFileError, kApplicationName, AG_BOX_OK);
    return;
  }
  m_editor->SetDataLength(m_length);
  m_editor->setFocus();
}

void CInputDlg::SaveAs(const std::string& path) {
  // Only the editor's logical length is saved, not the whole buffer behind it.
  const std::span<const uint8_t> data(m_editor->Buffer().data(), static_cast<size_t>(m_editor->Logic().Length()));
  if (!SaveDataFile(path, data)) m_services.MessageBox(kSaveFileError, kApplicationName, AG_BOX_OK);
}

void CInputDlg::Setup() {
  // In the output view a loaded card is written back to its image before setup runs. A failed
  // write only warns, and setup still runs.
  if (m_mode == 0) {
    // Into the image the card was loaded from, never the one the settings may name by now.
    KV520::CDebuggerVfs& card = m_services.VirtualCard();
    if (card.HasTree() && card.SaveToImage() != KV520::VFS_OK) {
      m_services.MessageBox(kSaveCardError, kApplicationName, AG_BOX_ICON_WARNING);
    }
  }
  // The shown settings are refreshed only when setup reports true.
  if (m_runSetup(this)) ShowSettings();
}

}  // namespace benchcore::dialogs
