// What the program's logic asks of the person at the screen: message boxes, the framework's
// save prompt and the file choosers. The widgets answer with Qt's boxes and dialogs, tests
// with scripted answers, so every command runs without a window.
#pragma once

#include <optional>
#include <string>

namespace kv::cardshelf {

enum class SaveAnswer { Yes, No, Cancel };

class UserPort {
 public:
  virtual ~UserPort() = default;
  // An information box captioned with the application name, OK alone.
  virtual void Tell(const std::string& text) = 0;
  // The same with the error icon: a failure that cost the user something (a save).
  virtual void TellFailure(const std::string& text) = 0;
  // A Yes/No box with the caption "询问" and the question icon; true for Yes.
  virtual bool Ask(const std::string& text) = 0;
  // The framework's Yes/No/Cancel save prompt.
  virtual SaveAnswer AskSave(const std::string& text) = 0;
  // File choosers; nothing when the person cancels. `filter` is the framework's
  // "name|pattern|...||" form, `suggested` the proposed file name.
  virtual std::optional<std::string> ChooseOpenPath(const std::string& filter) = 0;
  virtual std::optional<std::string> ChooseSavePath(const std::string& filter, const std::string& suggested,
                                                    const std::string& defaultExtension) = 0;
};

// Replaces %1, %2, ... in `pattern` by the arguments, in order.
std::string FormatText(const std::string& pattern, std::initializer_list<std::string> args);

// "%s操作失败, 错误信息：%s!" for an operation and a text of the image library (GBK),
// in UTF-8.
std::string OperationFailedText(const char* operation, const char* gbkErrorText);

}  // namespace kv::cardshelf
