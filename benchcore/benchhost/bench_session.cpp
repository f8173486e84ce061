// benchhost's command language.
#include "benchhost/bench_session.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/atomic_file.h"

namespace benchhost {

// The text that help reports as a single block.
const char* const kCommandHelp =
    "Commands (numbers are decimal or 0x-hexadecimal; addresses are offsets in their space):\n"
    "  load <file.hex>                 write an Intel-HEX program into CODE (AG_MemAcc)\n"
    "  reset                           the driver's reset, memory attributes, breakpoint marks, PC 0\n"
    "  bp <addr> [pass <n>] [command \"<text>\"] [disabled] [conditional|access]\n"
    "                                  set a breakpoint at a code address\n"
    "  bp enable|disable|clear <addr>  change or remove a breakpoint;  bp list  shows them\n"
    "  go [until <addr>]               run until a breakpoint, the address, _exit or a stop\n"
    "  step [<n>]                      execute n instructions (1)\n"
    "  stop [after <ms>]               stop now, or from a second thread after a delay (for a go\n"
    "                                  that runs longer; a stop that finds no run cancels the next go)\n"
    "  regs                            show the registers through the register view\n"
    "  reg <name> <value>              change a register through the register view (r0, a, rs, cy ...)\n"
    "  regacc read <n> | regacc write <n> <byte>...   AG_RegAcc (0-7, 20 A, 24 DPTR, 0x500 PC)\n"
    "  allreg <code>                   AG_AllReg\n"
    "  pc [<addr>]                     show or set the program counter\n"
    "  mem <space> <addr> <count>      read memory; space: data idata xdata pdata code; the bytes\n"
    "                                  follow only a read that succeeded (-> 0)\n"
    "  save <space> <addr> <count> <file>   read memory into a file\n"
    "  write <space> <addr> <byte>...  write memory\n"
    "  mematt set <space> <addr> <count> <attr> | mematt get <space> <addr>\n"
    "  bpinfo <code> <addr>            AG_BpInfo on a code address\n"
    "  hist <code> <index> <direction> AG_HistFunc;   serial <a> <b> <c>   AG_Serial\n"
    "  init <code> [<value>]           AG_Init (not the items that hand over the host's cells, window\n"
    "                                  or callback: 0x0307-0x030A, 0x030E, 0x030F, 0x0312)\n"
    "  feature <n>                     AG_Init 0x0200 + n (n from 0 to 255)\n"
    "  uninit                          uninitialise; shows the option text written back\n"
    "  enum <options>                  EnumUv351 with an option text;  options  shows it\n"
    "  setup target|flash              DllUv3Cap 1 or 110 (the setup dialog);  cap <code>\n"
    "  menu [<n>]                      list the extension menu, or choose entry n\n"
    "  answer input ok|cancel [length <n>] <byte>...\n"
    "  answer box ok|cancel | answer setup ok|cancel | answer value <text>|cancel\n"
    "                                  queue the answer of the next such dialog\n"
    "  download [<file.hex>] [esc <n>] flash download (AG_Init items 19 and 20): the driver asks\n"
    "                                  for the program chunk by chunk (the file's, else the\n"
    "                                  loaded program's); with esc, the n-th round of messages\n"
    "                                  while the token is written is a key-down of Esc\n"
    "  echo <text> | help | quit\n"
    "A \"#\" outside quotes starts a comment.\n";

namespace {

// Splits on spaces and tabs. A double-quoted run is one token without its quotes and may hold
// spaces and '#'. A '#' starts a comment only where a token would begin, so "a#b" stays one token.
// For example, bp 0x10 command "a b" # x gives bp, 0x10, command and "a b".
std::vector<std::string> Tokens(const std::string& line) {
  std::vector<std::string> tokens;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    if (line[i] == '#') break;  // a comment to the end of the line
    std::string token;
    if (line[i] == '"') {
      ++i;
      while (i < line.size() && line[i] != '"') token += line[i++];
      // Steps over the closing quote. An unclosed quote leaves i past the end, so its token runs
      // to the end of the line.
      ++i;
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t') token += line[i++];
    }
    tokens.push_back(token);
  }
  return tokens;
}

// Base 0 lets strtoull take 0x as hexadecimal and a leading 0 as octal, so "010" is 8. Trailing
// characters, values above 32 bits and a leading '-' are refused; without that check strtoull
// would wrap a negative number to a large one.
std::optional<uint32_t> Number(const std::string& text) {
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  if (*end != '\0' || value > 0xFFFFFFFFull || text[0] == '-') return std::nullopt;
  return static_cast<uint32_t>(value);
}

std::optional<uint32_t> SpaceBase(const std::string& name) {
  if (name == "data") return AG_SPACE_DATA;
  if (name == "idata") return AG_SPACE_IDATA;
  if (name == "xdata") return AG_SPACE_XDATA;
  if (name == "pdata") return AG_SPACE_PDATA;
  if (name == "code") return AG_SPACE_CODE;
  return std::nullopt;
}

// Digits is the minimum width: Hex(0x1A, 4) gives "0x001A", and a larger value widens the text.
std::string Hex(uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%0*X", digits, value);
  return text;
}

}  // namespace

