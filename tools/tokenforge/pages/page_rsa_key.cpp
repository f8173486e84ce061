// The RSA key page's window.
#include "tokenforge/pages/page_rsa_key.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>

#include "tokenforge/dev_pin_prompt.h"
#include "ui/file_filter.h"

namespace kv::tokenforge {

// prompt_ calls PromptDevPin with this page as its second argument, and each RsaKeyLogic built in
// OnCreate receives it.
CPageRsaKey::CPageRsaKey(QWidget* parent, const DeviceApi& api)
    : CTokenPage(parent), api_(api), prompt_([this](KVContext* context) { return PromptDevPin(context, this); }) {
  setObjectName("CPageRsaKey");
  AddGroup("卡片文件", 7, 4, 304, 84);
  AddLabel("文件在加密锁上的路径：", 15, 19, 100, 8);
  tokenPath_ = AddEdit(117, 17, 186, 14, "edit1013");
  AddLabel("公钥文件ID：", 15, 41, 52, 8);
  publicId_ = AddEdit(69, 39, 80, 14, "edit1014");
  AddLabel("私钥文件ID：", 165, 41, 52, 8);
  privateId_ = AddEdit(223, 39, 80, 14, "edit1011");
  AddLabel("位数：", 15, 63, 52, 8);
  size_ = AddDropList(69, 61, 80, 14, "combo1012");
  // RsaKeyLogic parses the selected item's text of kRsaKeySizeTexts as a decimal bit count, and
  // that of kRsaExponentTexts likewise, so the items must keep the arrays' order.
  for (const char* text : kRsaKeySizeTexts) size_->addItem(QString::fromUtf8(text));
  AddLabel("E：", 165, 63, 52, 8);
  exponent_ = AddDropList(223, 61, 80, 14, "combo1015");
  for (const char* text : kRsaExponentTexts) exponent_->addItem(QString::fromUtf8(text));
  // The logic accepts a key ID only when it is exactly four characters long, so longer input is
  // stopped here.
  for (QLineEdit* id : {publicId_, privateId_}) id->setMaxLength(4);

  AddGroup("PC文件", 7, 94, 304, 78);
  AddLabel("公钥文件保存路径(可不填)：", 15, 108, 200, 8);
  publicPath_ = AddEdit(15, 119, 230, 14, "edit1007");
  QPushButton* browsePublic = AddButton("浏览", 253, 119, 50, 14, "button1008");
  AddLabel("私钥文件保存路径(可不填)：", 15, 139, 200, 8);
  privatePath_ = AddEdit(15, 150, 230, 14, "edit1009");
  QPushButton* browsePrivate = AddButton("浏览", 253, 150, 50, 14, "button1010");

  AddGroup("说明", 7, 178, 304, 46);
  AddLabel("生成密钥对是在卡内执行的，您需要等待几秒钟，生成后会在指定的文件ID建立公钥和私钥文件，"
           "如果选择了PC文件的保存路径，将会把公私钥文件保存在PC文件中以备份",
           15, 191, 288, 28);

  QPushButton* create = AddButton("创建密钥对", 241, 231, 70, 16, "button1");
  SetDefaultButton(create);

  connect(create, &QPushButton::clicked, this, &CPageRsaKey::OnCreate);
  connect(browsePublic, &QPushButton::clicked, this, &CPageRsaKey::OnBrowsePublic);
  connect(browsePrivate, &QPushButton::clicked, this, &CPageRsaKey::OnBrowsePrivate);
  // A token path is filtered in path mode (true), the two file IDs in plain ID mode (false).
  connect(tokenPath_, &QLineEdit::textEdited, this, [this] { FilterIdEditor(tokenPath_, true); });
  connect(publicId_, &QLineEdit::textEdited, this, [this] { FilterIdEditor(publicId_, false); });
  connect(privateId_, &QLineEdit::textEdited, this, [this] { FilterIdEditor(privateId_, false); });
  ShowFields();
}

// fields_ is the page's own copy; a fresh RsaKeyLogic receives it on each create.
void CPageRsaKey::TakeFields() {
  fields_.publicPcPath = publicPath_->text().toStdString();
  fields_.privatePcPath = privatePath_->text().toStdString();
  fields_.tokenPath = tokenPath_->text().toStdString();
  fields_.publicId = publicId_->text().toStdString();
  fields_.privateId = privateId_->text().toStdString();
  fields_.sizeIndex = size_->currentIndex();
  fields_.exponentIndex = exponent_->currentIndex();
}

void CPageRsaKey::ShowFields() {
  publicPath_->setText(QString::fromStdString(fields_.publicPcPath));
  privatePath_->setText(QString::fromStdString(fields_.privatePcPath));
  tokenPath_->setText(QString::fromStdString(fields_.tokenPath));
  publicId_->setText(QString::fromStdString(fields_.publicId));
  privateId_->setText(QString::fromStdString(fields_.privateId));
  size_->setCurrentIndex(fields_.sizeIndex);
  exponent_->setCurrentIndex(fields_.exponentIndex);
}

// The widgets are reloaded from fields_, the page's copy, which Create works on only through its
// own logic object. So they show what was taken, followed by the result message.
void CPageRsaKey::OnCreate() {
  TakeFields();
  RsaKeyLogic logic(api_, prompt_);
  logic.Fields() = fields_;
  const ActionResult result = logic.Create();
  ShowFields();
  ShowResult(result);
}

// The first TakeFields keeps the other widgets' current texts in fields_ while the chooser is
// open. A set chooser_ replaces the save dialog. An empty path, from a cancel or no selection,
// leaves the edit and the fields as they were. Otherwise the chosen path goes into the edit and,
// through the second TakeFields, into fields_.
void CPageRsaKey::Browse(QLineEdit* edit, const char* suffix, const char* filter) {
  TakeFields();
  QString path;
  if (chooser_) {
    path = chooser_(QString::fromUtf8(suffix), QString::fromStdString(kv::ui::QtFileFilter(filter)));
  } else {
    QFileDialog dialog(this, QString(), QString(), QString::fromStdString(kv::ui::QtFileFilter(filter)));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromUtf8(suffix));
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) path = dialog.selectedFiles().front();
  }
  if (path.isEmpty()) return;
  edit->setText(path);
  TakeFields();
}

void CPageRsaKey::OnBrowsePublic() {
  // The suffix is added by the save dialog when a name is typed without one.
  Browse(publicPath_, "pub", "RSA public key files (*.pub)|*.pub|All Files (*.*)|*.*||");
}

void CPageRsaKey::OnBrowsePrivate() {
  Browse(privatePath_, "pri", "RSA private key files (*.pri)|*.pri|All Files (*.*)|*.*||");
}


}  // namespace kv::tokenforge
