// Parsing the three key-file forms into views of their number items. Each parser throws
// tlv_exception on the first rule an item breaks; the views point into the caller's bytes.
#pragma once

#include <cstdint>
#include <span>

#include "tlv_exception.h"

using KeyItemValue = std::span<const uint8_t>;

struct PublicKeyItems {
  KeyItemValue modulus, exponent;
};

struct CrtKeyItems {
  KeyItemValue p, q, dmp1, dmq1, iqmp;
};

struct ExponentKeyItems {
  KeyItemValue modulus, exponent;
};

// Modulus then public exponent (1-4 bytes), both tagged 0.
PublicKeyItems ParsePublicKeyFile(std::span<const uint8_t> file, int cardType);
// p (tagged 1), q, d mod (p-1), d mod (q-1), q^-1 mod p, all of p's length.
CrtKeyItems ParseCrtPrivateKeyFile(std::span<const uint8_t> file, int cardType);
// Modulus and private exponent of equal length, both tagged 0.
ExponentKeyItems ParseExponentPrivateKeyFile(std::span<const uint8_t> file, int cardType);
