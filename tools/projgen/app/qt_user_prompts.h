// Projgen's message boxes shown with Qt.
#pragma once

#include "projgen/user_prompts.h"

class QWidget;

namespace kv::projgen {

class QtUserPrompts : public UserPrompts {
 public:
  explicit QtUserPrompts(QWidget* parent) : parent_(parent) {}
  MessageAnswer Show(const Message& message) override;

 private:
  QWidget* parent_;
};

}  // namespace kv::projgen