// Nothing starts here; the driver is initialised by EnsureStarted on the first command that needs
// it.
CBenchSession::CBenchSession(const DriverExports& driver, LineSink sink, std::string options)
    : m_host(driver, std::move(sink)), m_options(std::move(options)) {}

// m_started is set before Start, so a failed start is never retried. Only the command that
// triggered it fails; later ones run against the driver as it stands.
bool CBenchSession::EnsureStarted() {
  if (!m_started) {
    m_started = true;
    if (m_host.Start(m_options) != 0) return Fail("initialise failed");
  }
  return true;
}

// A joinable std::thread that is destroyed terminates the program, so any armed stopper is waited
// for here.
CBenchSession::~CBenchSession() { JoinStopper(); }

void CBenchSession::JoinStopper() {
  if (m_stopper.joinable()) m_stopper.join();
}

// Returns false so that a caller can end with return Fail(...).
bool CBenchSession::Fail(const std::string& why) {
  m_host.Report("error: " + why);
  return false;
}

// A blank or comment-only line succeeds without starting the driver. answer does not start it
// either, so answers can be queued before the first command that opens a dialog.
bool CBenchSession::Execute(const std::string& line) {
  const Args args = Tokens(line);
  if (args.empty()) return true;
  // A failed start fails the command that started the driver; a later one runs on.
  if (args[0] != "answer" && !EnsureStarted()) return false;
  bool ok = Run(args);
  m_host.DrainPosted();
  // Posted messages are handled first. Then every failure the host collected during the command
  // makes the result false, even when Run itself succeeded.
  for (const std::string& failure : m_host.TakeFailures()) ok = Fail(failure + " failed");
  return ok;
}

// A command whose argument count or numbers do not match its branch below falls through to the
// final refusal. For example, "allreg" alone gives "not a command or wrong arguments".
bool CBenchSession::Run(const Args& args) {
  const DriverExports& d = m_host.Driver();
  const std::string& command = args[0];
  if (command == "load") return Load(args);
  if (command == "reset") return Reset();
  if (command == "bp") return Breakpoint(args);
  if (command == "go" || command == "step") return GoOrStep(args);
  if (command == "stop") return Stop(args);
  if (command == "regs") return ShowRegisters();
  if (command == "reg") return SetViewRegister(args);
  if (command == "regacc") return RegisterAccess(args);
  if (command == "pc") return ProgramCounter(args);
  if (command == "mem") return Memory(args);
  if (command == "save") return SaveMemory(args);
  if (command == "write") return WriteMemoryBytes(args);
  if (command == "mematt") return MemoryAttributes(args);
  if (command == "answer") return Answer(args);
  if (command == "setup" || command == "cap") return Setup(args);
  if (command == "menu") return Menu(args);
  if (command == "echo") {
    std::string text;
    for (size_t i = 1; i < args.size(); ++i) text += (i > 1 ? " " : "") + args[i];
    m_host.Report(text);
    return true;
  }
  if (command == "help") {
    m_host.Report(kCommandHelp);
    return true;
  }
  if (command == "quit") {
    m_quit = true;
    return true;
  }
  if (command == "allreg" && args.size() == 2 && Number(args[1])) {
    m_host.Report("allreg -> " + std::to_string(d.AG_AllReg(static_cast<uint16_t>(*Number(args[1])), nullptr)));
    return true;
  }
  if (command == "bpinfo" && args.size() == 3 && Number(args[1]) && Number(args[2])) {
    AgAddress where{};
    where.address = AG_SPACE_CODE | (*Number(args[2]) & 0xFFFF);
    m_host.Report("bpinfo -> " + Hex(d.AG_BpInfo(static_cast<uint16_t>(*Number(args[1])), &where), 8));
    return true;
  }
  if (command == "hist" && args.size() == 4 && Number(args[1]) && Number(args[2]) && Number(args[3])) {
    // Number refuses '-', so a negative index or direction is written as its 32-bit pattern:
    // 0xFFFFFFFF reaches the driver as -1.
    const uint32_t result = d.AG_HistFunc(*Number(args[1]), static_cast<int32_t>(*Number(args[2])),
                                          static_cast<int32_t>(*Number(args[3])));
    m_host.Report("hist -> " + Hex(result, 8));
    return true;
  }
  if (command == "serial" && args.size() == 4 && Number(args[1]) && Number(args[2]) && Number(args[3])) {
    // The first argument of AG_Serial is always 1 here; the three given numbers follow it.
    m_host.Report("serial -> " + std::to_string(d.AG_Serial(1, *Number(args[1]), *Number(args[2]), *Number(args[3]))));
    return true;
  }
  if (command == "init") return Init(args);
  if (command == "feature") {
    // The item is the code's low byte: a larger number would name another code.
    const auto item = args.size() == 2 ? Number(args[1]) : std::nullopt;
    if (!item || *item > 0xFF) return Fail("feature <n> (n from 0 to 255)");
    // The checked range 0 to 255 keeps the OR inside the low byte, so the call always stays a
    // feature query.
    const uint32_t result = d.AG_Init(static_cast<uint16_t>(AG_INIT_FEATURE | *item), nullptr);
    m_host.Report("feature " + args[1] + " -> " + std::to_string(result));
    return true;
  }
  if (command == "uninit" && args.size() == 1) {
    m_host.Report("uninitialise -> " + std::to_string(d.AG_Init(AG_INIT_EXECUTE | AG_EXEC_UNINITIALISE, nullptr)));
    // Shows the option record after uninitialise, which is where the driver's written-back text
    // appears.
    m_host.Report(std::string("options: \"") + m_host.OptionRecord().options + "\"");
    return true;
  }
  if (command == "enum") {
    std::string text;
    for (size_t i = 1; i < args.size(); ++i) text += (i > 1 ? " " : "") + args[i];
    AgOptionRecord& record = m_host.OptionRecord();
    // snprintf cuts a longer text to the record's size and always ends it with a terminator.
    std::snprintf(record.options, sizeof record.options, "%s", text.c_str());
    m_host.Report("EnumUv351 -> " + std::to_string(d.EnumUv351(&record, 2)));
    return true;
  }
  if (command == "options" && args.size() == 1) {
    m_host.Report(std::string("options: \"") + m_host.OptionRecord().options + "\"");
    return true;
  }
  if (command == "download") return Download(args);
  return Fail("not a command or wrong arguments: " + command + " (try help)");
}

