// The folder picker's logic: the tree of an image's folders, the path text an item gives,
// and the multi-line text the picker keeps in its tall form.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace KV520 {
class CVirtualFileSystem;
}

namespace benchcore::dialogs {

struct FolderNode {
  std::string text;  // "\" for the root, else the ID as four lower-case hexadecimal digits
  uint16_t id = 0;
  std::vector<FolderNode> children;
};

// The root "\" and every folder below it, in the image's list order; files are not listed.
// A folder that cannot be entered is reported through `output` (a finished output line in
// GBK, "*** read directory error :<status text> \n") and its listing goes on with the current
// folder, as the image leaves it.
FolderNode ListFolderTree(KV520::CVirtualFileSystem& image, const std::function<void(const std::string&)>& output);

// The path text of an item given the texts from the root down to it: the root gives "\",
// folder 3f01 below it "\3f01\", and its sub-folder 0002 "\3f01\0002\".
std::string TreeItemPath(const std::vector<std::string>& textsFromRoot);

// Lines split at CR and LF (at most 256), sorted without regard to case, each followed by
// CR LF, and the trailing CR and LF removed.
std::string SortLines(const std::string& text);

// The tall picker's text after choosing `path`: unchanged when the path is already one of
// its lines; otherwise the path appended as a new line (sorted when `sorted`).
std::string AddPathLine(const std::string& text, const std::string& path, bool sorted);

}  // namespace benchcore::dialogs
