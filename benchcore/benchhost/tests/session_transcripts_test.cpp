// Scripted benchhost sessions against the debug driver, each compared with its transcript:
// option texts, registers and the register view, breakpoint attributes, runs to
// breakpoints, pass counts, commands, stops, _exit, memory of every space, written marks,
// the trace, uninitialise and the virtual-card check.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "session_runner.h"

namespace {

using benchhost_test::SessionFolder;
using benchhost_test::WithoutStart;

// One parameter set of SessionTranscript: its name becomes the instance's test name through the
// lambda of INSTANTIATE_TEST_SUITE_P, so every name must be unique and made only of letters,
// digits and underscores.
struct Transcript {
  const char* name;
  const char* script;
  const char* expected;  // the output without the start lines
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print a failing
// parameter, so a failure names its transcript instead of dumping the struct's bytes.
void PrintTo(const Transcript& transcript, std::ostream* out) { *out << transcript.name; }

// 0000 MOV A,#1; 0002 INC A; 0003 INC A; 0004 SJMP 0002
#define LOOP_PROGRAM "write code 0 0x74 0x01 0x04 0x04 0x80 0xFC\n"
// The echo of LOOP_PROGRAM's line and the driver's answer to it, which every transcript that
// starts with LOOP_PROGRAM expects first; the two macros must change together. Each is joined to
// the next literal by adjacent-string concatenation.
#define LOOP_LOADED \
  "> write code 0 0x74 0x01 0x04 0x04 0x80 0xFC\nwrite code 0x0000 -> 0 (error address 0x00000000)\n"

// Each script runs in a fresh SessionFolder and its output, start lines removed, must equal
// `expected` byte for byte. Script lines are echoed with "> "; a line starting with # is not
// echoed, while a trailing # comment stays in the echo, as in
// GoUntilStopsAtTheAddressAndLeavesTheListAlone. `answer` lines queue a reply for a later dialog;
// a dialog with none queued shows Cancel, as `setup target` does. Inside the raw strings \n is a
// backslash and n, as in "command: U $\n", and the non-ASCII text is compared as the bytes this
// source holds.
const Transcript kTranscripts[] = {
    {"OptionTextIsParsedAndWrittenBackAtUninitialise", "enum -S3 -B9600 -O512\nuninit\n",
     R"(> enum -S3 -B9600 -O512
EnumUv351 -> 8051
> uninit
uninitialise -> 0
options: "-S3 -B9600 -O512"
posted: stop debugging (5)
)"},
    {"EmptyOptionTextGivesTheDefaults", "enum\nuninit\n",
     R"(> enum
EnumUv351 -> 8051
> uninit
uninitialise -> 0
options: "-S1 -B115200 -O1792"
posted: stop debugging (5)
)"},
    {"UnknownOptionLettersAndMissingNumbersKeepDefaults", "enum -X5 -O256\nenum -S -B x -O 12\nuninit\n",
     R"(> enum -X5 -O256
EnumUv351 -> 8051
> enum -S -B x -O 12
EnumUv351 -> 8051
> uninit
uninitialise -> 0
options: "-S1 -B115200 -O12"
posted: stop debugging (5)
)"},
    {"FlashSetupWarnsOnlyWhenNothingIsLeftToDo",
     "answer setup ok\nsetup flash\nenum -O0\nanswer setup ok\nsetup flash\nsetup target\n",
     R"(> answer setup ok
> setup flash
dialog: setup (flash): OK
setup flash -> 1, options "-S1 -B115200 -O1792"
> enum -O0
EnumUv351 -> 8051
> answer setup ok
> setup flash
dialog: setup (flash): OK
dialog: message box "Flash Download Warning": Nothing to do. All Download Functions are now disabled. -> OK
setup flash -> 1, options "-S1 -B115200 -O0"
> setup target
dialog: setup (target): Cancel
setup target -> 0, options "-S1 -B115200 -O0"
)"},
    {"DptrWrittenAsTwoBytesReadsBackAndShowsInTheView", "regacc write 24 0x34 0x12\nregacc read 24\nregs\nregs\n",
     R"(> regacc write 24 0x34 0x12
regacc write 24 -> 0
> regacc read 24
regacc read 24 -> 0, 0x1234
> regs
Regs: r0=0x00 r1=0x00 r2=0x00 r3=0x00 r4=0x00 r5=0x00 r6=0x00 r7=0x00
Sys: a=0x00 b=0x00 sp=0x00 dptr=0x1234* PC  $=0x0000 psw=0x00 p=0 f1=0 ov=0 rs=0 f0=0 ac=0 cy=0
> regs
Regs: r0=0x00 r1=0x00 r2=0x00 r3=0x00 r4=0x00 r5=0x00 r6=0x00 r7=0x00
Sys: a=0x00 b=0x00 sp=0x00 dptr=0x1234 PC  $=0x0000 psw=0x00 p=0 f1=0 ov=0 rs=0 f0=0 ac=0 cy=0
)"},
    {"ViewEditsOfPswBitFieldsReachTheRegisters", "reg rs 3\nregs\nreg cy 1\nregs\nregacc read 0\npc 0x1234\nregs\n",
     R"(> reg rs 3
reg rs -> 1
> regs
Regs: r0=0x00 r1=0x00 r2=0x00 r3=0x00 r4=0x00 r5=0x00 r6=0x00 r7=0x00
Sys: a=0x00 b=0x00 sp=0x00 dptr=0x0000 PC  $=0x0000 psw=0x18* p=0 f1=0 ov=0 rs=3* f0=0 ac=0 cy=0
> reg cy 1
reg cy -> 1
> regs
Regs: r0=0x00 r1=0x00 r2=0x00 r3=0x00 r4=0x00 r5=0x00 r6=0x00 r7=0x00
Sys: a=0x00 b=0x00 sp=0x00 dptr=0x0000 PC  $=0x0000 psw=0x98* p=0 f1=0 ov=0 rs=3 f0=0 ac=0 cy=1*
> regacc read 0
regacc read 0 -> 0, 0x00
> pc 0x1234
pc 0x1234 -> 0
> regs
Regs: r0=0x00 r1=0x00 r2=0x00 r3=0x00 r4=0x00 r5=0x00 r6=0x00 r7=0x00
Sys: a=0x00 b=0x00 sp=0x00 dptr=0x0000 PC  $=0x1234 psw=0x98 p=0 f1=0 ov=0 rs=3 f0=0 ac=0 cy=1
)"},
    {"BreakpointAttributesFollowEveryTransition",
     "bp 0x10 disabled\nbpinfo 1 0x10\nbpinfo 8 0x10\nbpinfo 1 0x10\nbpinfo 9 0x10\nbpinfo 1 0x10\n"
     "bpinfo 11 0x10\nbpinfo 7 0x10\nbp 0x20\nbpinfo 5 0\nbpinfo 1 0x20\nbpinfo 1 0x10\nbpinfo 6 0\n"
     "bpinfo 1 0x20\nbpinfo 11 0x10\nbpinfo 10 0x10\nbpinfo 1 0x10\nbp 0x30 access\nbp clear 0x20\nbp list\n",
     R"(> bp 0x10 disabled
> bpinfo 1 0x10
bpinfo -> 0x00000040
> bpinfo 8 0x10
bpinfo -> 0x00000000
> bpinfo 1 0x10
bpinfo -> 0x00000008
> bpinfo 9 0x10
bpinfo -> 0x00000000
> bpinfo 1 0x10
bpinfo -> 0x00000040
> bpinfo 11 0x10
bpinfo -> 0x00000000
> bpinfo 7 0x10
bpinfo -> 0x00000008
> bp 0x20
> bpinfo 5 0
bpinfo -> 0x00000001
> bpinfo 1 0x20
bpinfo -> 0x00000040
> bpinfo 1 0x10
bpinfo -> 0x00000008
> bpinfo 6 0
bpinfo -> 0x00000002
> bpinfo 1 0x20
bpinfo -> 0x00000000
> bpinfo 11 0x10
bpinfo -> 0x00000000
> bpinfo 10 0x10
bpinfo -> 0x00000000
> bpinfo 1 0x10
bpinfo -> 0x00000000
> bp 0x30 access
bp 0x0030 refused: the driver refuses this kind of breakpoint
> bp clear 0x20
> bp list
bp 0x0010 disabled pass 1/1
)"},
    {"GoStartedOnABreakpointExecutesItFirst", LOOP_PROGRAM "bp 2\ngo\nregacc read 20\ngo\nregacc read 20\n",
     LOOP_LOADED R"(> bp 2
> go
go -> 0, PC 0x0002
> regacc read 20
regacc read 20 -> 0, 0x01
> go
go -> 0, PC 0x0002
> regacc read 20
regacc read 20 -> 0, 0x03
)"},
    {"GoUntilStopsAtTheAddressAndLeavesTheListAlone", LOOP_PROGRAM "# no breakpoint\ngo until 4  # the SJMP\nregacc read 20\nbp list\n",
     LOOP_LOADED R"(> go until 4  # the SJMP
go -> 0, PC 0x0004
> regacc read 20
regacc read 20 -> 0, 0x03
> bp list
no breakpoints
)"},
    {"PassCountThreeStopsAtTheThirdArrival", LOOP_PROGRAM "bp 3 pass 3\ngo\nregacc read 20\nbp list\n",
     LOOP_LOADED R"(> bp 3 pass 3
> go
go -> 0, PC 0x0003
> regacc read 20
regacc read 20 -> 0, 0x06
> bp list
bp 0x0003 enabled pass 1/3
)"},
    {"BreakpointWithACommandSendsItAndGoesOn",
     LOOP_PROGRAM "bp 3 command \"echo hi\"\nbp 4 pass 3\ngo\nregacc read 20\n",
     LOOP_LOADED R"(> bp 3 command "echo hi"
> bp 4 pass 3
> go
command: echo hi
command: echo hi
command: echo hi
go -> 0, PC 0x0004
> regacc read 20
regacc read 20 -> 0, 0x07
)"},
    {"StopWhileIdleCancelsOneGo", LOOP_PROGRAM "stop\ngo\nregacc read 20\nbp 3\ngo\nregacc read 20\n",
     LOOP_LOADED R"(> stop
stop -> 1
> go
go -> 0, PC 0x0000
> regacc read 20
regacc read 20 -> 0, 0x00
> bp 3
> go
go -> 0, PC 0x0003
> regacc read 20
regacc read 20 -> 0, 0x02
)"},
    {"ConditionalBreakpointsRunSlowlyAndStillStopAtBreakpoints",
     LOOP_PROGRAM "bp 3 conditional\nbp 4\ngo\ngo\nregacc read 20\n",
     LOOP_LOADED R"(> bp 3 conditional
> bp 4
> go
go -> 0, PC 0x0004
> go
output: Application does not run in real time because of conditional breakpoint(s) !
go -> 0, PC 0x0004
> regacc read 20
regacc read 20 -> 0, 0x05
)"},
    {"ExitStopsAStepOfFiveAfterTwo",
     "write code 0 0x12 0xFF 0x00 0x12 0xFF 0x01 0x04 0x04 0x04\nstep 5\nregacc read 20\n",
     R"(> write code 0 0x12 0xFF 0x00 0x12 0xFF 0x01 0x04 0x04 0x04
write code 0x0000 -> 0 (error address 0x00000000)
> step 5
step -> 0, PC 0x0006
posted: stop debugging (5)
> regacc read 20
regacc read 20 -> 0, 0x00
)"},
    {"ExitStopsAFreeRunAndPostsTheStop",
     "write code 0 0x74 0x05 0x12 0xFF 0x00 0x12 0xFF 0x01 0x80 0xFE\ngo\nregacc read 20\n",
     R"(> write code 0 0x74 0x05 0x12 0xFF 0x00 0x12 0xFF 0x01 0x80 0xFE
write code 0x0000 -> 0 (error address 0x00000000)
> go
go -> 0, PC 0x0008
posted: stop debugging (5)
> regacc read 20
regacc read 20 -> 0, 0x05
)"},
    {"AfterUninitialiseEveryExportRefuses",
     "uninit\nmem code 0 1\nmematt get code 0\nregacc read 0\nallreg 1\ngo\nbpinfo 1 0\nserial 1 2 3\n"
     "hist 3 0 0\ninit 0x040D\n",
     R"(> uninit
uninitialise -> 0
options: "-S1 -B115200 -O1792"
posted: stop debugging (5)
> mem code 0 1
mem code 0x0000 1 -> 1 (error address 0x00000000)
> mematt get code 0
mematt get -> 1
> regacc read 0
regacc read 0 -> 1, 0x00
> allreg 1
allreg -> 1
> go
go -> 0, PC 0x0000
> bpinfo 1 0
bpinfo -> 0x00000000
> serial 1 2 3
serial -> 0
> hist 3 0 0
hist -> 0x00000000
> init 0x040D
init 0x040D -> 0
posted: stop debugging (5)
)"},
    {"MemoryOfEverySpaceUpToItsLastAddress",
     "write data 0xF8 1 2 3 4 5 6 7 8\nmem data 0xF8 16\nmem idata 0xFF 1\nwrite idata 0xFE 0xAA 0xBB\n"
     "mem idata 0xFE 2\nwrite xdata 0xFFFE 0x11 0x22\nmem xdata 0xFFFE 2\nmem xdata 0xFFFF 1\n"
     "mem pdata 0xFFFE 2\nmem xdata 0x10000 1\nmem code 0xFFFF 1\nmem code 0xFFF8 16\nwrite code 0xFFFF 1\n"
     "write data 0xF0 0x77\nregs\n",
     R"(> write data 0xF8 1 2 3 4 5 6 7 8
write data 0x00F8 -> 0 (error address 0x00000000)
> mem data 0xF8 16
mem data 0x00F8 16 -> 0 (error address 0x00000000)
  00F8: 01 02 03 04 05 06 07 08 CC CC CC CC CC CC CC CC
> mem idata 0xFF 1
mem idata 0x00FF 1 -> 2 (error address 0x000000FF)
> write idata 0xFE 0xAA 0xBB
write idata 0x00FE -> 0 (error address 0x00000000)
> mem idata 0xFE 2
mem idata 0x00FE 2 -> 0 (error address 0x00000000)
  00FE: AA BB
> write xdata 0xFFFE 0x11 0x22
write xdata 0xFFFE -> 0 (error address 0x00000000)
> mem xdata 0xFFFE 2
mem xdata 0xFFFE 2 -> 0 (error address 0x00000000)
  FFFE: 11 22
> mem xdata 0xFFFF 1
mem xdata 0xFFFF 1 -> 2 (error address 0x0000FFFF)
> mem pdata 0xFFFE 2
mem pdata 0xFFFE 2 -> 0 (error address 0x00000000)
  FFFE: 11 22
> mem xdata 0x10000 1
mem xdata 0x10000 1 -> 2 (error address 0x00010000)
> mem code 0xFFFF 1
mem code 0xFFFF 1 -> 2 (error address 0x0000FFFF)
> mem code 0xFFF8 16
mem code 0xFFF8 16 -> 0 (error address 0x00000000)
  FFF8: 00 00 00 00 00 00 00 00 CC CC CC CC CC CC CC CC
> write code 0xFFFF 1
write code 0xFFFF -> 5 (error address 0x0000FFFF)
> write data 0xF0 0x77
write data 0x00F0 -> 0 (error address 0x00000000)
> regs
Regs: r0=0x00 r1=0x00 r2=0x00 r3=0x00 r4=0x00 r5=0x00 r6=0x00 r7=0x00
Sys: a=0x00 b=0x77* sp=0x00 dptr=0x0000 PC  $=0x0000 psw=0x00 p=0 f1=0 ov=0 rs=0 f0=0 ac=0 cy=0
)"},
    {"AttributeMapsAndWrittenMarksOfEverySpace",
     "mematt get data 0x90\nmematt set xdata 0x10000 4 0\nmematt get xdata 0x10000\nwrite code 0 0 0\n"
     "write xdata 0x10 1\nwrite idata 0x90 2\nwrite data 0x30 3\nmematt get xdata 0x10\nmematt get idata 0x90\n"
     "mematt get data 0x30\nstep 1\nmematt get xdata 0x10\nmematt get idata 0x90\nmematt get data 0x30\n",
     R"(> mematt get data 0x90
mematt get -> 0, no attribute word
> mematt set xdata 0x10000 4 0
mematt set -> 0
> mematt get xdata 0x10000
mematt get -> 0, 0x0007
> write code 0 0 0
write code 0x0000 -> 0 (error address 0x00000000)
> write xdata 0x10 1
write xdata 0x0010 -> 0 (error address 0x00000000)
> write idata 0x90 2
write idata 0x0090 -> 0 (error address 0x00000000)
> write data 0x30 3
write data 0x0030 -> 0 (error address 0x00000000)
> mematt get xdata 0x10
mematt get -> 0, 0x8006
> mematt get idata 0x90
mematt get -> 0, 0x8006
> mematt get data 0x30
mematt get -> 0, 0x8006
> step 1
step -> 0, PC 0x0001
> mematt get xdata 0x10
mematt get -> 0, 0x0006
> mematt get idata 0x90
mematt get -> 0, 0x0006
> mematt get data 0x30
mematt get -> 0, 0x0006
)"},
    {"FeaturesCapabilitiesTraceSerialAndMenu",
     "feature 1\nfeature 7\nfeature 8\ncap 2\ncap 100\ncap 5\nhist 0 0 1\nhist 3 0 0\nhist 1 1 0\nhist 1 10 0\n"
     "hist 1 256 0\nhist 0 9 1\nhist 0 10 1\nhist 0 3 0\nhist 0 0 0\nserial 1 2 3\nmenu\nmenu 1\nmenu 2\n",
     R"(> feature 1
feature 1 -> 0
> feature 7
feature 7 -> 0
> feature 8
feature 8 -> 0
> cap 2
cap 2 -> 8051
> cap 100
cap 100 -> 1
> cap 5
cap 5 -> 0
> hist 0 0 1
hist -> 0x00000000
> hist 3 0 0
hist -> 0x0000000A
> hist 1 1 0
hist -> 0xFF000047
> hist 1 10 0
hist -> 0xFF000050
> hist 1 256 0
hist -> 0x00000000
> hist 0 9 1
hist -> 0x0000000A
> hist 0 10 1
hist -> 0x00000000
> hist 0 3 0
hist -> 0x00000002
> hist 0 0 0
hist -> 0x00000000
> serial 1 2 3
serial: 0x00000001 0x00000002 0x00000003
serial -> 0
> menu
menu 1: Target Settings
menu 2: Modeless Dialog
> menu 1
menu: Target Settings
dialog: setup (target): Cancel
> menu 2
menu: Modeless Dialog
)"},
    {"RegisterBankWritesEndTheHostsRegisterRecord",
     "regacc write 0x500 1 0 0 0\nallreg 2\nwrite data 0x30 1\nregacc read 0x500\nwrite data 0x10 1\n"
     "regacc read 0x500\n",
     R"(> regacc write 0x500 1 0 0 0
regacc write 0x500 -> 0
> allreg 2
allreg -> 0
> write data 0x30 1
write data 0x0030 -> 0 (error address 0x00000000)
> regacc read 0x500
regacc read 0x500 -> 0, 0x00000001
> write data 0x10 1
write data 0x0010 -> 0 (error address 0x00000000)
> regacc read 0x500
regacc read 0x500 -> 0, 0xFF000001
)"},
    {"ADownloadWithoutChunksMakesAnEmptyProgramFile", "download\n",
     R"(> download
flash output: Flash Erase Done.
flash prepare -> 0
progress: begin Loading...
progress: 100%
flash output: Flash Write Done: 0 bytes programmed.
progress: end
flash program -> 0
)"},
    {"CardOsFailuresGoToTheOutputWindow",
     "write code 0 0x12 0xFF 0x00 0x74 0x05 0x24 0x00 0x12 0xFF 0x23 0x80 0xFE\nstep 5\nregacc read 7\n",
     R"(> write code 0 0x12 0xFF 0x00 0x74 0x05 0x24 0x00 0x12 0xFF 0x23 0x80 0xFE
write code 0x0000 -> 0 (error address 0x00000000)
> step 5
output: *** _read/_write error :无效的文件句柄
step -> 0, PC 0x000A
> regacc read 7
regacc read 7 -> 0, 0x08
)"},
    // _call_begin; slots 0-2 = XDATA 0x0200; slot 4 = 4; _get_input; SJMP $
    {"GetInputWritesTheLengthItAskedForHoweverTheDialogEnds",
     "write code 0 0x12 0xFF 0x00 0x74 0x01 0x24 0x00 0x74 0x02 0x24 0x01 0x74 0x00 0x24 0x02 0x74 0x04 0x24 0x04 "
     "0x12 0xFF 0x10 0x80 0xFE\nanswer input ok length 2 1 2 3 4 5\nstep 10\nmem xdata 0x200 6\n"
     "answer input cancel 9 9 9 9\npc 0\nstep 10\nmem xdata 0x200 6\n",
     R"(> write code 0 0x12 0xFF 0x00 0x74 0x01 0x24 0x00 0x74 0x02 0x24 0x01 0x74 0x00 0x24 0x02 0x74 0x04 0x24 0x04 0x12 0xFF 0x10 0x80 0xFE
write code 0x0000 -> 0 (error address 0x00000000)
> answer input ok length 2 1 2 3 4 5
> step 10
dialog: input data (4 bytes offered): OK, 2 bytes: 01 02
step -> 0, PC 0x0016
> mem xdata 0x200 6
mem xdata 0x0200 6 -> 0 (error address 0x00000000)
  0200: 01 02 03 04 00 00
> answer input cancel 9 9 9 9
> pc 0
pc 0x0000 -> 0
> step 10
dialog: input data (4 bytes offered): closed, 4 bytes: 09 09 09 09
step -> 0, PC 0x0016
> mem xdata 0x200 6
mem xdata 0x0200 6 -> 0 (error address 0x00000000)
  0200: 09 09 09 09 00 00
)"},
    {"ResetAsksForTheInputOnceAndFillsTheInputBlock",
     "answer input ok 0x0A 0x0B 0x0C\nreset\nmem xdata 0x800 5\nreset\n",
     R"(> answer input ok 0x0A 0x0B 0x0C
> reset
command: U $\n
dialog: input data (256 bytes offered): OK, 3 bytes: 0A 0B 0C
reset -> 0
> mem xdata 0x800 5
mem xdata 0x0800 5 -> 0 (error address 0x00000000)
  0800: 00 03 0A 0B 0C
> reset
command: U $\n
reset -> 0
)"},
};

// No fixture state: each test builds its own SessionFolder, so no instance shares a card or
// settings file with another.
class SessionTranscript : public ::testing::TestWithParam<Transcript> {};

TEST_P(SessionTranscript, MatchesItsTranscript) {
  SessionFolder folder;
  // With no arguments, Run passes `--card` with the folder's empty image, so every transcript
  // starts from the same blank card.
  const auto result = folder.Run(GetParam().script);
  EXPECT_EQ(result.status, 0);
  // Checked before the comparison below, because WithoutStart leaves output without the start
  // lines unchanged; a card that could not be used then fails here with the whole output shown,
  // not as a long diff.
  EXPECT_NE(result.output.find(benchhost_test::kStartLines), std::string::npos) << result.output;
  EXPECT_EQ(WithoutStart(result.output), GetParam().expected);
}

// The lambda names each instance after its Transcript, so a failure reads
// Benchhost/SessionTranscript.MatchesItsTranscript/<name>.
INSTANTIATE_TEST_SUITE_P(Benchhost, SessionTranscript, ::testing::ValuesIn(kTranscripts),
                         [](const ::testing::TestParamInfo<Transcript>& info) { return info.param.name; });

// The virtual-card check at initialise, on settings that name a card the driver cannot use:
// the problems are listed in a question; Cancel leaves the driver without a register view,
// initialise answers 1 and the script ends there with status 1.
TEST(Benchhost, AnUnusableCardIsOfferedTheSetupDialogAndEndsTheScript) {
  SessionFolder folder;
  const std::string missing = folder.PathOf("missing.kvfs");
  // std::ofstream does not create parent folders, so the settings folder is made before useCard
  // writes into it.
  std::filesystem::create_directories(std::filesystem::path(folder.SettingsPath()).parent_path());
  // Each call rewrites the whole settings file, since ofstream truncates, and writes it in binary
  // mode so the "\n" line ends reach the file unchanged.
  const auto useCard = [&](const std::string& card, const std::string& keys) {
    std::ofstream(folder.SettingsPath(), std::ios::binary) << "[CONFIG]\nVirtualCardPath=" << card << "\n" << keys;
  };
  useCard(missing, "");
  // Giving arguments replaces the default `--card <card>`, so the card the session tries is the
  // one VirtualCardPath names. All three script lines are echoed before EnumUv351 appears, and
  // "echo never" is not, so the script ends at the failed initialise.
  const auto cancelled = folder.Run("answer box ok\nanswer setup cancel\nregs\necho never\n", {"--no-windows"});
  EXPECT_EQ(cancelled.status, 1);
  // The "\\n" in the expected text is a backslash and an n as printed in the question, not a line
  // break; only the real "\n" ends lines here.
  EXPECT_EQ(cancelled.output,
            "> answer box ok\n> answer setup cancel\n> regs\nEnumUv351 -> 8051\n"
            "dialog: message box \"KV520 Virtual File System Error\": There was something error from target "
            "system!\\n\\nPlease check the following items:\\n-Make sure the virtual file system is exist ! \\n "
            "\\nWould you want to setup it ? -> OK\n"
            "dialog: setup (target): Cancel\ninitialise -> 1\nerror: initialise failed\n");

  // A file that exists but is not an image gives a different item in the question than the missing
  // card above.
  std::ofstream(folder.PathOf("text.kvfs")) << "not an image";
  useCard(folder.PathOf("text.kvfs"), "");
  // No answers are queued here, so only the listed item is checked, not the dialog lines.
  const auto notAnImage = folder.Run("regs\n", {"--no-windows"});
  EXPECT_EQ(notAnImage.status, 1);
  EXPECT_NE(notAnImage.output.find("-Make sure the virtual device file can be openned !\\n\\nWould you want"),
            std::string::npos)
      << notAnImage.output;

  // The card is the folder's valid image, which holds no folder 1000, so only the FilePath item of
  // the check fails.
  useCard(folder.CardPath(), "FilePath=\\1000\n");
  const auto badFolder = folder.Run("regs\n", {"--no-windows"});
  EXPECT_EQ(badFolder.status, 1);
  EXPECT_NE(badFolder.output.find("-Make sure the file path is available !\\n\\nWould you want"), std::string::npos)
      << badFolder.output;

  // A setup dialog that ends with OK but leaves the folder missing: the load cannot enter
  // it, which is reported, and initialise fails.
  const auto stillBad = folder.Run("answer box ok\nanswer setup ok\nregs\n", {"--no-windows"});
  EXPECT_EQ(stillBad.status, 1);
  // The change-dir error must follow the setup dialog's OK directly.
  EXPECT_NE(stillBad.output.find("dialog: setup (target): OK\noutput: *** change dir error :"), std::string::npos)
      << stillBad.output;
  EXPECT_NE(stillBad.output.find("initialise -> 1\nerror: initialise failed\n"), std::string::npos) << stillBad.output;
}

// The driver's first load in an empty configuration folder makes the settings file and
// initialises on it at once. Without a card it makes an empty image beside the file and
// names it; with --card the settings name that card from the start, and no image is made
// that nothing would use.
TEST(Benchhost, AFirstLoadMakesTheSettingsAndAnEmptyCardOnlyWithoutACard) {
  SessionFolder folder;
  // The settings folder, ConfigHome()/kv520, which each case removes to start from an empty
  // configuration.
  const std::filesystem::path config = std::filesystem::path(folder.SettingsPath()).parent_path();
  struct Case {
    const char* name;
    std::vector<std::string> arguments;
    std::string card;  // the card the settings name afterwards
  };
  // The first case gives `--options` so that the default `--card` is not added and the session
  // starts with no card at all.
  const Case cases[] = {
      {"without a card", {"--options", "-S1 -B115200 -O1792"}, (config / "KV520.kvfs").string()},
      {"with --card", {"--card", folder.CardPath()}, folder.CardPath()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the second case would find the first case's settings file and image and would
    // not be a first load.
    std::filesystem::remove_all(config);
    const auto result = folder.Run("regs\n", c.arguments);
    EXPECT_EQ(result.status, 0);
    EXPECT_NE(result.output.find(benchhost_test::kStartLines), std::string::npos) << result.output;
    // Where the settings are expected to name the image beside the file, that image must exist
    // with 63 bytes; otherwise it must not exist, which holds only because the removal above
    // deleted the first case's image.
    const std::filesystem::path image = config / "KV520.kvfs";
    if (c.card == image) {
      EXPECT_EQ(std::filesystem::file_size(image), 63u);
    } else {
      EXPECT_FALSE(std::filesystem::exists(image));
    }
    std::ifstream ini(folder.SettingsPath());
    const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    // The whole file is compared, so key order and default values are fixed; "\\" in the literal
    // is a single backslash, making FilePath the root folder.
    EXPECT_EQ(text, "[CONFIG]\nVirtualCardPath=" + c.card +
                        "\nFilePath=\\\nFileID=0001\nRealCard=0\nCardPassword=409613754096137540961375\n");
  }
}

// A stop from a second thread ends a go that would run for ever.
TEST(Benchhost, StopFromASecondThreadEndsAFreeRun) {
  SessionFolder folder;
  // "stop after 100" arms a second thread that stops the run after 100 ms, as the expected line
  // below shows.
  const auto result = folder.Run("write code 0 0x04 0x80 0xFD\nstop after 100\ngo\nstep 1\n");
  EXPECT_EQ(result.status, 0);
  // Only the first three hex digits of the PC are matched, so any stop address from 0x0000 to
  // 0x000F passes, as where the run stops depends on timing.
  EXPECT_NE(result.output.find("stop armed: a second thread stops the run after 100 ms\n> go\ngo -> 0, PC 0x000"),
            std::string::npos)
      << result.output;
  // The stop was used up by the go: the step after it runs.
  EXPECT_NE(result.output.find("> step 1\nstep -> 0, PC 0x000"), std::string::npos) << result.output;
}

// Lines the driver could not survive, and a save the disk refuses: each ends the script
// with its error line, and nothing after it runs.
TEST(Benchhost, DangerousLinesAndFailedSavesEndAScriptWithTheirError) {
  struct Case {
    const char* script;
    std::string error;
  };
  // Shared suffix of the error for init items that the driver would take as a host pointer.
  const std::string hostItem = ": this item hands the driver a pointer of the host; only the host gives it";
  // The error prints the code as four upper-case hex digits whatever was written: "0x030a" becomes
  // 0x030A and "0x30E" becomes 0x030E. 0x10307 is above 0xFFFF and is refused before any item
  // check; /dev/full is the Linux device whose writes fail with ENOSPC.
  const Case cases[] = {
      {"init 0x0307 1\n", "error: init 0x0307" + hostItem},
      {"init 0x030a 1\nreset\n", "error: init 0x030A" + hostItem},
      {"init 0x0308\n", "error: init 0x0308" + hostItem},
      {"init 0x30E 0\n", "error: init 0x030E" + hostItem},
      {"init 0x0312 0\n", "error: init 0x0312" + hostItem},
      {"init 0x10307 1\n", "error: init: the code 0x10307 is more than 16 bits"},
      {"init 0x0100 x\n", "error: init <code> [<value>]"},
      {"save code 0 16 /dev/full\n", "error: cannot write /dev/full: No space left on device"},
  };
  SessionFolder folder;
  for (const Case& c : cases) {
    // "echo never" is appended to every script; the exact comparison below proves it did not run.
    const auto result = folder.Run(std::string(c.script) + "echo never\n");
    EXPECT_EQ(result.status, 1) << c.script;
    const std::string output = WithoutStart(result.output);
    // Drops the first line, the echo of the case's line, so what is left must be only the error
    // line. If the output had no newline, find gives npos and npos + 1 wraps to 0, so the whole
    // output is compared and the test fails visibly.
    EXPECT_EQ(output.substr(output.find('\n') + 1), c.error + "\n") << c.script << result.output;
  }
}

// Arguments a command cannot take are refused with what is wrong with them, not taken for
// others: an address beyond what an address holds, a feature item beyond the code's low
// byte; and a read that fails shows the driver's answer and no bytes.
TEST(Benchhost, WrongArgumentsAreNamedAndAFailedReadShowsNoBytes) {
  // The cases sit in pairs around each limit: 0x1000000 is one above the top address 0xFFFFFF, a
  // count of 0x10001 (65537) is refused while 0x10000 (65536) is taken, and feature 0x101 (257) is
  // refused while 0xFF (255) is taken.
  const struct {
    const char* line;
    int status;
    std::string output;  // after the line's echo
  } cases[] = {
      {"mem xdata 0xFFFFFFFF 16", 1, "error: mem: the address 0xFFFFFFFF is out of range (at most 0xFFFFFF)\n"},
      {"mem xdata 0x1000000 1", 1, "error: mem: the address 0x1000000 is out of range (at most 0xFFFFFF)\n"},
      {"mem rom 0 1", 1, "error: mem: not a memory space: rom (data, idata, xdata, pdata, code)\n"},
      {"mem xdata 0 0x10001", 1, "error: mem <space> <addr> <count> (at most 65536 bytes)\n"},
      {"save code 0x1000000 1 out.bin", 1, "error: save: the address 0x1000000 is out of range (at most 0xFFFFFF)\n"},
      {"write data 0xFFFFFFFF 1", 1, "error: write: the address 0xFFFFFFFF is out of range (at most 0xFFFFFF)\n"},
      {"mematt get xdata 0xFFFFFFFF", 1,
       "error: mematt: the address 0xFFFFFFFF is out of range (at most 0xFFFFFF)\n"},
      {"feature 0xFFFFFFFF", 1, "error: feature <n> (n from 0 to 255)\n"},
      {"feature 0x101", 1, "error: feature <n> (n from 0 to 255)\n"},
      {"feature 0xFF", 0, "feature 0xFF -> 0\n"},
      {"mem code 0xFFFF 0x10000", 0, "mem code 0xFFFF 65536 -> 2 (error address 0x0000FFFF)\n"},
  };
  SessionFolder folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    const auto result = folder.Run(std::string(c.line) + "\n");
    EXPECT_EQ(result.status, c.status);
    // The echo repeats the line exactly as written; only the command's own answer line normalises
    // numbers.
    EXPECT_EQ(WithoutStart(result.output), "> " + std::string(c.line) + "\n" + c.output);
  }
}

TEST(Benchhost, BadCommandsEndAScriptWithStatusOne) {
  SessionFolder folder;
  // Each line is one past a limit or otherwise unusable: an unknown command, a missing argument, a
  // byte value of 0x100, an address of 0x10000, a file that does not exist.
  for (const char* script : {"frobnicate\n", "mem data\n", "write code 0 0x100\n", "bp 0x10000\n", "load /nonexistent.hex\n"}) {
    const auto result = folder.Run(std::string(script) + "echo never\n");
    EXPECT_EQ(result.status, 1) << script;
    EXPECT_NE(result.output.find("error: "), std::string::npos) << script;
    // Searched in the whole output, so this also proves "echo never" was not even echoed, not just
    // that it printed nothing.
    EXPECT_EQ(result.output.find("never"), std::string::npos) << script;
  }
}

}  // namespace