namespace {

// The items through which the IDE hands the driver its own cells, window and callback:
// the driver writes to or calls what they point at, so only the host gives them.
bool CarriesHostPointer(uint32_t code) {
  // Only item codes are checked: the high byte must be AG_INIT_ITEM, and the low byte names the
  // item.
  if ((code & 0xFF00) != AG_INIT_ITEM) return false;
  switch (code & 0xFF) {
    case AG_ITEM_MENU:
    case AG_ITEM_UPDATE_DIALOGS:
    case AG_ITEM_MODELESS_CELL:
    case AG_ITEM_HOST_WINDOW:
    case AG_ITEM_BREAKPOINTS:
    case AG_ITEM_PC_CELL:
    case AG_ITEM_CALLBACK:
      return true;
    default:
      return false;
  }
}

}  // namespace

bool CBenchSession::Init(const Args& args) {
  // One or two arguments after init. A missing value counts as 0, which reaches the driver as a
  // null pointer.
  const auto code = args.size() == 2 || args.size() == 3 ? Number(args[1]) : std::nullopt;
  const auto value = args.size() == 3 ? Number(args[2]) : std::optional<uint32_t>(0);
  if (!code || !value) return Fail("init <code> [<value>]");
  // A code above 16 bits is refused rather than cut, because the cast to uint16_t would name a
  // different code.
  if (*code > 0xFFFF) return Fail("init: the code " + args[1] + " is more than 16 bits");
  if (CarriesHostPointer(*code)) {
    return Fail("init " + Hex(*code, 4) + ": this item hands the driver a pointer of the host; only the host gives it");
  }
  const uint32_t result =
      m_host.Driver().AG_Init(static_cast<uint16_t>(*code), reinterpret_cast<void*>(uintptr_t{*value}));
  m_host.Report("init " + Hex(*code, 4) + " -> " + std::to_string(result));
  return true;
}

bool CBenchSession::Load(const Args& args) {
  if (args.size() != 2) return Fail("load <file.hex>");
  kv::hexflat::IntelHexFile file = kv::hexflat::ReadIntelHexFile(args[1]);
  if (!file.error.empty()) return Fail(file.error);
  size_t total = 0;
  for (kv::hexflat::HexChunk& chunk : file.chunks) {
    AgAddress where{};
    where.address = chunk.address;
    // Each chunk is written at its own address. The first refused chunk ends the load: earlier
    // chunks stay written, and m_program keeps the previous program.
    const uint16_t status = m_host.Driver().AG_MemAcc(AG_MEM_WRITE_CODE, chunk.bytes.data(), &where,
                                                      static_cast<uint32_t>(chunk.bytes.size()));
    if (status != AG_MEM_OK) {
      return Fail("writing code at " + Hex(chunk.address, 4) + " answered " + std::to_string(status));
    }
    total += chunk.bytes.size();
  }
  // Only a load that fully succeeded replaces the program that download uses by default.
  m_program = std::move(file.chunks);
  m_host.Report("loaded " + std::to_string(total) + " bytes in " + std::to_string(m_program.size()) + " chunks");
  return true;
}

