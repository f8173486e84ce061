// A text that holds a secret (a PIN): its bytes are overwritten whenever it changes or
// ends, so the secret does not linger in freed memory after the program is done with it.
#pragma once

#include <string>
#include <string_view>

namespace kv::tokenforge {

class SecretText {
 public:
  SecretText() = default;
  explicit SecretText(std::string_view text) { Assign(text); }
  SecretText(const SecretText& other) { Assign(other.View()); }
  SecretText& operator=(const SecretText& other) {
    if (this != &other) Assign(other.View());
    return *this;
  }
  ~SecretText() { Wipe(); }

  // Replaces the text; the old bytes are wiped first.
  void Assign(std::string_view text);
  // Wipes the bytes and leaves the text empty.
  void Wipe();

  std::string_view View() const { return text_; }
  bool Empty() const { return text_.empty(); }

 private:
  std::string text_;
};

}  // namespace kv::tokenforge
