// A UserPort that answers from a script and records every message, for the tests.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "cardshelf/user_port.h"

namespace kv::cardshelf::testing {

class ScriptedUser : public UserPort {
 public:
  void Tell(const std::string& text) override;
  void TellFailure(const std::string& text) override;
  bool Ask(const std::string& text) override;
  SaveAnswer AskSave(const std::string& text) override;
  std::optional<std::string> ChooseOpenPath(const std::string& filter) override;
  std::optional<std::string> ChooseSavePath(const std::string& filter, const std::string& suggested,
                                            const std::string& defaultExtension) override;

  // Answers, used in order; a question without a scripted answer fails the test.
  std::deque<bool> asks;
  std::deque<SaveAnswer> saveAnswers;
  std::deque<std::optional<std::string>> paths;

  std::vector<std::string> told;
  std::vector<std::string> failures;  // told with the error icon
  std::vector<std::string> asked;
};

}  // namespace kv::cardshelf::testing