bool CBenchSession::Download(const Args& args) {
  const DriverExports& d = m_host.Driver();
  // Without a file argument, the download sends the last loaded program.
  std::vector<kv::hexflat::HexChunk> program = m_program;
  uint32_t escapeAt = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "esc" && i + 1 < args.size() && Number(args[i + 1])) {
      escapeAt = *Number(args[++i]);
    } else if (i == 1) {
      kv::hexflat::IntelHexFile file = kv::hexflat::ReadIntelHexFile(args[i]);
      if (!file.error.empty()) return Fail(file.error);
      program = std::move(file.chunks);
    } else {
      return Fail("download [<file.hex>] [esc <n>]");
    }
  }
  m_host.SetProgram(std::move(program));
  // 0 means no Esc. It is set back to 0 afterwards, so later commands never see an escape.
  m_host.EscapeAtDispatch(escapeAt);
  // The IDE gives item 20 only after item 19 succeeded.
  const uint32_t prepared = d.AG_Init(AG_INIT_ITEM | AG_ITEM_FLASH_PREPARE, nullptr);
  m_host.Report("flash prepare -> " + std::to_string(prepared));
  if (prepared == 0) {
    m_host.Report("flash program -> " + std::to_string(d.AG_Init(AG_INIT_ITEM | AG_ITEM_FLASH_PROGRAM, nullptr)));
  }
  m_host.EscapeAtDispatch(0);
  // Only a failed preparation fails the command; the program step's result is only reported.
  return prepared == 0 ? true : Fail("the flash download failed");
}

bool CBenchSession::Reset() {
  const DriverExports& d = m_host.Driver();
  // What follows runs even when the reset failed. The command still fails afterwards with the
  // reset's result.
  const uint32_t result = d.AG_Init(AG_INIT_EXECUTE | AG_EXEC_RESET, nullptr);
  m_host.Report("reset -> " + std::to_string(result));
  // The IDE then describes its memories again and marks its breakpoints.
  struct Range {
    uint32_t address;
    uint32_t count;
    uint32_t attribute;
  };
  // AG_MemAtt code 1 on each space: DATA with 256 bytes, the upper 128 bytes of IDATA from 0x80,
  // and 64 KB each of XDATA and CODE. Data spaces get attribute 6 and CODE gets 3.
  for (const Range& r : {Range{AG_SPACE_DATA, 256, 6}, Range{AG_SPACE_IDATA | 0x80, 128, 6},
                         Range{AG_SPACE_XDATA, 65536, 6}, Range{AG_SPACE_CODE, 65536, 3}}) {
    AgAddress range{};
    range.address = r.address;
    range.count = r.count;
    d.AG_MemAtt(1, r.attribute, &range);
  }
  m_host.RearmBreakpoints();
  uint32_t pc = AG_SPACE_CODE;
  d.AG_RegAcc(AG_REG_WRITE, AG_REG_PC, &pc);
  return result == 0 ? true : Fail("reset failed");
}

bool CBenchSession::Breakpoint(const Args& args) {
  if (args.size() == 2 && args[1] == "list") {
    if (m_host.Breakpoints().empty()) m_host.Report("no breakpoints");
    for (const HostBreakpoint& bp : m_host.Breakpoints()) {
      // The kind comes from the masked flags. The pass count is shown as remaining/initial.
      const uint32_t kind = bp.record.flags & AG_BP_KIND_MASK;
      std::string line = "bp " + Hex(bp.record.address & 0xFFFF, 4) +
                         (kind == AG_BP_CONDITIONAL ? " conditional" : kind == AG_BP_ACCESS ? " access" : "") +
                         ((bp.record.flags & AG_BP_ENABLED) ? " enabled" : " disabled") +
                         " pass " + std::to_string(bp.record.passCount) + "/" +
                         std::to_string(bp.record.initialPassCount);
      if (!bp.command.empty()) line += " command \"" + bp.command + "\"";
      m_host.Report(line);
    }
    return true;
  }
  if (args.size() == 3 && (args[1] == "enable" || args[1] == "disable" || args[1] == "clear")) {
    const auto address = Number(args[2]);
    if (!address) return Fail("bp " + args[1] + " <addr>");
    const uint16_t a = static_cast<uint16_t>(*address);
    const bool found = args[1] == "clear" ? m_host.ClearBreakpoint(a) : m_host.EnableBreakpoint(a, args[1] == "enable");
    return found ? true : Fail("no breakpoint at " + Hex(a, 4));
  }
  const auto address = args.size() >= 2 ? Number(args[1]) : std::nullopt;
  if (!address || *address > 0xFFFF) return Fail("bp <addr> [pass <n>] [command \"<text>\"] [disabled] [conditional|access]");
  // The defaults are one pass, an execution breakpoint, and enabled. A later option overrides an
  // earlier one, so "conditional access" gives an access breakpoint.
  uint32_t pass = 1;
  uint32_t kind = AG_BP_EXEC;
  bool enabled = true;
  std::string command;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "pass" && i + 1 < args.size() && Number(args[i + 1])) {
      pass = *Number(args[++i]);
    } else if (args[i] == "command" && i + 1 < args.size()) {
      command = args[++i];
    } else if (args[i] == "disabled") {
      enabled = false;
    } else if (args[i] == "conditional") {
      kind = AG_BP_CONDITIONAL;
    } else if (args[i] == "access") {
      kind = AG_BP_ACCESS;
    } else {
      return Fail("bp: unknown option " + args[i]);
    }
  }
  std::string why;
  // A breakpoint the host refuses is reported with its reason, but the command still succeeds.
  if (!m_host.SetBreakpoint(static_cast<uint16_t>(*address), kind, enabled, pass, command, why)) {
    m_host.Report("bp " + Hex(*address, 4) + " refused: " + why);
  }
  return true;
}

