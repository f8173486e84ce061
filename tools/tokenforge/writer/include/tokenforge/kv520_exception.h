// The exception that carries one device code out of a failing device call of the image
// writer. It never leaves the writer's thread: the thread ends with its code.
#pragma once

#include <cstdint>
#include <exception>

namespace kv::tokenforge {

class kv520_exception : public std::exception {
 public:
  explicit kv520_exception(uint32_t errorCode) : code(errorCode) {}
  ~kv520_exception() override;

  // The device library's result code (a KV_E_ code or a raw status word).
  uint32_t code;
};

}  // namespace kv::tokenforge
