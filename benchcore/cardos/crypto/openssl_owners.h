// Owners of the OpenSSL objects the RSA code uses.
#pragma once

#include <memory>

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include "vfs/rsa_key_generation.h"

// Each deleter hands the pointer to the matching OpenSSL free call, so a std::unique_ptr built on
// it releases the object on every return path of the RSA code.
struct BnCtxDeleter {
  void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
struct ParamBuildDeleter {
  void operator()(OSSL_PARAM_BLD* build) const { OSSL_PARAM_BLD_free(build); }
};
struct ParamsDeleter {
  void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};

using BnCtxPtr = std::unique_ptr<BN_CTX, BnCtxDeleter>;
using KV520::PkeyCtxPtr;
using KV520::PkeyPtr;
using ParamBuildPtr = std::unique_ptr<OSSL_PARAM_BLD, ParamBuildDeleter>;
using ParamsPtr = std::unique_ptr<OSSL_PARAM, ParamsDeleter>;
