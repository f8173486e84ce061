// The hardware information page's window.
#include "tokenforge/pages/page_reset.h"

#include <QLineEdit>
#include <QPushButton>

namespace kv::tokenforge {

// The seven hardware fields are stacked 20 units apart from y = 19, each label 2 units below its
// edit's top. The table holds the addresses of the member pointers, so the loop fills serial_ to
// atr_ in one pass. The customer number sits alone in the developer group.
CPageReset::CPageReset(QWidget* parent, const DeviceApi& api) : CTokenPage(parent), logic_(api) {
  setObjectName("CPageReset");
  AddGroup("硬件信息", 7, 4, 304, 158);
  const struct {
    const char* label;
    const char* name;
    QLineEdit** edit;
  } hardware[] = {
      {"硬件序列号：", "edit1007", &serial_}, {"COS版本：", "edit1009", &cosVersion_},
      {"生产日期：", "edit1008", &date_},     {"卡空间：", "edit1011", &space_},
      {"产品名称：", "edit1036", &product_},  {"锁内时间：", "edit1037", &clock_},
      {"ATR：", "edit1015", &atr_},
  };
  int y = 19;
  for (const auto& field : hardware) {
    AddLabel(field.label, 19, y + 2, 64, 8);
    *field.edit = AddEdit(87, y, 212, 14, field.name);
    y += 20;
  }
  AddGroup("开发商信息", 7, 168, 304, 36);
  AddLabel("客户号：", 19, 185, 64, 8);
  customer_ = AddEdit(87, 183, 212, 14, "edit1012");
  // All eight fields are read-only; only ShowFields writes them, from what the logic got from the
  // device.
  for (QLineEdit* edit : {serial_, cosVersion_, date_, space_, customer_, atr_, product_, clock_})
    edit->setReadOnly(true);

  QPushButton* get = AddButton("获取信息", 249, 214, 62, 16, "button1");
  SetDefaultButton(get);
  connect(get, &QPushButton::clicked, this, &CPageReset::OnGetInfo);
}

// Each edit is paired with the logic's string by reference, and the text is read only when setText
// runs.
void CPageReset::ShowFields() {
  const HardwareInfoFields& f = logic_.Fields();
  const struct {
    QLineEdit* edit;
    const std::string& text;
  } shown[] = {{serial_, f.serialNumber}, {cosVersion_, f.cosVersion}, {date_, f.manufactureDate},
               {space_, f.usableSpace},   {customer_, f.customerNumber}, {atr_, f.atr},
               {product_, f.productName}, {clock_, f.clock}};
  for (const auto& field : shown) field.edit->setText(QString::fromStdString(field.text));
}

// The fields are shown whatever the result, so a failure still shows what GetInfo left in them.
void CPageReset::OnGetInfo() {
  const ActionResult result = logic_.GetInfo();
  ShowFields();
  ShowResult(result);
}

}  // namespace kv::tokenforge
