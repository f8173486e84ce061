// The 42-byte register record of the simulated 8051. The IDE, the driver frame and the
// simulator all exchange registers in this layout; multi-byte fields are little-endian.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct RegisterRecord {
  uint8_t R[8];          // R0-R7 (always register bank 0)
  uint8_t reserved0[8];  // carried through unchanged
  uint32_t PC;           // code-address form: 0xFF000000 plus the 16-bit code address
  uint8_t SP;
  uint8_t PSW;
  uint8_t B;
  uint8_t A;
  uint8_t DPL;
  uint8_t DPH;
  uint8_t reserved1[16];  // carried through unchanged
};
#pragma pack(pop)

static_assert(sizeof(RegisterRecord) == 42);
static_assert(offsetof(RegisterRecord, R) == 0);
static_assert(offsetof(RegisterRecord, reserved0) == 8);
static_assert(offsetof(RegisterRecord, PC) == 16);
static_assert(offsetof(RegisterRecord, SP) == 20);
static_assert(offsetof(RegisterRecord, PSW) == 21);
static_assert(offsetof(RegisterRecord, B) == 22);
static_assert(offsetof(RegisterRecord, A) == 23);
static_assert(offsetof(RegisterRecord, DPL) == 24);
static_assert(offsetof(RegisterRecord, DPH) == 25);
static_assert(offsetof(RegisterRecord, reserved1) == 26);
// The PC field is read and written as a host integer; the record's byte order is the host's.
static_assert(std::endian::native == std::endian::little);

// Code-address form of a 16-bit code address, as the IDE shows program counters.
constexpr uint32_t CODE_ADDRESS_BASE = 0xFF000000u;