bool CBenchSession::GoOrStep(const Args& args) {
  const DriverExports& d = m_host.Driver();
  uint32_t result = 0;
  if (args[0] == "step") {
    // With no count, one instruction is stepped. An explicit count, including 0, goes to the
    // driver unchanged.
    const auto count = args.size() == 2 ? Number(args[1]) : std::optional<uint32_t>(1);
    if (!count || args.size() > 2) return Fail("step [<n>]");
    result = d.AG_GoStep(AG_STEP, *count, nullptr);
  } else if (args.size() == 1) {
    result = d.AG_GoStep(AG_GO, 0, nullptr);
  } else {
    const auto address = args.size() == 3 && args[1] == "until" ? Number(args[2]) : std::nullopt;
    if (!address || *address > 0xFFFF) return Fail("go [until <addr>]");
    uint16_t until = static_cast<uint16_t>(*address);
    // The target is passed by pointer as a 16-bit CODE offset.
    result = d.AG_GoStep(AG_GO_UNTIL, 0, &until);
  }
  // Waits for a stopper armed by "stop after" before reporting, so that thread has ended before
  // the next command runs.
  JoinStopper();
  // The PC shown is the low 16 bits of the host's PC cell, which the driver writes.
  m_host.Report(args[0] + " -> " + std::to_string(result) + ", PC " + Hex(m_host.PcCell() & 0xFFFF, 4));
  return true;
}

bool CBenchSession::Stop(const Args& args) {
  const DriverExports& d = m_host.Driver();
  if (args.size() == 1) {
    // Called with no run going, this stop is not lost: the help text says it cancels the next go.
    m_host.Report("stop -> " + std::to_string(d.AG_GoStep(AG_STOP, 0, nullptr)));
    return true;
  }
  const auto delay = args.size() == 3 && args[1] == "after" ? Number(args[2]) : std::nullopt;
  if (!delay) return Fail("stop [after <ms>]");
  // Any earlier stopper is joined first, so at most one stop thread exists at a time.
  JoinStopper();
  auto stop = d.AG_GoStep;
  const uint32_t ms = *delay;
  // The thread captures only the function pointer and the delay, not the session, so it touches
  // none of the session's state.
  m_stopper = std::thread([stop, ms] {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    stop(AG_STOP, 0, nullptr);
  });
  m_host.Report("stop armed: a second thread stops the run after " + std::to_string(ms) + " ms");
  return true;
}

bool CBenchSession::ShowRegisters() {
  AgRegViewRegistration* view = m_host.RegisterView();
  if (view == nullptr) return Fail("the driver registered no register view");
  // One refresh as the IDE's register window makes it: the refresh start, then each item
  // once (a changed value is highlighted until the next refresh).
  view->Get(&view->items[0], AG_REGVIEW_REFRESH);
  for (uint32_t i = 0; i < view->itemCount; ++i) view->Get(&view->items[i], 0);
  for (uint32_t g = 0; g < view->groupCount; ++g) {
    std::string line = std::string(view->groups[g].name) + ":";
    for (uint32_t i = 0; i < view->itemCount; ++i) {
      const AgRegViewItem& item = view->items[i];
      // Unnamed items are skipped. A '*' after a value marks it as highlighted.
      if (item.group != g || item.name[0] == '\0') continue;
      line += std::string(" ") + item.name + "=" + item.value + (item.highlight ? "*" : "");
    }
    m_host.Report(line);
  }
  return true;
}

