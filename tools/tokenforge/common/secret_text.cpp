// Wiping secret texts with a clear the compiler may not drop.
#include "tokenforge/secret_text.h"

#include <openssl/crypto.h>

namespace kv::tokenforge {

void SecretText::Wipe() {
  // The whole capacity: a shorter text may have followed a longer one in the same buffer.
  text_.resize(text_.capacity());
  OPENSSL_cleanse(text_.data(), text_.size());
  text_.clear();
}

void SecretText::Assign(std::string_view text) {
  Wipe();
  // Reserving first keeps the text in one buffer, which Wipe then clears in place.
  text_.reserve(text.size());
  text_.assign(text);
}

}  // namespace kv::tokenforge
