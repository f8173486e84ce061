// benchhost's command language: one line at a time, each command a call (or a few) of the
// driver through the host that plays the IDE, its results reported as lines.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "benchhost/ide_host.h"

namespace benchhost {

// The commands and what they do, as --help and `help` show them.
extern const char* const kCommandHelp;

class CBenchSession {
 public:
  ~CBenchSession();
  CBenchSession(const CBenchSession&) = delete;
  CBenchSession& operator=(const CBenchSession&) = delete;

  // The driver is started (CIdeHost::Start with `options`) before the first command that
  // is not an `answer`, so that answers can be queued for the dialogs of initialise.
  CBenchSession(const DriverExports& driver, LineSink sink, std::string options);

  // The driver shows its own dialog windows (`answer` lines then go unused); before the
  // first command.
  void LeaveDialogsToDriver() { m_host.LeaveDialogsToDriver(); }

  // Runs one command line (blank lines and "#" comments do nothing). False with the
  // reason reported when the line is not a command or its arguments are wrong, or when the
  // driver failed what the command asked: initialise (at the first command), a reset or a
  // flash download that answered a failure, or anything the driver said failed
  // (CIdeHost::TakeFailures).
  bool Execute(const std::string& line);
  // Starts the driver when no command has yet; false when initialise failed.
  bool EnsureStarted();
  bool QuitRequested() const { return m_quit; }

  CIdeHost& Host() { return m_host; }

 private:
  using Args = std::vector<std::string>;
  bool Run(const Args& args);
  bool Init(const Args& args);
  bool Load(const Args& args);
  bool Download(const Args& args);
  bool Reset();
  bool Breakpoint(const Args& args);
  bool GoOrStep(const Args& args);
  bool Stop(const Args& args);
  bool ShowRegisters();
  bool SetViewRegister(const Args& args);
  bool RegisterAccess(const Args& args);
  bool ProgramCounter(const Args& args);
  bool Memory(const Args& args);
  bool SaveMemory(const Args& args);
  bool WriteMemoryBytes(const Args& args);
  bool MemoryAttributes(const Args& args);
  bool Answer(const Args& args);
  bool Setup(const Args& args);
  bool Menu(const Args& args);
  void JoinStopper();
  bool Fail(const std::string& why);

  CIdeHost m_host;
  std::vector<kv::hexflat::HexChunk> m_program;
  std::thread m_stopper;
  bool m_quit = false;
  std::string m_options;
  bool m_started = false;
};

}  // namespace benchhost