bool CBenchSession::SetViewRegister(const Args& args) {
  AgRegViewRegistration* view = m_host.RegisterView();
  if (view == nullptr) return Fail("the driver registered no register view");
  const auto value = args.size() == 3 ? Number(args[2]) : std::nullopt;
  if (!value) return Fail("reg <name> <value>");
  for (uint32_t i = 0; i < view->itemCount; ++i) {
    AgRegViewItem& item = view->items[i];
    // The name must match exactly, including case, and the first match wins. The value is passed
    // in the u32 member.
    if (item.name[0] == '\0' || args[1] != item.name) continue;
    AgRegValue v{};
    v.u32 = *value;
    m_host.Report("reg " + args[1] + " -> " + std::to_string(view->Set(&item, &v)));
    return true;
  }
  return Fail("no register " + args[1] + " in the register view");
}

bool CBenchSession::RegisterAccess(const Args& args) {
  const DriverExports& d = m_host.Driver();
  const auto reg = args.size() >= 3 ? Number(args[2]) : std::nullopt;
  // !reg is tested first, so args[1] is read only when there are at least three arguments.
  if (!reg || (args[1] != "read" && args[1] != "write")) return Fail("regacc read <n> | regacc write <n> <byte>...");
  uint8_t value[8] = {};
  if (args[1] == "read") {
    const uint32_t result = d.AG_RegAcc(AG_REG_READ, *reg, value);
    // The display width is 4 bytes for the PC, 2 for DPTR and 1 for any other register; the shown
    // value is copied from the start of the buffer.
    const int width = *reg == AG_REG_PC ? 4 : *reg == AG_REG_DPTR ? 2 : 1;
    uint32_t shown = 0;
    std::memcpy(&shown, value, static_cast<size_t>(width));
    m_host.Report("regacc read " + args[2] + " -> " + std::to_string(result) + ", " + Hex(shown, width * 2));
    return true;
  }
  // At most 8 bytes are taken and extra ones are ignored. Bytes not given stay 0.
  for (size_t i = 3; i < args.size() && i - 3 < sizeof value; ++i) {
    const auto byte = Number(args[i]);
    if (!byte || *byte > 0xFF) return Fail("regacc write: not a byte: " + args[i]);
    value[i - 3] = static_cast<uint8_t>(*byte);
  }
  m_host.Report("regacc write " + args[2] + " -> " + std::to_string(d.AG_RegAcc(AG_REG_WRITE, *reg, value)));
  return true;
}

bool CBenchSession::ProgramCounter(const Args& args) {
  const DriverExports& d = m_host.Driver();
  uint32_t pc = 0;
  if (args.size() == 1) {
    const uint32_t result = d.AG_RegAcc(AG_REG_READ, AG_REG_PC, &pc);
    // The whole 32-bit value is shown, space bits included.
    m_host.Report("pc -> " + std::to_string(result) + ", " + Hex(pc, 8));
    return true;
  }
  const auto address = args.size() == 2 ? Number(args[1]) : std::nullopt;
  if (!address || *address > 0xFFFF) return Fail("pc [<addr>]");
  // The offset is placed in CODE, so "pc 0x100" writes AG_SPACE_CODE | 0x100.
  pc = AG_SPACE_CODE | *address;
  m_host.Report("pc " + Hex(*address, 4) + " -> " + std::to_string(d.AG_RegAcc(AG_REG_WRITE, AG_REG_PC, &pc)));
  return true;
}

namespace {

// Reads `count` bytes (buffer filled with CC first); answers the status and the buffer.
uint16_t ReadBytes(const DriverExports& d, uint32_t address, uint32_t count, std::vector<uint8_t>& bytes,
                   uint32_t& errorAddress) {
  // The 0xCC fill shows up in any byte the driver left unwritten.
  bytes.assign(count, 0xCC);
  AgAddress where{};
  where.address = address;
  const uint16_t status = d.AG_MemAcc(AG_MEM_READ, bytes.data(), &where, count);
  errorAddress = where.errorAddress;
  return status;
}

// Writes `bytes` as the whole content of `path`: a file is replaced atomically, so that a
// failed write leaves the old file whole; a device or pipe is written directly. An empty
// text on success, else why it failed.
std::string WriteBytesToFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string_view content(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const kv::platform::AtomicWriteResult written = kv::platform::WriteOutputFile(path, content);
  // An empty text means success; otherwise the text is the reason the write failed.
  return written ? std::string() : written.Message(path);
}

// An address holds a space and a 24-bit offset in it.
constexpr uint32_t kLargestOffset = 0xFFFFFF;

std::optional<uint32_t> SpaceAddress(const std::string& space, const std::string& offset) {
  const auto base = SpaceBase(space);
  const auto value = Number(offset);
  if (!base || !value || *value > kLargestOffset) return std::nullopt;
  // For example, "xdata 0x10" gives AG_SPACE_XDATA | 0x10. An unknown space, a non-number, or an
  // offset above 0xFFFFFF gives nothing.
  return *base | *value;
}

// The error of a memory command whose arguments are refused: what is wrong with its
// address (the space in args[at], the offset after it) where that is what is wrong, else
// the command's usage.
std::string Refusal(const std::vector<std::string>& args, size_t at, const std::string& usage) {
  // Too few arguments gives the usage line. An unknown space or an offset that is too large is
  // named instead. Any other fault, such as a bad count, falls back to the usage line.
  if (args.size() <= at + 1) return usage;
  if (!SpaceBase(args[at])) return args[0] + ": not a memory space: " + args[at] + " (data, idata, xdata, pdata, code)";
  if (const auto offset = Number(args[at + 1]); offset && *offset > kLargestOffset)
    return args[0] + ": the address " + args[at + 1] + " is out of range (at most " + Hex(kLargestOffset, 6) + ")";
  return usage;
}

}  // namespace

