// Invariant checks of the fuzz harnesses. A failed check prints what failed and aborts, so
// that libFuzzer keeps the input as a finding and the corpus replay test fails on it.
#pragma once

#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <utility>

namespace kv::platform::testing {

// The input being replayed, printed with a failed check (set by the corpus replay).
inline const char* fuzzInputName = nullptr;

[[noreturn]] inline void FuzzCheckFailed(const char* expression, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: fuzz check failed: %s%s%s\n", file, line, expression,
               fuzzInputName != nullptr ? " on input " : "", fuzzInputName != nullptr ? fuzzInputName : "");
  std::abort();
}

// Reads an input front to back; past its end every value reads as 0 and every span is empty.
class FuzzInput {
 public:
  FuzzInput(const unsigned char* data, std::size_t size) : data_(data), size_(size) {}
  unsigned char Byte() { return at_ < size_ ? data_[at_++] : 0; }
  unsigned Word() {  // big-endian
    const unsigned high = Byte();
    return high << 8 | Byte();
  }
  // The next `n` bytes, or fewer at the end.
  std::pair<const unsigned char*, std::size_t> Take(std::size_t n) {
    const std::size_t count = n < size_ - at_ ? n : size_ - at_;
    const unsigned char* start = data_ + at_;
    at_ += count;
    return {start, count};
  }
  std::pair<const unsigned char*, std::size_t> Rest() { return Take(size_ - at_); }
  bool Empty() const { return at_ >= size_; }

 private:
  const unsigned char* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace kv::platform::testing

#define KV_FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::kv::platform::testing::FuzzCheckFailed(#condition, __FILE__, __LINE__))
