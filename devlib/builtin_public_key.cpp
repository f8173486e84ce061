// The public half of the kit's channel-key pair (512 bits, exponent 65537). Every token
// holds the private half; the emulated token reads it from emulator/keys/kv520_channel_key.pem.
#include "internal/channel_key.h"

namespace kv::devlib {

const RsaPublicKey kRsaPublicKey = {
    512,
    {
        // 64 zero bytes, then the modulus
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0xC8, 0x30, 0x57, 0xAE, 0x6B, 0xB3, 0xE7, 0xF0,
        0x6F, 0x3A, 0x7B, 0x89, 0x55, 0xED, 0x2F, 0xB9,
        0xC2, 0xBB, 0xC6, 0xFD, 0xCA, 0x45, 0x88, 0x60,
        0xCF, 0x86, 0x30, 0xD1, 0x57, 0x26, 0x9C, 0x30,
        0x9A, 0x67, 0x02, 0xAE, 0xDE, 0x69, 0x2D, 0x1B,
        0x4F, 0x3E, 0xE3, 0x68, 0xC5, 0xB7, 0x72, 0x97,
        0x71, 0x44, 0xEF, 0xCB, 0x8F, 0x57, 0x87, 0x8E,
        0x9D, 0xD5, 0x8A, 0x6B, 0x1D, 0x3D, 0x1B, 0x3D,
    },
    {
        // 125 zero bytes, then 65537
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x00, 0x01,
    },
};

}  // namespace kv::devlib
