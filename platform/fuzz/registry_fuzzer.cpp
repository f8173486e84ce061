// libFuzzer target: arbitrary bytes as the registry stand-in's file (RegistryTree::FromIni
// and the quoting of value names and values), and one change named by the input.
// A file that is refused names one of its lines. One that is read gives its text back with
// only the parents it does not name added at its end; every key it lists has its parents
// and its subkeys, every value listed reads back with GetValue, and the text read again
// is the same tree. A value that is set reads back through a new parse, whatever its
// bytes; a key that is deleted takes its subkeys with it and nothing else.
//
// Input: key, value name and value lengths (a byte each), the three texts, then the file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/registry.h"
#include "platform/testing/fuzz_check.h"

namespace {

using kv::platform::IniFile;
using kv::platform::RegistryTree;
using kv::platform::testing::FuzzInput;

std::string Text(FuzzInput& input, size_t limit) {
  const auto [bytes, size] = input.Take(input.Byte() % limit);
  return {reinterpret_cast<const char*>(bytes), size};
}

bool IsBelow(std::string_view path, std::string_view key) {
  return path.size() > key.size() && path[key.size()] == '\\' && IniFile::SameName(path.substr(0, key.size()), key);
}

bool InSubtree(std::string_view path, std::string_view key) {
  return IniFile::SameName(path, key) || IsBelow(path, key);
}

// Up to 16 of the keys, spread over them, for the checks that read the whole text for
// each key: all keys would make each input cost the square of its size.
std::vector<std::string> Sample(const std::vector<std::string>& keys) {
  std::vector<std::string> out;
  for (size_t i = 0; i < keys.size(); i += keys.size() / 16 + 1) out.push_back(keys[i]);
  return out;
}

// Every key with its parents, in name order, each once; its direct subkeys; every value as
// GetValue reads it, each name once.
void CheckTree(const RegistryTree& tree) {
  const std::vector<std::string> keys = tree.Keys();
  std::set<std::string> folded;
  std::map<std::string, size_t> children;  // by the folded parent
  for (const std::string& key : keys) {
    folded.insert(IniFile::FoldName(key));
    const size_t last = key.rfind('\\');
    if (last != std::string::npos) ++children[IniFile::FoldName(key.substr(0, last))];
  }
  for (size_t i = 0; i < keys.size(); ++i) {
    KV_FUZZ_CHECK(RegistryTree::IsValidKey(keys[i]));
    if (i > 0) KV_FUZZ_CHECK(IniFile::FoldName(keys[i - 1]) < IniFile::FoldName(keys[i]));
  }
  // Each key's parent is a key, so all its parents are.
  for (const auto& [parent, count] : children) KV_FUZZ_CHECK(folded.contains(parent));
  for (const std::string& key : Sample(keys)) {
    KV_FUZZ_CHECK(tree.HasKey(key));
    const std::vector<std::string> subKeys = tree.SubKeys(key);
    KV_FUZZ_CHECK(subKeys.size() == children[IniFile::FoldName(key)]);
    for (const std::string& sub : subKeys) KV_FUZZ_CHECK(folded.contains(IniFile::FoldName(key + "\\" + sub)));

    const auto values = tree.Values(key);
    for (size_t v = 0; v < values.size(); ++v) {
      if (v > 0) KV_FUZZ_CHECK(IniFile::FoldName(values[v - 1].first) < IniFile::FoldName(values[v].first));
      KV_FUZZ_CHECK(tree.GetValue(key, values[v].first) == values[v].second);
    }
  }
}

// The tree's text, read again: the same keys and values, and nothing more to add.
RegistryTree Reparsed(const RegistryTree& tree) {
  const std::string text = tree.ToIni();
  std::string error;
  std::optional<RegistryTree> again = RegistryTree::FromIni(text, &error);
  KV_FUZZ_CHECK(again.has_value());
  KV_FUZZ_CHECK(again->ToIni() == text);
  KV_FUZZ_CHECK(again->Keys() == tree.Keys());
  for (const std::string& key : Sample(tree.Keys())) KV_FUZZ_CHECK(again->Values(key) == tree.Values(key));
  CheckTree(*again);
  return std::move(*again);
}

size_t LineCount(std::string_view text) {
  size_t lines = 0;
  for (char c : text) lines += c == '\n';
  return lines + (!text.empty() && text.back() != '\n');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzInput input(data, size);
  const std::string key = Text(input, 40);
  const std::string name = Text(input, 24);
  const std::string value = Text(input, 48);
  const auto [fileBytes, fileSize] = input.Rest();
  const std::string_view text(reinterpret_cast<const char*>(fileBytes), fileSize);

  std::string error;
  const std::optional<RegistryTree> tree = RegistryTree::FromIni(text, &error);
  if (!tree) {
    KV_FUZZ_CHECK(error.rfind("line ", 0) == 0);
    const unsigned long line = std::strtoul(error.c_str() + 5, nullptr, 10);
    KV_FUZZ_CHECK(line >= 1 && line <= LineCount(text));
    return 0;
  }
  const std::string ini = tree->ToIni();
  KV_FUZZ_CHECK(ini.compare(0, text.size(), text) == 0);
  CheckTree(*tree);
  (void)Reparsed(*tree);

  RegistryTree changed = *tree;
  if (changed.SetValue(key, name, value)) {
    KV_FUZZ_CHECK(changed.GetValue(key, name) == value);
    const RegistryTree again = Reparsed(changed);
    KV_FUZZ_CHECK(again.GetValue(key, name) == value);
    for (const std::string& other : Sample(tree->Keys()))
      if (!IniFile::SameName(other, key)) KV_FUZZ_CHECK(again.Values(other) == tree->Values(other));
  } else {
    KV_FUZZ_CHECK(!RegistryTree::IsValidKey(key) || name.find('\0') != std::string::npos ||
                  value.find('\0') != std::string::npos);
    KV_FUZZ_CHECK(changed.ToIni() == ini);
  }

  RegistryTree pruned = *tree;
  if (pruned.DeleteKey(key)) {
    const RegistryTree again = Reparsed(pruned);
    std::set<std::string> left;
    for (const std::string& other : again.Keys()) left.insert(IniFile::FoldName(other));
    for (const std::string& other : tree->Keys())
      KV_FUZZ_CHECK(left.contains(IniFile::FoldName(other)) == !InSubtree(other, key));
    for (const std::string& other : Sample(tree->Keys()))
      if (!InSubtree(other, key)) KV_FUZZ_CHECK(again.Values(other) == tree->Values(other));
  } else {
    KV_FUZZ_CHECK(!tree->HasKey(key) && pruned.ToIni() == ini);
  }
  return 0;
}
