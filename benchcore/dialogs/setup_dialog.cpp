// The setup dialog's window: its controls laid out in dialog units over CSetupDlgLogic.
#include "dialogs/setup_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "dialogs/tree_combo_box.h"
#include "ui/dialog_button.h"
#include "ui/dialog_units.h"
#include "ui/file_filter.h"
#include "ui/pin_field.h"

namespace benchcore::dialogs {
namespace {

// Turns a file filter into the string a QFileDialog takes.
QString QtFilter(const char* filter) { return QString::fromStdString(kv::ui::QtFileFilter(filter)); }

}  // namespace

// The logic holds all the dialog's state. showLoadErrors decides whether the logic's Initialise
// reports a failed image load or an unavailable file path.
CSetupDlg::CSetupDlg(CSetupServices& services, bool showLoadErrors, QWidget* parent)
    : QDialog(parent), m_logic(services, showLoadErrors) {
  setFont(kv::ui::DialogFont());
  setWindowTitle(kSetupCaption);
  const kv::ui::DialogUnits units(font());
  units.SizeDialog(this, 327, 147);

  // The controls are made from the top of the window to its bottom, which is their tab
  // order.
  const auto label = [&](const char* text, int y) { units.Place(new QLabel(text, this), 7, y + 2, 48, 10); };
  label("KV520 VFS:", 10);
  m_path = new QLineEdit(this);
  units.Place(m_path, 57, 10, 138, 13);
  // The image path changes only through browse and new.
  m_path->setReadOnly(true);
  auto* browse = new kv::ui::DialogButton("browse", this);
  auto* create = new kv::ui::DialogButton("new", this);
  auto* modify = new kv::ui::DialogButton("modify", this);
  units.Place(browse, 199, 9, 38, 14);
  units.Place(create, 240, 9, 38, 14);
  units.Place(modify, 281, 9, 38, 14);

  label("File Path:", 31);
  m_picker = new CTreeComboBox(this);
  units.Place(m_picker, 57, 31, 205, 14);
  // The file path is picked from the folder tree, not typed.
  m_picker->SetReadOnly(true);

  label("File ID:", 52);
  m_fileId = new QLineEdit(this);
  units.Place(m_fileId, 57, 52, 50, 13);
  // The length limit works together with the textChanged filter below, which keeps only hex
  // digits.
  m_fileId->setMaxLength(static_cast<int>(kFileIdLength));

  label("Real Card:", 73);
  m_devices = new QComboBox(this);
  units.Place(m_devices, 57, 72, 110, 14);
  auto* refresh = new kv::ui::DialogButton("Refresh", this);
  units.Place(refresh, 171, 72, 50, 14);

  // An upper-case edit whose text stays hidden.
  label("Dev PIN:", 94);
  m_pin = new QLineEdit(this);
  units.Place(m_pin, 57, 94, 110, 13);
  m_pin->setEchoMode(QLineEdit::Password);
  m_verify = new kv::ui::DialogButton("Verify", this);
  units.Place(m_verify, 171, 93, 50, 14);

  auto* ok = new kv::ui::DialogButton("OK", this);
  auto* cancel = new kv::ui::DialogButton("Cancel", this);
  units.Place(ok, 216, 126, 50, 14);
  units.Place(cancel, 270, 126, 50, 14);
  // With OK as the default button, Enter pressed in any control other than a focused button
  // presses OK.
  ok->setDefault(true);
  // The key tests find the controls by these object names.
  for (auto [button, name] : {std::pair<QPushButton*, const char*>{browse, "button5012"}, {create, "button5020"}, {modify, "button5019"},
                              {refresh, "button5014"}, {m_verify, "button5017"}, {ok, "button1"}, {cancel, "button2"}})
    button->setObjectName(name);
  m_path->setObjectName("edit5024");
  m_fileId->setObjectName("edit5022");
  m_devices->setObjectName("combo5013");
  m_pin->setObjectName("edit5016");

  connect(ok, &QPushButton::clicked, this, &CSetupDlg::accept);
  connect(cancel, &QPushButton::clicked, this, &CSetupDlg::reject);
  connect(browse, &QPushButton::clicked, this, [this] {
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(), QtFilter(kImageFilter));
    if (!file.isEmpty()) Browse(file.toStdString());
  });
  connect(create, &QPushButton::clicked, this, [this] {
    QFileDialog chooser(this, QString(), QString(), QtFilter(kImageFilter));
    chooser.setAcceptMode(QFileDialog::AcceptSave);
    // A name chosen without the extension gets kImageExtension. selectedFiles is checked before
    // front() is taken.
    chooser.setDefaultSuffix(kImageExtension);
    if (chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty()) {
      New(chooser.selectedFiles().front().toStdString());
    }
  });
  connect(modify, &QPushButton::clicked, this, &CSetupDlg::Modify);
  connect(refresh, &QPushButton::clicked, this, [this] {
    // RefreshDevices selects token 1 again, or the blank entry when no token is found. The combo
    // is then rebuilt from that.
    m_logic.RefreshDevices();
    ShowDevices();
  });
  // The raw text is passed on. The logic cuts it to kMaxPinLength and does nothing when no token
  // is selected.
  connect(m_verify, &QPushButton::clicked, this, [this] { m_logic.Verify(m_pin->text().toStdString()); });
  // A combo index is an index into the logic's device list, where index 0 is the blank entry.
  connect(m_devices, &QComboBox::currentIndexChanged, this, [this](int index) {
    m_logic.Select(index);
    UpdatePinControls();
  });
  // The field keeps as much as the token's 24 PIN bytes hold (a Chinese character takes
  // two), typed in upper case. On every change, a longer text (typed, also into the middle
  // of a full field, pasted, or a longer CardPassword shown) is cut to its beginning that
  // fits, with the caret at its end.
  kv::ui::LimitPinField(m_pin, kMaxPinLength, kv::ui::PinFieldOverflow::Cut,
                        [](const QString& text) { return QString::fromStdString(UpperCaseText(text.toStdString())); });
  // setText fires textChanged again, but on that pass the kept text equals the text, so it stops.
  // For example, "3f0g" becomes "3F0".
  connect(m_fileId, &QLineEdit::textChanged, this, [this](const QString& text) {
    const QString kept = QString::fromStdString(FilterFileId(text.toStdString()));
    if (kept != text) {
      m_fileId->setText(kept);
      m_fileId->setCursorPosition(kept.size());
    }
  });
}

