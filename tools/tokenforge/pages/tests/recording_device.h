// A device table for the pages' tests: the real library's functions, each call's name
// recorded in order, and single entries replaceable to play answers the emulated token
// cannot give.
#pragma once

#include <string>
#include <vector>

#include "tokenforge/pages/device_api.h"

namespace kv::tokenforge::testing {

// Every entry of api_ forwards to the same entry of real_ and calls Note after the library
// returns, so Calls lists only calls that have completed. An entry that a test replaces through
// Api() calls neither real_ nor Note, so it appears nowhere in Calls or in the captured arguments.
class RecordingDevice {
 public:
  // Each lambda captures this, so a copy or move of the object would keep a table pointing back at
  // the original; construct it in place and leave it there.
  RecordingDevice() : real_(RealDevice()) {
    api_.Enum = [this](KVContext* c, uint32_t* n) { return Note("KVEnum", real_.Enum(c, n)); };
    api_.Open = [this](KVContext* c) { return Note("KVOpen", real_.Open(c)); };
    api_.Close = [this](KVContext* c) { return Note("KVClose", real_.Close(c)); };
    api_.ChangeDir = [this](KVContext* c, const char* p) {
      // The path is recorded before it is forwarded, so it is kept even when the library rejects
      // it.
      paths_.emplace_back(p);
      return Note("KVChangeDir", real_.ChangeDir(c, p));
    };
    api_.CreateFile = [this](KVContext* c, const char* id, uint32_t size, uint32_t type) {
      return Note("KVCreateFile", real_.CreateFile(c, id, size, type));
    };
    api_.WriteFile = [this](KVContext* c, const char* id, uint32_t offset, const uint8_t* data, uint32_t length) {
      // Only each write's length is kept, not its data or offset; tests use this to see how a file
      // was split into writes.
      pieces_.push_back(length);
      return Note("KVWriteFile", real_.WriteFile(c, id, offset, data, length));
    };
    api_.Execute = [this](KVContext* c, const char* id, const uint8_t* in, uint32_t inLength, uint8_t* out,
                          uint32_t capacity, uint32_t* returned) {
      return Note("KVExecute", real_.Execute(c, id, in, inLength, out, capacity, returned));
    };
    api_.VerifyPin = [this](KVContext* c, const uint8_t* pin, uint32_t length, uint32_t type) {
      // The PIN is copied with its full length, zero padding included, so a test can compare
      // against padded strings.
      verifiedPin_.assign(reinterpret_cast<const char*>(pin), length);
      return Note("KVVerifyPin", real_.VerifyPin(c, pin, length, type));
    };
    api_.ChangePin = [this](KVContext* c, const uint8_t* o, uint32_t ol, const uint8_t* n, uint32_t nl, uint32_t type,
                            uint32_t tries) {
      sentPins_.assign(reinterpret_cast<const char*>(o), ol);
      sentNewPin_.assign(reinterpret_cast<const char*>(n), nl);
      // The old and the new PIN are captured separately; the tries argument is passed on without
      // being recorded.
      return Note("KVChangePin", real_.ChangePin(c, o, ol, n, nl, type, tries));
    };
    api_.GenRsaKey = [this](KVContext* c, uint32_t bits, uint32_t e, const char* pub, const char* pri, uint8_t* pk,
                            uint32_t* pl, uint8_t* sk, uint32_t* sl) {
      return Note("KVGenRsaKey", real_.GenRsaKey(c, bits, e, pub, pri, pk, pl, sk, sl));
    };
    api_.Control = [this](KVContext* c, uint32_t code, const uint8_t* in, uint32_t inLength, uint8_t* out,
                          uint32_t capacity, uint32_t* returned) {
      // Only the control code is recorded; the input and output buffers are not inspected.
      controls_.push_back(code);
      return Note("KVControl", real_.Control(c, code, in, inLength, out, capacity, returned));
    };
  }

  DeviceApi& Api() { return api_; }
  const DeviceApi& Real() const { return real_; }
  const std::vector<std::string>& Calls() const { return calls_; }
  const std::vector<uint32_t>& Pieces() const { return pieces_; }
  const std::vector<uint32_t>& Controls() const { return controls_; }
  const std::vector<std::string>& Paths() const { return paths_; }
  const std::string& SentOldPin() const { return sentPins_; }
  const std::string& SentNewPin() const { return sentNewPin_; }
  const std::string& VerifiedPin() const { return verifiedPin_; }  // the last KVVerifyPin's
  int Count(const std::string& name) const {
    int n = 0;
    for (const std::string& call : calls_) n += call == name;
    return n;
  }
  // The three captured PIN strings are left alone, so after a Clear they still hold the values
  // from the last calls made before it.
  void Clear() {
    calls_.clear();
    pieces_.clear();
    controls_.clear();
    paths_.clear();
  }

 private:
  // Returning the result unchanged lets each lambda record the call and forward the library's
  // answer in a single expression.
  uint32_t Note(const char* name, uint32_t result) {
    calls_.emplace_back(name);
    return result;
  }

  // This is a reference, so the table that RealDevice() returns must outlive this object.
  const DeviceApi& real_;
  DeviceApi api_;
  std::vector<std::string> calls_;
  std::vector<uint32_t> pieces_;
  std::vector<uint32_t> controls_;
  std::vector<std::string> paths_;
  std::string sentPins_;
  std::string sentNewPin_;
  std::string verifiedPin_;
};

}  // namespace kv::tokenforge::testing
