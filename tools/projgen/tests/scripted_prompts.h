// Message boxes answered by a test: every box shown is recorded; questions take their
// answers from a queue, and a question without a queued answer fails the test.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "projgen/user_prompts.h"

namespace kv::projgen::testing {

class ScriptedPrompts : public UserPrompts {
 public:
  MessageAnswer Show(const Message& message) override;

  void Answer(MessageAnswer answer) { answers_.push_back(answer); }
  const std::vector<Message>& Shown() const { return shown_; }
  // The texts of the boxes shown, in order.
  std::vector<std::string> Texts() const;
  void Clear() { shown_.clear(); }

 private:
  std::deque<MessageAnswer> answers_;
  std::vector<Message> shown_;
};

}  // namespace kv::projgen::testing
