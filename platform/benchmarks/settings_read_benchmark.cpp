// Reading and listing the largest settings files the kit accepts (just under the 1 MiB
// bound), each against a reference in the same iteration: the same bytes parsed into
// lines with every line classified once (IniFile::Lines()), which any reader of the file
// must do. The counter x_reference is the reader's time over the reference's; a reader
// that is linear in the file keeps it small and the same at every size (the argument, in
// KiB), where one that costs the square of the file's size grows with it:
//   - IniFile::Keys() of one section of many keys;
//   - IniFile::Sections() of many one-key sections;
//   - LoadRegistry of a registry.ini of many keys of one value each, whose parents the
//     file does not name (the reference reads the same file with LoadSettingsFile);
//   - LoadRegistry and RegistryTree::Values() of one key of many values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "platform/ini_file.h"
#include "platform/registry.h"
#include "platform/settings_file.h"
#include "platform/testing/temp_dir.h"

namespace {

using kv::platform::IniFile;
using kv::platform::RegistryTree;
using Clock = std::chrono::steady_clock;

constexpr std::string_view kRegistryKey = "HKEY_CURRENT_USER\\Software\\KV520";

// `head` and then as many `item(i)` as fit in `kib` KiB, at most the largest file the kit reads.
std::string Fill(std::string head, size_t kib, const std::function<std::string(int)>& item, int& items) {
  const size_t limit = std::min<size_t>(kib * 1024, kv::platform::kLargestIniFile);
  std::string text = std::move(head);
  for (items = 0;; ++items) {
    const std::string next = item(items);
    if (text.size() + next.size() > limit) return text;
    text += next;
  }
}

// Times `read` and `reference` in each iteration; the benchmark's time is the reader's.
void Compare(benchmark::State& state, size_t bytes, int items, const std::function<bool()>& read,
             const std::function<bool()>& reference) {
  double readSeconds = 0, referenceSeconds = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    const bool readOk = read();
    const auto middle = Clock::now();
    const bool referenceOk = reference();
    const auto end = Clock::now();
    if (!readOk || !referenceOk) {
      state.SkipWithError("the file did not read as written");
      return;
    }
    const double seconds = std::chrono::duration<double>(middle - start).count();
    readSeconds += seconds;
    referenceSeconds += std::chrono::duration<double>(end - middle).count();
    state.SetIterationTime(seconds);
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["items"] = items;
  state.counters["reference_s"] = referenceSeconds / static_cast<double>(state.iterations());
  state.counters["x_reference"] = readSeconds / referenceSeconds;
}

bool LinesOf(std::string_view text, size_t lines) { return IniFile(text).Lines().size() == lines; }

size_t LineCount(std::string_view text) { return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')); }

void KeysOfOneSection(benchmark::State& state) {
  int items = 0;
  const std::string text =
      Fill("[Tools]\n", state.range(0), [](int i) { return "Key" + std::to_string(i) + "=value\n"; }, items);
  Compare(state, text.size(), items, [&] { return IniFile(text).Keys("tools").size() == size_t(items); },
          [&] { return LinesOf(text, LineCount(text)); });
}
BENCHMARK(KeysOfOneSection)->Arg(64)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);

void SectionsOfOneKey(benchmark::State& state) {
  int items = 0;
  const std::string text =
      Fill("", state.range(0), [](int i) { return "[Section" + std::to_string(i) + "]\nk=v\n"; }, items);
  Compare(state, text.size(), items, [&] { return IniFile(text).Sections().size() == size_t(items); },
          [&] { return LinesOf(text, LineCount(text)); });
}
BENCHMARK(SectionsOfOneKey)->Arg(64)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);

// A registry file in a private folder of its own.
class RegistryFile {
 public:
  explicit RegistryFile(const std::string& text) : file_(folder_.Path() / "registry.ini") {
    std::ofstream(file_, std::ios::binary) << text;
  }
  const std::filesystem::path& Path() const { return file_; }

  // The reference: the same file read as a settings file and its lines classified once.
  bool ReadLines(size_t lines) const {
    const std::optional<IniFile> ini = kv::platform::LoadSettingsFile(file_);
    return ini && ini->Lines().size() == lines;
  }

 private:
  kv::platform::testing::TempDir folder_{"kv520-settings-bench-"};
  std::filesystem::path file_;
};

void RegistryOfOneValueKeys(benchmark::State& state) {
  int items = 0;
  const std::string text = Fill("", state.range(0), [](int i) {
    const std::string n = std::to_string(i);
    return "[" + std::string(kRegistryKey) + "\\Key" + n + "]\n@=\"value " + n + "\"\n";
  }, items);
  const RegistryFile file(text);
  Compare(state, text.size(), items, [&] {
    RegistryTree tree;
    return kv::platform::LoadRegistry(file.Path(), tree, nullptr) && tree.HasKey(kRegistryKey);
  }, [&] { return file.ReadLines(LineCount(text)); });
}
BENCHMARK(RegistryOfOneValueKeys)->Arg(64)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);

void RegistryKeyOfManyValues(benchmark::State& state) {
  int items = 0;
  const std::string text = Fill("[" + std::string(kRegistryKey) + "]\n", state.range(0), [](int i) {
    const std::string n = std::to_string(i);
    return "\"name " + n + "\"=\"value " + n + "\"\n";
  }, items);
  const RegistryFile file(text);
  Compare(state, text.size(), items, [&] {
    RegistryTree tree;
    return kv::platform::LoadRegistry(file.Path(), tree, nullptr) && tree.Values(kRegistryKey).size() == size_t(items);
  }, [&] { return file.ReadLines(LineCount(text)); });
}
BENCHMARK(RegistryKeyOfManyValues)->Arg(64)->Arg(1024)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
