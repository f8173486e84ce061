// The key-file reader's failure: a small code saying which rule an item broke. It is
// thrown while a key file is parsed and caught by the key loaders, which answer
// VFS_E_BAD_KEY_FILE; it never leaves them.
#pragma once

#include <cstdint>
#include <exception>

class tlv_exception : public std::exception {
 public:
  enum Code : uint8_t {
    ITEM_TRUNCATED = 0,
    WRONG_TAG = 1,
    EXPONENT_LENGTH = 2,
    KEY_SIZE_NOT_ALLOWED = 3,
    UNEQUAL_LENGTHS = 4,
  };

  explicit tlv_exception(Code code) : m_code(code) {}
  Code code() const { return m_code; }
  const char* what() const noexcept override;

 private:
  Code m_code;
};
