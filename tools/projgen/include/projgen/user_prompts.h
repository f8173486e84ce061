// The message boxes of Projgen, behind an interface so that the wizard and the IDE set-up
// run without a window: the program shows them with Qt, tests answer them from a script.
#pragma once

#include <string>

namespace kv::projgen {

enum class MessageIcon { Error, Warning, Question, Information };
enum class MessageButtons { Ok, OkCancel, YesNo };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct Message {
  std::string text;     // UTF-8
  std::string caption;  // UTF-8
  MessageIcon icon = MessageIcon::Information;
  MessageButtons buttons = MessageButtons::Ok;
};

// The caption of boxes that name none (the system's) and the application's name.
inline constexpr const char* kDefaultCaption = "错误";
inline constexpr const char* kAppCaption = "Projgen";

class UserPrompts {
 public:
  virtual ~UserPrompts() = default;
  // Shows the box modally and returns the button that closed it.
  virtual MessageAnswer Show(const Message& message) = 0;
};

}  // namespace kv::projgen
