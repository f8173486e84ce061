// The UserPort of the running program: Qt message boxes and file dialogs.
#pragma once

#include "cardshelf/user_port.h"

class QWidget;

namespace kv::cardshelf {

// Each method opens a modal box or file dialog over m_parent.
class QtUserPort : public UserPort {
 public:
  explicit QtUserPort(QWidget* parent = nullptr) : m_parent(parent) {}
  // Lets the port exist before the window that should own its boxes. With a null parent the boxes
  // are top-level.
  void SetParent(QWidget* parent) { m_parent = parent; }

  void Tell(const std::string& text) override;
  void TellFailure(const std::string& text) override;
  bool Ask(const std::string& text) override;
  SaveAnswer AskSave(const std::string& text) override;
  std::optional<std::string> ChooseOpenPath(const std::string& filter) override;
  std::optional<std::string> ChooseSavePath(const std::string& filter, const std::string& suggested,
                                            const std::string& defaultExtension) override;

 private:
  // Not owned by the port.
  QWidget* m_parent;
};

}  // namespace kv::cardshelf
