// The token's file system: the image, the PIN try counters, the security state, and
// their files in the state folder.
#include "emulator/card_file_system.h"

#include <cctype>
#include <cstdio>
#include <functional>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "emulator/token_hardware.h"
#include "platform/atomic_file.h"
#include "platform/ini_file.h"
#include "platform/text_codec.h"

namespace kv::emulator {
namespace {

constexpr int kCardType = 0;

std::string IdText(uint16_t id) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", id);
  return text;
}

std::string KeyOf(const std::vector<KV520::CFolderHeader*>& path) {
  std::string key;
  for (const KV520::CFolderHeader* folder : path) {
    if (!key.empty()) key += '\\';
    key += IdText(folder->GetId());
  }
  return key;
}

// Calls `visit(key, folder)` for the folder and every folder below it.
template <class Visit>
void WalkFolders(const KV520::CFolderHeader& folder, const std::string& key, Visit&& visit) {
  visit(key, folder);
  for (const KV520::CUnknownHeader* child = folder.GetFirstChild(); child != nullptr; child = child->GetNext())
    if (child->IsFolder()) {
      const auto& sub = static_cast<const KV520::CFolderHeader&>(*child);
      WalkFolders(sub, key + "\\" + IdText(sub.GetId()), visit);
    }
}

platform::IniFile ReadStateFile(const std::filesystem::path& file) {
  std::string error;
  std::optional<platform::IniFile> ini = platform::LoadIniFile(file, &error);
  if (!ini) throw TokenStateError(error);
  return std::move(*ini);
}

struct CardState {
  std::string imageFile;  // empty: no file system
  std::map<std::string, DirectoryTries> tries;
};

bool IsImageFileName(const std::string& name) { return name == kImageFileNames[0] || name == kImageFileNames[1]; }

constexpr std::string_view kImageKey = "image";
constexpr std::string_view kTriesSection = "tries";

DirectoryTries ParseTries(std::string_view value, const std::function<void(const std::string&)>& fail) {
  std::istringstream fields{std::string(value)};
  unsigned values[4];
  std::string rest;
  if (!(fields >> values[0] >> values[1] >> values[2] >> values[3]) || fields >> rest)
    fail("expected: <directory>=<user left> <user limit> <developer left> <developer limit>");
  for (unsigned v : values)
    if (v > 255) fail("a try count is a number from 0 to 255");
  if (values[0] > values[1] || values[2] > values[3] || values[1] == 0 || values[3] == 0)
    fail("tries left must not pass a limit of 1 to 255");
  DirectoryTries tries;
  tries.user = {static_cast<uint8_t>(values[0]), static_cast<uint8_t>(values[1])};
  tries.developer = {static_cast<uint8_t>(values[2]), static_cast<uint8_t>(values[3])};
  return tries;
}

CardState ParseCardState(const platform::IniFile& ini, const std::string& source) {
  using Kind = platform::IniFile::LineKind;
  CardState state;
  bool seenImage = false;
  for (const platform::IniFile::Line& line : ini.Lines()) {
    const auto fail = [&](const std::string& what) -> void {
      throw TokenStateError(source + ":" + std::to_string(line.number) + ": " + what);
    };
    const bool inTries = platform::IniFile::SameName(line.section, kTriesSection);
    switch (line.kind) {
      case Kind::Blank:
      case Kind::Comment: break;
      case Kind::Section:
        if (!inTries) fail("unknown section [" + std::string(line.section) + "]");
        break;
      case Kind::Other: fail("expected key=value"); break;
      case Kind::Entry:
        if (inTries) {
          std::string key(line.key);  // directory IDs are stored in capitals
          for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
          if (!state.tries.emplace(key, ParseTries(line.value, fail)).second)
            fail("the tries of " + std::string(line.key) + " are given twice");
        } else if (platform::IniFile::SameName(line.key, kImageKey)) {
          if (seenImage) fail("'image' given twice");
          seenImage = true;
          const std::string name(line.value);
          // Only the two image names of the state folder: the file names no other path.
          if (name != "none" && !IsImageFileName(name))
            fail("expected image=none, image=" + std::string(kImageFileNames[0]) + " or image=" + kImageFileNames[1]);
          state.imageFile = name == "none" ? "" : name;
        } else {
          fail("unknown entry '" + std::string(line.key) + "'");
        }
        break;
    }
  }
  if (!seenImage) throw TokenStateError(source + ": 'image' is missing");
  return state;
}

}  // namespace

CardFileSystem::CardFileSystem(std::filesystem::path stateFolder) : folder_(std::move(stateFolder)) {
  // A save interrupted by a crash or a kill leaves temporary files, or a complete image
  // that card_os.conf does not name yet; neither is state.
  platform::RemoveLeftoverTemporaryFiles(folder_);
  Load();
  std::error_code error;
  const bool stored = std::filesystem::exists(folder_ / kCardStateFileName, error);
  if (error) throw TokenStateError("cannot read " + (folder_ / kCardStateFileName).string() + ": " + error.message());
  if (!stored && !Commit()) throw TokenStateError("cannot write the file system to " + folder_.string());
  std::error_code ignored;
  for (const char* name : kImageFileNames)
    if (name != imageFile_) std::filesystem::remove(folder_ / name, ignored);
}

