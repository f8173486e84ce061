/*
 * Stands in for the user in tests. Messages are appended to told or failures. Questions are
 * appended to asked and answered from the front of their queue, and an empty queue fails the test
 * and answers false or Cancel. Paths come from one queue that returns no path once it is empty.
 */
#include "scripted_user.h"

#include <gtest/gtest.h>

namespace kv::cardshelf::testing {

void ScriptedUser::Tell(const std::string& text) { told.push_back(text); }

void ScriptedUser::TellFailure(const std::string& text) { failures.push_back(text); }

bool ScriptedUser::Ask(const std::string& text) {
  asked.push_back(text);
  if (asks.empty()) {
    ADD_FAILURE() << "unexpected question: " << text;
    return false;
  }
  const bool answer = asks.front();
  asks.pop_front();
  return answer;
}

SaveAnswer ScriptedUser::AskSave(const std::string& text) {
  asked.push_back(text);
  if (saveAnswers.empty()) {
    ADD_FAILURE() << "unexpected save prompt: " << text;
    return SaveAnswer::Cancel;
  }
  const SaveAnswer answer = saveAnswers.front();
  saveAnswers.pop_front();
  return answer;
}

std::optional<std::string> ScriptedUser::ChooseOpenPath(const std::string&) {
  // An empty path queue gives no path and does not fail the test, unlike the two question queues.
  // A scripted nullopt gives no path in the same way.
  if (paths.empty()) return std::nullopt;
  auto path = paths.front();
  paths.pop_front();
  return path;
}

std::optional<std::string> ScriptedUser::ChooseSavePath(const std::string&, const std::string&, const std::string&) {
  // Save paths come from the same queue as open paths, so a test scripts both in the order they
  // are asked for. The filter, suggestion and extension are ignored.
  return ChooseOpenPath({});
}

}  // namespace kv::cardshelf::testing
