// A menu as a program describes it (in place of a menu resource): top-level items that
// open popups, popups holding commands, separators and further popups. Texts are UTF-8,
// "&" marks the mnemonic and a tab separates the key text ("新建(&N)\tCtrl+N").
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kv::ui {

struct MenuTemplateItem {
  std::string text;
  unsigned id = 0;  // the command; 0 for separators and popups
  bool separator = false;
  bool isPopup = false;
  std::vector<MenuTemplateItem> items;  // a popup's items

  static MenuTemplateItem Command(std::string text, unsigned id) {
    MenuTemplateItem item;
    item.text = std::move(text);
    item.id = id;
    return item;
  }
  static MenuTemplateItem Separator() {
    MenuTemplateItem item;
    item.separator = true;
    return item;
  }
  static MenuTemplateItem Popup(std::string text, std::vector<MenuTemplateItem> items) {
    MenuTemplateItem item;
    item.text = std::move(text);
    item.isPopup = true;
    item.items = std::move(items);
    return item;
  }
};

// The top-level items; for a menu bar each of them must be a popup.
using MenuTemplate = std::vector<MenuTemplateItem>;

}  // namespace kv::ui
