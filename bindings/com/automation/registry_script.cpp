// Parser and interpreter of registration scripts.
#include "automation/registry_script.h"

#include <cctype>
#include <memory>
#include <optional>
#include <vector>

namespace kv::com {
namespace {

// One parsed key and its subtree. noRemove keeps the key on unregister, and forceRemove deletes it
// before it is created again on register.
struct ScriptKey {
  std::string name;
  bool noRemove = false;
  bool forceRemove = false;
  std::optional<std::string> defaultValue;
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<ScriptKey> subKeys;
};

// A recursive-descent parser over the script. pos_ and line_ advance together, and the first
// failure's message is kept in error_.
class Parser {
 public:
  Parser(std::string_view text, const std::map<std::string, std::string>& variables)
      : text_(text), variables_(variables) {}

  // The root keys, or nothing with `error_` set.
  std::optional<std::vector<ScriptKey>> Parse() {
    std::vector<ScriptKey> roots;
    // Each top-level entry is a root name followed by a braced body. A blank script yields no
    // roots and succeeds.
    while (SkipBlanks()) {
      auto name = Word();
      if (!name) return std::nullopt;
      ScriptKey root;
      // Short forms are mapped to full names, so HKCR becomes HKEY_CLASSES_ROOT; any other name is
      // checked as given.
      root.name = RootName(*name);
      // A backslash would let one name span several levels of the tree, so it is refused here and
      // in Body.
      if (!kv::platform::RegistryTree::IsValidKey(root.name) || root.name.find('\\') != std::string::npos) {
        Fail("invalid root key '" + root.name + "'");
        return std::nullopt;
      }
      root.noRemove = true;  // a root is never removed
      if (!Expect('{') || !Body(root)) return std::nullopt;
      roots.push_back(std::move(root));
    }
    return roots;
  }

  const std::string& Error() const { return error_; }

 private:
  static std::string RootName(const std::string& name) {
    if (name == "HKCR") return "HKEY_CLASSES_ROOT";
    if (name == "HKCU") return "HKEY_CURRENT_USER";
    if (name == "HKLM") return "HKEY_LOCAL_MACHINE";
    return name;
  }

  // Skips blanks and reports whether text is left.
  bool SkipBlanks() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) {
      if (text_[pos_] == '\n') ++line_;
      ++pos_;
    }
    return pos_ < text_.size();
  }

  bool Fail(const std::string& why) {
    // Later failures raised while the parser unwinds do not overwrite the first message.
    if (error_.empty()) error_ = "line " + std::to_string(line_) + ": " + why;
    return false;
  }

  // Does not consume the character, and is false at the end of the text.
  bool Peek(char c) { return SkipBlanks() && text_[pos_] == c; }

  bool Expect(char c) {
    if (!Peek(c)) return Fail(std::string("'") + c + "' expected");
    ++pos_;
    return true;
  }

  // A bare word or a quoted text (with variables replaced).
  std::optional<std::string> Word() {
    if (!SkipBlanks()) {
      Fail("unexpected end of the script");
      return std::nullopt;
    }
    // Quoted text starts at a single quote. A bare word ends at a blank, a brace, '=' or a quote,
    // so "key{" gives "key".
    if (text_[pos_] == '\'') return Quoted();
    size_t start = pos_;
    while (pos_ < text_.size()) {
      char c = text_[pos_];
      if (std::isspace(static_cast<unsigned char>(c)) || c == '{' || c == '}' || c == '=' || c == '\'') break;
      ++pos_;
    }
    // This happens when the word would begin with '{', '}' or '='.
    if (pos_ == start) {
      Fail("a name expected");
      return std::nullopt;
    }
    return std::string(text_.substr(start, pos_ - start));
  }