CSetupDlg::~CSetupDlg() = default;

// The logic goes first because it reads the settings, loads the image and lists its folders. Only
// then do the tree, devices and values exist to be shown.
void CSetupDlg::Initialise() {
  m_initialised = true;
  m_logic.Initialise();
  m_picker->SetTree(m_logic.Tree());
  ShowDevices();
  ShowValues();
}

int CSetupDlg::exec() {
  if (!m_initialised) Initialise();
  return QDialog::exec();
}

void CSetupDlg::ShowValues() {
  const DriverSettings& values = m_logic.Values();
  m_path->setText(QString::fromStdString(values.VirtualCardPath));
  m_picker->SetPathText(values.FilePath);
  m_fileId->setText(QString::fromStdString(values.FileID));
  m_pin->setText(QString::fromStdString(values.CardPassword));
}

void CSetupDlg::TakeValues() {
  DriverSettings& values = m_logic.Values();
  values.VirtualCardPath = m_path->text().toStdString();
  values.FilePath = m_picker->GetPathText();
  values.FileID = m_fileId->text().toStdString();
  values.CardPassword = m_pin->text().toStdString();
}

void CSetupDlg::ShowDevices() {
  // The blocker keeps clear, addItem and setCurrentIndex from calling Select with passing indices,
  // such as -1 during clear. The PIN controls are then updated directly.
  const QSignalBlocker block(m_devices);
  m_devices->clear();
  for (const std::string& entry : m_logic.DeviceEntries()) m_devices->addItem(QString::fromStdString(entry));
  // A selection of -1 leaves no item current.
  m_devices->setCurrentIndex(m_logic.Selection());
  UpdatePinControls();
}

void CSetupDlg::UpdatePinControls() {
  m_pin->setEnabled(m_logic.PinControlsEnabled());
  m_verify->setEnabled(m_logic.PinControlsEnabled());
}

void CSetupDlg::Browse(const std::string& path) {
  // The typed fields, such as the file ID and PIN, are taken first. ShowValues then rewrites every
  // control from the logic, so anything not taken would be lost.
  TakeValues();
  m_logic.Browse(path);
  m_picker->SetTree(m_logic.Tree());
  ShowValues();
}

void CSetupDlg::New(const std::string& path) {
  TakeValues();
  m_logic.New(path);
  m_picker->SetTree(m_logic.Tree());
  ShowValues();
}

void CSetupDlg::Modify() {
  TakeValues();
  m_logic.Modify();
  m_picker->SetTree(m_logic.Tree());
  ShowValues();
}

// The dialog closes only when the logic accepts. Otherwise it stays open with what the user typed.
void CSetupDlg::accept() {
  TakeValues();
  if (m_logic.Accept()) QDialog::accept();
}

}  // namespace benchcore::dialogs