bool CBenchSession::Memory(const Args& args) {
  const auto address = args.size() == 4 ? SpaceAddress(args[1], args[2]) : std::nullopt;
  const auto count = args.size() == 4 ? Number(args[3]) : std::nullopt;
  // A count of 0 is allowed; the report line then follows with no rows.
  if (!address || !count || *count > 0x10000) {
    return Fail(Refusal(args, 1, "mem <space> <addr> <count> (at most 65536 bytes)"));
  }
  std::vector<uint8_t> bytes;
  uint32_t errorAddress = 0;
  const uint16_t status = ReadBytes(m_host.Driver(), *address, *count, bytes, errorAddress);
  m_host.Report("mem " + args[1] + " " + Hex(*address & 0xFFFFFF, 4) + " " + std::to_string(*count) + " -> " +
                std::to_string(status) + " (error address " + Hex(errorAddress, 8) + ")");
  if (status != AG_MEM_OK) return true;  // the driver's answer says what failed; nothing was read
  // Rows of 16 bytes, with a shorter last row: 20 bytes give one row of 16 and one of 4. The row
  // label is the offset masked to 24 bits, without its "0x".
  for (uint32_t row = 0; row < *count; row += 16) {
    const uint32_t n = std::min<uint32_t>(16, *count - row);
    m_host.Report("  " + Hex((*address + row) & 0xFFFFFF, 4).substr(2) + ": " + HexBytes(bytes.data() + row, n));
  }
  return true;
}

bool CBenchSession::SaveMemory(const Args& args) {
  const auto address = args.size() == 5 ? SpaceAddress(args[1], args[2]) : std::nullopt;
  const auto count = args.size() == 5 ? Number(args[3]) : std::nullopt;
  if (!address || !count || *count > 0x10000) return Fail(Refusal(args, 1, "save <space> <addr> <count> <file>"));
  std::vector<uint8_t> bytes;
  uint32_t errorAddress = 0;
  const uint16_t status = ReadBytes(m_host.Driver(), *address, *count, bytes, errorAddress);
  // The file is written before the read's status is reported. A file that cannot be written fails
  // the command, and the status is then not reported.
  if (std::string why = WriteBytesToFile(args[4], bytes); !why.empty()) return Fail(why);
  m_host.Report("save " + args[1] + " " + Hex(*address & 0xFFFFFF, 4) + " " + std::to_string(*count) + " -> " +
                std::to_string(status));
  return true;
}

bool CBenchSession::WriteMemoryBytes(const Args& args) {
  // At least one byte is required. Every byte is parsed before the write, so one bad byte means
  // nothing is written.
  const auto address = args.size() >= 4 ? SpaceAddress(args[1], args[2]) : std::nullopt;
  if (!address) return Fail(Refusal(args, 1, "write <space> <addr> <byte>..."));
  std::vector<uint8_t> bytes;
  for (size_t i = 3; i < args.size(); ++i) {
    const auto byte = Number(args[i]);
    if (!byte || *byte > 0xFF) return Fail("write: not a byte: " + args[i]);
    bytes.push_back(static_cast<uint8_t>(*byte));
  }
  AgAddress where{};
  where.address = *address;
  const uint16_t status =
      m_host.Driver().AG_MemAcc(AG_MEM_WRITE, bytes.data(), &where, static_cast<uint32_t>(bytes.size()));
  m_host.Report("write " + args[1] + " " + Hex(*address & 0xFFFFFF, 4) + " -> " + std::to_string(status) +
                " (error address " + Hex(where.errorAddress, 8) + ")");
  return true;
}

