// Replacing a file's whole content so that a crash, a kill, a full disk or any failed step
// leaves either the old file or the new one, never a mix, and never waits on anything
// another user can hold.
//
// - The new content goes to a temporary file in the target's folder, created private
//   (0600, O_EXCL, O_NOFOLLOW; a name that is taken is given up for another), is given
//   the final owner, group and mode, is flushed to disk and is renamed over the target;
//   then the folder is flushed. The rename is the one step that commits: a kill at any
//   moment leaves the old file or the new one, each with its right mode.
// - The path is walked one folder at a time, relative to the folder before, and every
//   later step works relative to the target's opened folder, so a folder swapped during
//   the save cannot redirect it.
// - A symbolic link (on the way or as the file itself) is followed, and the file it names
//   is saved while the link stays. In a folder that other users may write in (its group
//   or others have write permission, or it belongs to another user than the writer and
//   root), a link is followed only when it belongs to the writer or to root; another's is
//   refused (MayFollowLink).
// - An existing target keeps its permission bits, its owner, its group, its ACL and its
//   other extended attributes; a new one is created with `newFileMode` less the umask.
//   Where a new file could not be given the old owner or group, the old file is rewritten in
//   place (ChooseSaveWay) under a journal that holds its old and new content until the new
//   one is on disk (file_journal.h).
// - Every save runs under a claim that keeps the file's other writers out. Whether another
//   writer counts is the kernel's answer: a claim is its writer's alone, whether that writer
//   lives is whether the kernel holds its lock, and another user's claim or journal counts
//   only where that user could mark the file itself, which only those the kernel lets write
//   it can. A journal left by an interrupted rewrite is put back, by content, only by a
//   writer under its claim and only while the file is what the interrupted overwrite can
//   leave; a file changed since is kept and the journal set aside. Readers change nothing:
//   they read the journal's old content where the file is left half rewritten
//   (ReadSettled).
// - A file that holds a secret (PINs, private keys) is written with WriteSecretFileAtomically:
//   no copy of it is ever in a file that others may read before it is in place, and it
//   goes into another user's file only when that is the file it was read from.
// - A save of content read from a file (SaveOptions::readFrom) lands only in that file:
//   where another file has been put at its name since it was read, it is refused.
// - An existing target that is not a regular file, or that this process may not write, and
//   any save that the rules below refuse, is refused before anything is made beside it;
//   nothing ever waits on a FIFO. WriteOutputFile writes devices and pipes directly, as a
//   program writing what its user names does, reached only by links that the rule above
//   lets it follow, and never another user's FIFO or device where others may write.
// - The temporary file's name (".<name>.<8 hex digits>.tmp", the name shortened where it
//   would not fit) fits any target name the file system allows. Temporary files that a
//   killed writer left are removed by that user's next save of the same file: a writer
//   holds an flock on its own files while they exist, so one nobody holds belongs to a
//   writer that is gone.
// - Every write, flush and close is checked; after a failure no temporary file is left.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

// Which file a path named when it was read: device and inode number and, where the file
// system keeps it, the birth time (a freed inode number is soon given to another file).
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  int64_t bornSeconds = -1;  // -1: the file system does not tell
  uint32_t bornNanoseconds = 0;
};
// Whether two identities are of the same file (birth times compared where both are known).
bool SameFile(const FileIdentity& a, const FileIdentity& b);
// The identity of an open file; nothing when it cannot be examined.
std::optional<FileIdentity> IdentityOf(int fd);

struct AtomicWriteResult {
  enum class Failure {
    None,
    Open,   // the target (or a temporary file beside it) cannot be opened for writing
    Write,  // writing, flushing, closing or renaming failed
    // A reader (ReadSettled): what the file holds cannot be told now (the journal of an
    // interrupted rewrite cannot be read, or the file is rewritten again and again).
    Interrupted,
  };
  Failure failure = Failure::None;
  int error = 0;       // errno of the failed step
  std::string reason;  // a refusal that errno does not explain, else empty
  // A failed write in place whose old content could not be put back: the journal that
  // holds it (readers read it from there, the next save of the file puts it back), else
  // empty.
  std::filesystem::path backup;
  std::string restoreError;  // why putting the old content back failed, with `backup`
  // After a save: the file that now holds the content at the path (a replaced file is a
  // new one), for a caller that saves the same content there again later.
  std::optional<FileIdentity> saved;

  explicit operator bool() const { return failure == Failure::None; }
  // "cannot open <path> for writing: <reason>", "cannot write <path>: <reason>" or
  // "cannot use <path>: <reason>", and where the old content is kept, when a journal holds it.
  std::string Message(const std::filesystem::path& path) const;
};

// What a saved file holds.
enum class SavedContent {
  Ordinary,
  // PINs: a new file is 0600 (less the umask), and while the content is written the
  // temporary file is 0600 whatever the target's bits.
  Secret,
  // A private key: 0600 (less the umask) whatever the target's bits were.
  PrivateKey,
};

