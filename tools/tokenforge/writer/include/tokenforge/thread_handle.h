// Worker threads that the caller holds by a handle: a pointer-sized value of ours (never
// a pointer, never -1) that can be waited on with a time-out, asked for the thread's exit
// code, and closed. The thread runs to its end whether or not its handle is still open.
//
//   ThreadHandle h = StartThread([] { return uint32_t{0}; });
//   if (h == kInvalidThreadHandle) ...                     // the thread could not be created
//   while (WaitForThread(h, 500ms) == ThreadWait::TimedOut) ...
//   uint32_t code = *GetThreadExitCode(h);
//   CloseThreadHandle(h);
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>

namespace kv::tokenforge {

using ThreadHandle = intptr_t;
inline constexpr ThreadHandle kInvalidThreadHandle = -1;

// The exit code of a thread whose body threw (a body is meant not to).
inline constexpr uint32_t kThreadBodyThrew = 0xFFFFFFFFu;

enum class ThreadWait { Ended, TimedOut, InvalidHandle };

inline constexpr std::chrono::milliseconds kWaitForever = std::chrono::milliseconds::max();

// Runs `body` on a new thread; its result becomes the thread's exit code. Returns the
// thread's handle, or kInvalidThreadHandle when no thread could be created (the body is
// then never run).
ThreadHandle StartThread(std::function<uint32_t()> body);

// Waits until the thread has ended or `timeout` has passed (0: only looks;
// kWaitForever, or any time-out of a year or more: no limit).
ThreadWait WaitForThread(ThreadHandle handle, std::chrono::milliseconds timeout);

// The exit code once the thread has ended; nullopt while it runs or for a handle that
// names no thread.
std::optional<uint32_t> GetThreadExitCode(ThreadHandle handle);

// Releases the handle: a running thread goes on to its end; a thread that has ended is
// joined, so that none of its code runs afterwards (a library that started it may then be
// unloaded). False for a handle that names no thread.
bool CloseThreadHandle(ThreadHandle handle);

}  // namespace kv::tokenforge
