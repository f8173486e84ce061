// Replacing a file's whole content so that a crash, a full disk or any failed step leaves
// either the old file or the new one, never a mix: the bytes go to a temporary file in the
// target's folder, are flushed to disk and the temporary file is renamed over the target;
// then the folder is flushed so that the rename itself survives a crash. The folder is
// opened once and every later step works relative to it, so a folder swapped during the
// write cannot redirect it.
//
// - A symbolic link is followed: the file it names is replaced and the link stays. A link
//   in a sticky folder that others may write in (such as /tmp) is followed only when it
//   belongs to this user or to the folder's owner; another's is refused (MayFollowLink).
// - An existing target keeps its permission bits, its owner and its group; a new one is
//   created with `newFileMode` less the umask. Where a new file could not be given the old
//   owner or group, the old file is rewritten in place after a backup copy of its content
//   (".<name>.<8 hex digits>.bak" beside it, removed once the new content is on disk), or
//   the save is refused (ChooseSaveWay).
// - A file that holds a secret (PINs, private keys) is written with WriteSecretFileAtomically:
//   its temporary file is created 0600 and never gains group or other bits while it holds
//   the content.
// - An existing target that is not a regular file, or that this process may not write, is
//   refused before anything is written; nothing ever waits on a FIFO.
// - The temporary file's name (".<name>.<8 hex digits>.tmp", the name shortened where it
//   would not fit) fits any target name the file system allows.
// - Temporary and backup files that a writer left when it was killed are removed the next
//   time the same file is saved: a writer holds an flock on its own files while they exist,
//   so a file nobody holds locked belongs to a writer that is gone.
// - Every write, flush and close is checked; after a failure no temporary file is left.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

struct AtomicWriteResult {
  enum class Failure {
    None,
    Open,   // the target (or a temporary file beside it) cannot be opened for writing
    Write,  // writing, flushing, closing or renaming failed
  };
  Failure failure = Failure::None;
  int error = 0;                 // errno of the failed step
  const char* reason = nullptr;  // a refusal that errno does not explain, else null
  // A failed write in place whose old content could not be put back: the backup copy that
  // holds it, else empty.
  std::filesystem::path backup;

  explicit operator bool() const { return failure == Failure::None; }
  // "cannot open <path> for writing: <reason>" or "cannot write <path>: <reason>" (and where
  // the old content is kept, when a backup holds it).
  std::string Message(const std::filesystem::path& path) const;
};

AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                                      mode_t newFileMode = 0666);

// Who may read a secret file once it is in place.
enum class SecretFileMode {
  // A new file is 0600 (less the umask); an existing target's bits come back to the new
  // content only after it has replaced the target, so the content never sits in a file
  // that others may read before the user's own choice of bits applies.
  KeepExisting,
  // 0600 (less the umask) whatever the target's bits were: a private key.
  OwnerOnly,
};

// As WriteFileAtomically, for content that others must not read on the way: the temporary
// file is created 0600 and keeps those bits through every write, flush and the rename.
// Another user's file is never lent to a secret: one that everyone may read, or any for a
// private key, is refused.
AtomicWriteResult WriteSecretFileAtomically(const std::filesystem::path& path, std::string_view content,
                                            SecretFileMode mode = SecretFileMode::KeepExisting);

// As WriteSecretFileAtomically, for the file `file.filename()` in the folder open as
// `folder` (a descriptor for reading, or an O_PATH one), for a caller that checked that
// folder and holds it open: the content lands in that very folder even when another has
// taken its name since. `file` names the file in messages only.
AtomicWriteResult WriteSecretFileAtomicallyAt(int folder, const std::filesystem::path& file, std::string_view content,
                                              SecretFileMode mode = SecretFileMode::KeepExisting);

// Removes the temporary files that replacements interrupted by a crash or a kill left in
// `folder` (".<name>.<8 hex digits>.tmp"); other files, and those a live writer holds, are
// left alone. For a program that owns the folder, at its start. Returns how many were removed.
int RemoveLeftoverTemporaryFiles(const std::filesystem::path& folder);

// The facts the rules below decide on.
struct FolderFacts {
  uid_t owner = 0;
  mode_t mode = 0;  // with the sticky bit
};
struct FileFacts {
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
};
struct WriterFacts {
  uid_t uid = 0;
  std::vector<gid_t> groups;  // the effective group and the supplementary ones
};

// The kernel's rule for links in shared folders, applied where the kit follows a link
// itself: in a sticky folder that others than its owner may write in, a link is followed
// only when it belongs to `user` or to the folder's owner.
bool MayFollowLink(uid_t linkOwner, const FolderFacts& folder, uid_t user);

enum class SavedContent { Ordinary, Secret, PrivateKey };

enum class SaveWay {
  // A new file renamed over the old one and given the old owner and group.
  Replace,
  // The old file rewritten in place after a backup copy: a new file could not keep the old
  // owner (the writer is another user) or group (the writer is no member of it).
  InPlace,
  // Another user's file in a sticky folder that others may write in, unless that user owns
  // the folder: such a file may have been put there for this user to fill.
  RefuseSharedFolder,
  // A secret for another user's file that everyone may read, or a private key for another
  // user's file at all: its bits or owner would let others read it.
  RefuseSecret,
};

// How a save keeps an existing file's owner and group.
SaveWay ChooseSaveWay(const FileFacts& file, const FolderFacts& folder, const WriterFacts& writer,
                      SavedContent content);

}  // namespace kv::platform
