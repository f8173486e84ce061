// A session's open and save of a shared image (Load, then Save back into it) in a sticky
// folder open to all, beside 20,000 names an outsider planted there (unreadable files named
// like the image's journals and claims, and 500 readable journals in a journal's form),
// against the same open and save without them, in the same run. The outsider cannot mark
// the image, which they may not write, so none of it counts or is opened: the planted run
// stays well under 1.5 s an open and save, and close to the reference. Needs root, to play
// the outsider.
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/testing/other_users.h"
#include "platform/testing/temp_dir.h"
#include "vfs/kv520_vfs.h"

namespace {

using KV520::CKV520Vfs;
using kv::platform::testing::kOutsider;

constexpr int kPlanted = 20000;
constexpr int kForged = 500;

// A sticky folder with the image in it and, when `planted`, the outsider's names beside it.
class Place {
 public:
  explicit Place(bool planted) {
    folder_ = temp_.Path() / "pub";
    std::filesystem::create_directory(folder_);
    ::chmod(folder_.c_str(), 01777);
    CKV520Vfs image(0);
    ok_ = image.CreateFolder(0x0001, 5000) == KV520::VFS_OK && image.Save(Image().c_str()) == KV520::VFS_OK &&
          ::chmod(Image().c_str(), 0664) == 0;
    for (int i = 0; planted && ok_ && i < kPlanted + kForged; ++i) {
      char digits[16];
      std::snprintf(digits, sizeof digits, "%08x", static_cast<unsigned>(i));
      const auto path = folder_ / (".card.kvfs." + std::string(digits) + (i % 2 == 0 ? ".bak" : ".lck"));
      const bool forged = i >= kPlanted;
      std::ofstream(path) << (forged ? "KV520 journal 3 4 0\nfake" : "");
      ok_ = ::chown(path.c_str(), kOutsider, kOutsider) == 0 && ::chmod(path.c_str(), forged ? 0644 : 0) == 0;
    }
  }
  bool Ok() const { return ok_; }
  std::string Image() const { return (folder_ / "card.kvfs").string(); }

 private:
  kv::platform::testing::TempDir temp_;
  std::filesystem::path folder_;
  bool ok_ = false;
};

void OpenAndSave(benchmark::State& state) {
  if (::geteuid() != 0) {
    state.SkipWithError("playing the outsider needs root");
    return;
  }
  const Place place(state.range(0) != 0);
  if (!place.Ok()) {
    state.SkipWithError("the image or the planted names could not be made");
    return;
  }
  for (auto _ : state) {
    CKV520Vfs image(0);
    if (image.Load(place.Image().c_str()) != KV520::VFS_OK || image.Save(place.Image().c_str()) != KV520::VFS_OK) {
      state.SkipWithError("the image could not be opened and saved");
      return;
    }
  }
  state.counters["planted"] = static_cast<double>(state.range(0) != 0 ? kPlanted + kForged : 0);
}
BENCHMARK(OpenAndSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
