// Images for the writer's tests and benchmark: a full-capacity token image, and a
// comparison of two trees.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vfs/kv520_vfs.h"

namespace kv::tokenforge::testing {

// A KV520 image that uses every byte of the card: the root and three sub-directories, each
// with two sub-directories of its own (the deepest the card allows), 132 files of every
// type and of sizes from 0 up (among them 2038, 2039 and 0 bytes, and ID AB0C), random data,
// and PINs of its own in every directory. Every directory's free space is 0.
std::unique_ptr<KV520::CKV520Vfs> FullCapacityImage(uint32_t seed = 1);

// The differences between two trees, as lines naming the entry; empty when both hold the
// same directories and files (by ID, in any order) with the same types, sizes, data, free
// space and PINs.
std::vector<std::string> TreeDifferences(const KV520::CKV520Vfs& expected, const KV520::CKV520Vfs& actual);

}  // namespace kv::tokenforge::testing
