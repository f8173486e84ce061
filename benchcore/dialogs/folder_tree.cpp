// The folder picker's tree and texts.
#include "dialogs/folder_tree.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "vfs/folder_header.h"
#include "vfs/virtual_file_system.h"

namespace benchcore::dialogs {
namespace {

// Recursive walk that enters `path` and then visits each sub-folder. The folder IDs are collected
// before any recursion, since each recursive call moves the image's current folder.
void FillFolders(KV520::CVirtualFileSystem& image, const std::string& path, FolderNode& parent,
                 const std::function<void(const std::string&)>& output) {
  const KV520::VfsResult result = image.ChangeDir(path.c_str());
  if (result != KV520::VFS_OK) {
    output(std::string("*** read directory error :") + image.GetErrorText(result) + " \n");
  }
  const KV520::CFolderHeader* folder = image.GetCurrentFolder();
  if (folder == nullptr) return;
  std::vector<uint16_t> ids;
  for (const KV520::CUnknownHeader* entry = folder->GetFirstChild(); entry != nullptr; entry = entry->GetNext()) {
    if (entry->IsFolder()) ids.push_back(entry->GetId());
  }
  for (uint16_t id : ids) {
    char text[8];
    // "%.4x" gives four lower-case hex digits for the 16-bit ID, so 0x3F01 becomes "3f01". Eight
    // bytes hold those four digits and the terminator.
    std::snprintf(text, sizeof text, "%.4x", id);
    FolderNode node{text, id, {}};
    // The root joins without a separator, so "\" + "3f01" gives "\3f01". Deeper folders get one:
    // "\3f01" + "\" + "0002" gives "\3f01\0002".
    FillFolders(image, (path == "\\" ? path : path + "\\") + text, node, output);
    parent.children.push_back(std::move(node));
  }
}

// CR and LF both end a line, and empty lines are dropped, so "a\r\n\r\nb" gives {"a", "b"}.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      if (!line.empty()) lines.push_back(line);
      line.clear();
    } else {
      line += c;
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string TrimTrailing(std::string text, const char* characters) {
  const size_t end = text.find_last_not_of(characters);
  // A text made only of trimmed characters becomes empty, because npos erases from 0.
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

}  // namespace

FolderNode ListFolderTree(KV520::CVirtualFileSystem& image, const std::function<void(const std::string&)>& output) {
  FolderNode root{"\\", 0, {}};
  FillFolders(image, "\\", root, output);
  return root;
}

std::string TreeItemPath(const std::vector<std::string>& textsFromRoot) {
  std::string path;
  // Works from the deepest text upward, prepending each one. The first text contributes only "\".
  // For {"\", "3f01", "0002"} the path grows "0002\", then "3f01\0002\", then "\3f01\0002\". An
  // empty list gives "\".
  for (auto it = textsFromRoot.rbegin(); it != textsFromRoot.rend(); ++it) {
    path = (it + 1 == textsFromRoot.rend() ? "\\" : *it + "\\") + path;
  }
  return path.empty() ? "\\" : path;
}

std::string SortLines(const std::string& text) {
  std::vector<std::string> lines = SplitLines(text);
  // Truncation comes before sorting, so the 256 lines kept are the first in text order, not the
  // first alphabetically.
  if (lines.size() > 256) lines.resize(256);
  // A stable sort keeps lines that differ only in case in their input order.
  std::stable_sort(lines.begin(), lines.end(),
                   [](const std::string& a, const std::string& b) { return ::strcasecmp(a.c_str(), b.c_str()) < 0; });
  std::string joined;
  for (const std::string& line : lines) joined += line + "\r\n";
  return TrimTrailing(joined, "\r\n");
}

std::string AddPathLine(const std::string& text, const std::string& path, bool sorted) {
  const std::vector<std::string> lines = SplitLines(text);
  // The duplicate check compares exactly, so it is case-sensitive, unlike the sort.
  if (std::find(lines.begin(), lines.end(), path) != lines.end()) return text;
  std::string added = TrimTrailing(text, "\r\n ") + "\r\n" + path;
  // Leading CR and LF are removed so that an empty text yields just the path.
  added.erase(0, added.find_first_not_of("\r\n"));
  return sorted ? SortLines(added) : added;
}

}  // namespace benchcore::dialogs