  std::optional<std::string> Quoted() {
    std::string raw;
    for (++pos_;; ++pos_) {
      if (pos_ >= text_.size()) {
        Fail("unterminated quoted text");
        return std::nullopt;
      }
      char c = text_[pos_];
      if (c == '\n') ++line_;
      if (c == '\'') {
        // Two quotes in a row inside quoted text stand for one, so 'it''s' reads as it's.
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
          raw += '\'';
          ++pos_;
          continue;
        }
        ++pos_;
        break;
      }
      raw += c;
    }
    // Variables are replaced only in quoted text; bare words are taken literally.
    return Replace(raw);
  }

  std::optional<std::string> Replace(const std::string& raw) {
    std::string out;
    for (size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] != '%') {
        out += raw[i];
        continue;
      }
      // %name% is looked up in `variables`, and %% yields one percent sign, so '100%%' becomes
      // 100%. A lone % fails.
      size_t end = raw.find('%', i + 1);
      if (end == std::string::npos) {
        Fail("unterminated variable in '" + raw + "'");
        return std::nullopt;
      }
      std::string name = raw.substr(i + 1, end - i - 1);
      if (name.empty()) {
        out += '%';
      } else if (auto it = variables_.find(name); it != variables_.end()) {
        out += it->second;
      } else {
        Fail("unknown variable %" + name + "%");
        return std::nullopt;
      }
      // Resumes after the closing percent sign.
      i = end;
    }
    return out;
  }

  // "= s 'text'"
  std::optional<std::string> StringValue() {
    if (!Expect('=')) return std::nullopt;
    auto type = Word();
    if (!type) return std::nullopt;
    // Only the type letter s is accepted, so "= d '1'" fails.
    if (*type != "s") {
      Fail("only string values (s) are supported");
      return std::nullopt;
    }
    if (!Peek('\'')) {
      Fail("a quoted value expected");
      return std::nullopt;
    }
    return Quoted();
  }

  // The entries between braces, after the '{'.
  bool Body(ScriptKey& key) {
    while (true) {
      if (!SkipBlanks()) return Fail("'}' expected");
      if (text_[pos_] == '}') {
        ++pos_;
        return true;
      }
      auto word = Word();
      if (!word) return false;
      // "val name = s 'text'" adds a named value to the current key instead of a subkey.
      if (*word == "val") {
        auto name = Word();
        if (!name) return false;
        auto value = StringValue();
        if (!value) return false;
        key.values.emplace_back(std::move(*name), std::move(*value));
        continue;
      }
      ScriptKey sub;
      // Flags may come before a key name in any number and order, so "NoRemove ForceRemove x" sets
      // both.
      while (*word == "NoRemove" || *word == "ForceRemove") {
        (*word == "NoRemove" ? sub.noRemove : sub.forceRemove) = true;
        word = Word();
        if (!word) return false;
      }
      if (!kv::platform::RegistryTree::IsValidKey(*word) || word->find('\\') != std::string::npos) {
        return Fail("invalid key name '" + *word + "'");
      }
      sub.name = std::move(*word);
      // Both the default value and the body are optional, so a bare name describes an empty key.
      if (Peek('=')) {
        auto value = StringValue();
        if (!value) return false;
        sub.defaultValue = std::move(*value);
      }
      if (Peek('{')) {
        ++pos_;
        if (!Body(sub)) return false;
      }
      key.subKeys.push_back(std::move(sub));
    }
  }

  std::string_view text_;
  const std::map<std::string, std::string>& variables_;
  size_t pos_ = 0;
  size_t line_ = 1;
  std::string error_;
};

// Walks the tree depth first. `path` is the full key path built from the root, for example
// HKEY_CLASSES_ROOT\TypeLib.
void Apply(kv::platform::RegistryTree& tree, const ScriptKey& key, const std::string& path, RegistryScriptMode mode) {
  if (mode == RegistryScriptMode::Unregister) {
    // For a removable key, the walk deletes it and does not descend below it.
    if (!key.noRemove) {
      tree.DeleteKey(path);
      return;
    }
  } else {
    // ForceRemove drops the existing key before it is created again and its values are set.
    if (key.forceRemove) tree.DeleteKey(path);
    tree.CreateKey(path);
    if (key.defaultValue) tree.SetValue(path, "", *key.defaultValue);
    for (const auto& [name, value] : key.values) tree.SetValue(path, name, value);
  }
  // A NoRemove key is kept on unregister, but its children are still visited and deleted unless
  // they are marked themselves.
  for (const ScriptKey& sub : key.subKeys) Apply(tree, sub, path + "\\" + sub.name, mode);
}

}  // namespace

// The whole script is parsed before the tree is touched, so a syntax error leaves the tree
// unchanged and returns false with the message.
bool RunRegistryScript(kv::platform::RegistryTree& tree, std::string_view script, RegistryScriptMode mode,
                       const std::map<std::string, std::string>& variables, std::string* error) {
  Parser parser(script, variables);
  auto roots = parser.Parse();
  if (!roots) {
    if (error != nullptr) *error = "registration script, " + parser.Error();
    return false;
  }
  for (const ScriptKey& root : *roots) Apply(tree, root, root.name, mode);
  return true;
}

}  // namespace kv::com
