// The image-to-device writer: copies a whole .kvfs image into an open token on one worker
// thread, which wipes the token's root, creates a new root, gives every directory the
// image's PINs and recreates every directory and file with its size, type and data. Its
// progress is published in two counters that the caller polls. Tokenforge's image copy
// and Benchcore's flash download both use it.
//
// What the caller does:
//   1. KVEnum, KVOpen; keep the KVContext alive until the writer's thread has ended.
//   2. KVChangeDir(ctx, "\\") and KVVerifyPin(ctx, devPin, 24, KV_DEV_PIN): the writer's
//      first call erases the current directory and relies on that PIN.
//   3. ThreadHandle h = StartVfsDownload(ctx, path); on kInvalidThreadHandle (-1)
//      LastVfsDownloadStart() says why (the image could not be loaded, another download
//      is running, no thread could be created).
//   4. while (WaitForThread(h, 500ms) == ThreadWait::TimedOut) show GetVfsDownloadPercent();
//      then *GetThreadExitCode(h): 0 when the whole image was written, else the device
//      code of the first call that failed; CloseThreadHandle(h).
// Do not use the context while the thread runs. Nothing written is undone on a failure.
//
// The writer does not choose a build of the device library: link kv_devlib, kv_devlib_deep
// or kv520_32 beside it.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "kv520_32.h"
#include "tokenforge/thread_handle.h"
#include "vfs/kv520_vfs.h"

namespace kv::tokenforge {

// Starts writing the image file `imagePath` into the open token `context`. Returns the
// writer thread's handle (the caller's, to wait on and close), or kInvalidThreadHandle
// when nothing was started; nothing is sent to the token then.
ThreadHandle StartVfsDownload(KVContext* context, const char* imagePath);

// Asks the running writer to stop: it makes no further device call and its thread ends
// with kVfsDownloadStopped. The caller still waits for the thread before it closes the
// token. The request is dropped by the next start.
void StopVfsDownload();
// The exit code of a writer thread that stopped on request.
inline constexpr uint32_t kVfsDownloadStopped = KV_E_ERROR_UNKNOWN;

// theDownloadDone * 100 / theDownloadTotal: 0 before any download, 100 after a complete one.
uint32_t GetVfsDownloadPercent();

enum class VfsDownloadStart {
  Started,           // the writer thread runs
  ImageNotLoaded,    // missing, unreadable or malformed image file
  AlreadyRunning,    // one download at a time: the running one is left alone
  ThreadNotCreated,  // the system refused a new thread
};
// What the last StartVfsDownload of the process did.
VfsDownloadStart LastVfsDownloadStart();

// The writer's state, one per process. Only the writer changes it; callers may read it.
// The image being written: replaced by each start that loads an image (the running
// thread keeps its own reference), kept until the process ends.
extern std::shared_ptr<KV520::CKV520Vfs> theDownloadVfs;
// The open device of the last start.
extern KVContext* theDownloadContext;
// Work done and work to do, in bytes of token space: 102 per directory, 16 per file, 1
// per data byte. The total holds 1 before the first download.
extern std::atomic<uint32_t> theDownloadDone;
extern std::atomic<uint32_t> theDownloadTotal;

}  // namespace kv::tokenforge
