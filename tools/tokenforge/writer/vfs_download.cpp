// Starting the writer and reading its progress: the writer's one set of module state.
#include "tokenforge/vfs_download.h"

#include <mutex>

#include "vfs/card_type.h"
#include "writer_thread.h"

namespace kv::tokenforge {

std::shared_ptr<KV520::CKV520Vfs> theDownloadVfs;
KVContext* theDownloadContext = nullptr;
std::atomic<uint32_t> theDownloadDone{0};
std::atomic<uint32_t> theDownloadTotal{1};

namespace {

std::mutex startMutex;  // one start at a time
// Set by a start, cleared by its thread as its last step: a second download would share
// the counters and the token with the running one.
std::atomic<bool> downloadRunning{false};
std::atomic<VfsDownloadStart> lastStart{VfsDownloadStart::Started};
std::atomic<bool> stopRequested{false};

uint32_t WorkOf(const KV520::CKV520Vfs& image) {
  const int cardType = image.GetCardType();
  const KV520::CFolderStatistics statistics = image.GetFolderStatistics(*image.GetCurrentFolder());
  return KV520::CardFileHeaderSize(cardType) * statistics.GetFileCount() +
         KV520::CardFolderHeaderSize(cardType) * statistics.GetFolderCount() + statistics.GetDataSize();
}

ThreadHandle Refuse(VfsDownloadStart why) {
  lastStart = why;
  return kInvalidThreadHandle;
}

}  // namespace

ThreadHandle StartVfsDownload(KVContext* context, const char* imagePath) {
  std::lock_guard lock(startMutex);
  if (downloadRunning) return Refuse(VfsDownloadStart::AlreadyRunning);

  theDownloadVfs = std::make_shared<KV520::CKV520Vfs>();
  theDownloadContext = context;
  if (imagePath == nullptr || theDownloadVfs->Load(imagePath) != KV520::VFS_OK)
    return Refuse(VfsDownloadStart::ImageNotLoaded);

  stopRequested = false;
  theDownloadDone = 0;
  theDownloadTotal = WorkOf(*theDownloadVfs);

  downloadRunning = true;
  const ThreadHandle handle = StartThread([image = theDownloadVfs, context] {
    const uint32_t code = WriteImageToToken(*image, context);
    downloadRunning = false;
    return code;
  });
  if (handle == kInvalidThreadHandle) {
    downloadRunning = false;
    return Refuse(VfsDownloadStart::ThreadNotCreated);
  }
  lastStart = VfsDownloadStart::Started;
  return handle;
}

void StopVfsDownload() { stopRequested = true; }

bool VfsDownloadStopRequested() { return stopRequested; }

uint32_t GetVfsDownloadPercent() {
  const uint32_t done = theDownloadDone;
  const uint32_t total = theDownloadTotal;  // at least one folder header once set
  return total == 0 ? 0 : done * 100 / total;
}

VfsDownloadStart LastVfsDownloadStart() { return lastStart; }

}  // namespace kv::tokenforge
