// Message boxes answered from a test's script.
#include "scripted_prompts.h"

#include <gtest/gtest.h>

namespace kv::projgen::testing {

// Every box is recorded, even one with only an Ok button, and such a box takes no queued answer.
// An unscripted question logs a non-fatal test failure and still returns No for YesNo or Cancel
// otherwise, so the code under test can go on.
MessageAnswer ScriptedPrompts::Show(const Message& message) {
  shown_.push_back(message);
  if (message.buttons == MessageButtons::Ok) return MessageAnswer::Ok;
  if (answers_.empty()) {
    ADD_FAILURE() << "unexpected question: " << message.text;
    return message.buttons == MessageButtons::YesNo ? MessageAnswer::No : MessageAnswer::Cancel;
  }
  const MessageAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

// Copies only the text of each recorded box, in the order Show saw them.
std::vector<std::string> ScriptedPrompts::Texts() const {
  std::vector<std::string> texts;
  for (const auto& m : shown_) texts.push_back(m.text);
  return texts;
}

}  // namespace kv::projgen::testing