bool CBenchSession::MemoryAttributes(const Args& args) {
  const DriverExports& d = m_host.Driver();
  if (args.size() == 6 && args[1] == "set") {
    const auto address = SpaceAddress(args[2], args[3]);
    const auto count = Number(args[4]);
    const auto attribute = Number(args[5]);
    if (!address || !count || !attribute) return Fail(Refusal(args, 2, "mematt set <space> <addr> <count> <attr>"));
    AgAddress range{};
    range.address = *address;
    range.count = *count;
    // Code 1 sets an attribute on a range and code 2 reads one address. The read answers through
    // the range's attribute pointer.
    m_host.Report("mematt set -> " + std::to_string(d.AG_MemAtt(1, *attribute, &range)));
    return true;
  }
  if (args.size() == 4 && args[1] == "get") {
    const auto address = SpaceAddress(args[2], args[3]);
    if (!address) return Fail(Refusal(args, 2, "mematt get <space> <addr>"));
    AgAddress range{};
    range.address = *address;
    const uint16_t result = d.AG_MemAtt(2, 0, &range);
    if (result != 0) {
      m_host.Report("mematt get -> " + std::to_string(result));
    } else {
      m_host.Report("mematt get -> 0, " +
                    (range.attribute == nullptr ? std::string("no attribute word") : Hex(*range.attribute, 4)));
    }
    return true;
  }
  return Fail("mematt set <space> <addr> <count> <attr> | mematt get <space> <addr>");
}

bool CBenchSession::Answer(const Args& args) {
  // ok and cancel are worked out before the dialog kind is checked. Any other third word matches
  // no branch except value.
  const bool ok = args.size() >= 3 && args[2] == "ok";
  const bool cancel = args.size() >= 3 && args[2] == "cancel";
  // The data dialog keeps what was typed however it is closed: bytes may follow either.
  if (args.size() >= 3 && args[1] == "input" && (ok || cancel)) {
    DataAnswer answer;
    answer.ok = ok;
    for (size_t i = 3; i < args.size(); ++i) {
      if (args[i] == "length" && i + 1 < args.size() && Number(args[i + 1])) {
        // A length may appear anywhere among the bytes; the last one given wins.
        answer.length = *Number(args[++i]);
        continue;
      }
      const auto byte = Number(args[i]);
      if (!byte || *byte > 0xFF) return Fail("answer input: not a byte: " + args[i]);
      answer.bytes.push_back(static_cast<uint8_t>(*byte));
    }
    m_host.QueueDataAnswer(std::move(answer));
    return true;
  }
  if (args.size() == 3 && (args[1] == "box" || args[1] == "setup") && (ok || cancel)) {
    if (args[1] == "box") m_host.QueueBoxAnswer(ok);
    if (args[1] == "setup") m_host.QueueSetupAnswer(ok);
    return true;
  }
  if (args.size() == 3 && args[1] == "value") {
    // The text "cancel" queues a cancel rather than that word.
    m_host.QueueValueAnswer(cancel ? std::nullopt : std::optional<std::string>(args[2]));
    return true;
  }
  return Fail("answer input ok|cancel ... | answer box|setup ok|cancel | answer value <text>|cancel");
}

bool CBenchSession::Setup(const Args& args) {
  const DriverExports& d = m_host.Driver();
  if (args[0] == "cap") {
    const auto code = args.size() == 2 ? Number(args[1]) : std::nullopt;
    if (!code) return Fail("cap <code>");
    // cap passes no record at all.
    m_host.Report("cap " + args[1] + " -> " + std::to_string(d.DllUv3Cap(*code, nullptr)));
    return true;
  }
  if (args.size() != 2 || (args[1] != "target" && args[1] != "flash")) return Fail("setup target|flash");
  AgSetupRecord record{};
  // The record points at the host's own option text, so the dialog edits it in place and the
  // report shows the result.
  record.options = m_host.OptionRecord().options;
  // The target page is code 1 and the flash page is code 110.
  const uint32_t result = d.DllUv3Cap(args[1] == "target" ? 1 : 110, &record);
  m_host.Report("setup " + args[1] + " -> " + std::to_string(result) + ", options \"" + record.options + "\"");
  return true;
}

bool CBenchSession::Menu(const Args& args) {
  AgMenuEntry* menu = m_host.Menu();
  if (menu == nullptr) return Fail("the driver gave no extension menu");
  if (args.size() == 1) {
    // The menu ends at the entry whose kind is -1. Entries are numbered from 1.
    for (int n = 0; menu[n].kind != -1; ++n) m_host.Report("menu " + std::to_string(n + 1) + ": " + menu[n].text);
    return true;
  }
  const auto choice = args.size() == 2 ? Number(args[1]) : std::nullopt;
  int count = 0;
  while (menu[count].kind != -1) ++count;
  if (!choice || *choice < 1 || *choice > static_cast<uint32_t>(count)) return Fail("menu [<n>]");
  AgMenuEntry& entry = menu[*choice - 1];
  m_host.Report(std::string("menu: ") + entry.text);
  // Choice n runs entry n-1's routine, which is given its own entry.
  entry.Routine(&entry);
  return true;
}

}  // namespace benchhost