void CardFileSystem::Load() {
  const auto stateFile = folder_ / kCardStateFileName;
  image_.reset();
  imageFile_.clear();
  tries_.clear();
  ResetSecurity();

  std::error_code error;
  if (!std::filesystem::exists(stateFile, error)) {
    if (error) throw TokenStateError("cannot read " + stateFile.string() + ": " + error.message());
    image_.emplace(kCardType);  // a new token: a root with the default PINs
    return;
  }
  const CardState state = ParseCardState(ReadStateFile(stateFile), stateFile.string());
  if (state.imageFile.empty()) return;

  const auto imageFile = folder_ / state.imageFile;
  image_.emplace();
  if (image_->Load(imageFile.c_str()) != KV520::VFS_OK) {
    const std::string reason = platform::GbkToUtf8(image_->GetErrorText(KV520::VFS_E_UNKNOWN));
    image_.reset();
    throw TokenStateError(imageFile.string() + ": " + reason);
  }
  if (image_->GetCardType() != kCardType) {
    image_.reset();
    throw TokenStateError(imageFile.string() + ": not a KV520 image");
  }
  imageFile_ = state.imageFile;
  // Only the tries of directories that exist are kept.
  WalkFolders(*image_->GetRoot(), IdText(image_->GetRoot()->GetId()), [&](const std::string& key, const auto&) {
    if (auto it = state.tries.find(key); it != state.tries.end()) tries_[key] = it->second;
  });
}

void CardFileSystem::CreateRoot() {
  image_.emplace(kCardType);
  tries_.clear();
  ResetSecurity();
}

void CardFileSystem::EraseRoot() {
  image_.reset();
  tries_.clear();
  ResetSecurity();
}

void CardFileSystem::ForgetSubdirectory(uint16_t id) {
  const std::string key = CurrentKey() + "\\" + IdText(id);
  for (auto it = tries_.lower_bound(key); it != tries_.end() && it->first.compare(0, key.size(), key) == 0;) {
    const bool below = it->first.size() == key.size() || it->first[key.size()] == '\\';
    it = below ? tries_.erase(it) : std::next(it);
  }
}

PinTries& CardFileSystem::Tries(PinKind kind) { return tries_[CurrentKey()].Of(kind); }

void CardFileSystem::SetVerified(PinKind kind, bool verified) {
  (kind == PinKind::User ? userVerified_ : developerVerified_) = verified;
}

void CardFileSystem::ResetSecurity() {
  userVerified_ = false;
  developerVerified_ = false;
}

void CardFileSystem::Reset() {
  if (HasRoot()) image_->ChangeDir("\\");
  ResetSecurity();
}

std::string CardFileSystem::CurrentKey() const { return HasRoot() ? KeyOf(image_->GetPath()) : std::string(); }

std::string CardFileSystem::FormatCardState(const std::string& imageFile) const {
  std::ostringstream out;
  out << "# KV520 emulated token: card-OS state\n"
      << kImageKey << "=" << (imageFile.empty() ? "none" : imageFile) << "\n";
  if (HasRoot()) {
    out << "[" << kTriesSection << "]\n"
        << "# <directory>=<user left> <user limit> <developer left> <developer limit>\n";
    WalkFolders(*image_->GetRoot(), IdText(image_->GetRoot()->GetId()),
                [&](const std::string& key, const KV520::CFolderHeader&) {
                  auto it = tries_.find(key);
                  const DirectoryTries tries = it == tries_.end() ? DirectoryTries{} : it->second;
                  out << key << "=" << unsigned{tries.user.left} << " " << unsigned{tries.user.limit} << " "
                      << unsigned{tries.developer.left} << " " << unsigned{tries.developer.limit} << "\n";
                });
  }
  return out.str();
}

bool CardFileSystem::Commit(bool keepOnFailure) {
  // The image goes under the name that card_os.conf does not use now.
  const std::string next = !HasRoot() ? std::string()
                           : imageFile_ == kImageFileNames[0] ? kImageFileNames[1]
                                                              : kImageFileNames[0];
  std::error_code ignored;
  bool ok = next.empty() || image_->Save((folder_ / next).c_str()) == KV520::VFS_OK;
  ok = ok && platform::WriteFileAtomically(folder_ / kCardStateFileName, FormatCardState(next), 0600);
  if (ok) {
    if (!imageFile_.empty() && imageFile_ != next) std::filesystem::remove(folder_ / imageFile_, ignored);
    imageFile_ = next;
    return true;
  }
  if (!next.empty()) std::filesystem::remove(folder_ / next, ignored);
  if (!keepOnFailure) Revert();
  return false;
}

void CardFileSystem::Revert() {
  // Back to what is stored; the current directory stays where the stored tree allows.
  std::vector<uint16_t> ids;
  if (HasRoot())
    for (size_t i = 1; i < image_->GetPath().size(); ++i) ids.push_back(image_->GetPath()[i]->GetId());
  try {
    Load();
  } catch (const TokenStateError&) {
    image_.reset();  // nothing readable stored: the token answers as one without a file system
    tries_.clear();
  }
  if (HasRoot())
    for (uint16_t id : ids)
      if (image_->EnterFolder(id) != KV520::VFS_OK) break;
}

}  // namespace kv::emulator