struct SaveOptions {
  SavedContent content = SavedContent::Ordinary;
  // The bits of a new file, less the umask (for a secret, at most 0600).
  mode_t newFileMode = 0666;
  // An existing target gets `newFileMode` (less the umask) too, in place of its own bits:
  // a copy of a program takes its source's bits.
  bool newModeForExisting = false;
  // A rewrite in place refuses a target longer than this many bytes (0: any length): its
  // old content would be copied into the journal first. For files of a known greatest
  // size (an image of a card), whose place holds something far larger.
  uint64_t largestOldContent = 0;
  // As a program writing the output its user names: where no temporary file can be made
  // beside an existing regular file (a folder the user may not write in), the file is
  // rewritten directly, truncated first as fopen's "wb" does.
  bool directWhereNoTemporary = false;
  // The file the content was read from, for a save back to the path it was read from (as
  // an editor checks "changed since reading"): where another file has taken that name
  // since, the save is refused and nothing is written; where the name is free, the file
  // is made anew, and only while the name stays free. FileIdentity{} names no file: the
  // content was read where no file was, so a file made at the name since is not replaced.
  // Without it, a secret never goes into a file another user owns.
  std::optional<FileIdentity> readFrom;
};

// The file `path` gets `content` whole, as the options say.
AtomicWriteResult SaveFile(const std::filesystem::path& path, std::string_view content, const SaveOptions& options);
// The same for the file `file.filename()` in the folder open as `folder` (a descriptor for
// reading, or an O_PATH one), for a caller that checked that folder and holds it open: the
// content lands in that very folder even when another has taken its name since. `file`
// names the file in messages only.
AtomicWriteResult SaveFileAt(int folder, const std::filesystem::path& file, std::string_view content,
                             const SaveOptions& options);

// SaveFile of ordinary content.
AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view content,
                                      mode_t newFileMode = 0666);

// Who may read a secret file once it is in place.
enum class SecretFileMode {
  // A new file is 0600 (less the umask); an existing target keeps its own bits.
  KeepExisting,
  // 0600 (less the umask) whatever the target's bits were: a private key.
  OwnerOnly,
};

// SaveFile of content that others must not read on the way: the temporary file is 0600
// through every write and flush; its final bits are given to it just before the rename.
// Another user's file is never lent to a secret: a secret goes into one only where it is
// the very file the content was read from (SaveFile with SaveOptions::readFrom) and not
// everyone may read it; a private key never does.
AtomicWriteResult WriteSecretFileAtomically(const std::filesystem::path& path, std::string_view content,
                                            SecretFileMode mode = SecretFileMode::KeepExisting);
AtomicWriteResult WriteSecretFileAtomicallyAt(int folder, const std::filesystem::path& file, std::string_view content,
                                              SecretFileMode mode = SecretFileMode::KeepExisting);

// The output a program's user names, written as fopen(path, "wb") would but safely where
// it can: a regular file (or a new one) is saved as WriteFileAtomically does, or directly
// where no temporary file can be made beside it; a device, a pipe or a terminal
// (/dev/null, /dev/stdout) is opened without waiting (a FIFO nobody reads is refused) and
// written directly. The path is walked by the save's link rule whatever it leads to, so
// another user's link in a folder others may write in sends nothing to a pipe or device;
// there another user's FIFO or device at the name itself is refused too.
AtomicWriteResult WriteOutputFile(const std::filesystem::path& path, std::string_view content,
                                  mode_t newFileMode = 0666);

// What a reader takes as a file's content: `length` bytes of `fd` from `start` on. That is
// the file itself (`fd` is `file`, from 0), or, where a rewrite in place that was
// interrupted left the file half written, the old content its journal keeps, which is
// what a writer of the file puts back.
struct SettledContent {
  int file = -1;  // the file, open for reading (IdentityOf tells which file was read)
  int fd = -1;
  off_t start = 0;
  off_t length = 0;
};

// For a program that reads the file `file` in the folder open as `folder` (AT_FDCWD: the
// path `file`) whole: opens it (a regular file only, as OpenRegularFile does, following
// links) and runs `read` with its settled content; runs it again while a save changed the
// file as it was read (its size and times before and after differ), for at most
// LockWaitLimit(). What `read` read last is then the old file or the new one whole, never a
// rewrite half done. Changes nothing, neither the file nor anything beside it. Fails with
// Failure::Open, the errno (ENOENT for a missing file) and the reason in words where the
// file cannot be opened; with Failure::Interrupted where its content cannot be told now.
AtomicWriteResult ReadSettled(int folder, const std::filesystem::path& file,
                              const std::function<void(const SettledContent&)>& read);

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

// Whether users other than `user` (and root) may write in the folder: its group or others
// have write permission, or it belongs to another user (who may give it any bits).
bool OthersMayWriteIn(const FolderFacts& folder, uid_t user);

// A link in a folder that others may write in could send a save anywhere its maker
// chooses: it is followed only when it belongs to `user` or to root.
bool MayFollowLink(uid_t linkOwner, const FolderFacts& folder, uid_t user);

enum class SaveWay {
  // A new file renamed over the old one and given the old owner and group.
  Replace,
  // The old file rewritten in place under a journal: a new file could not keep the old
  // owner (the writer is another user) or group (the writer is no member of it).
  InPlace,
  // Another user's file in a sticky folder that others may write in, unless that user owns
  // the folder: such a file may have been put there for this user to fill.
  RefuseSharedFolder,
  // A secret for another user's file that everyone may read or that is not the file the
  // content was read from, or a private key for another user's file at all: its bits or
  // owner would let others read it.
  RefuseSecret,
};

// How a save keeps an existing file's owner and group. `fileWasRead`: the file is the one
// the content was read from.
SaveWay ChooseSaveWay(const FileFacts& file, const FolderFacts& folder, const WriterFacts& writer,
                      SavedContent content, bool fileWasRead = false);

}  // namespace kv::platform
