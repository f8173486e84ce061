// The two texts a new project starts from: the project file of the IDE, with the
// placeholders that GenerateProject fills, and the starter C file, written as it stands.
// Every line ends in CR LF, as the IDE writes its files.
#include "projgen/project_templates.h"

#include <string>

namespace kv::projgen {

// Each placeholder is FOR_REPLACE: followed by a key; the five keys FillProjectTemplate replaces
// are PRJ_NAME, SIM_FILE_NAME, LIB_NAME, MEMORY_MODEL and HEX2BIN_NAME, and every other byte, the
// option numbers included, reaches the file unchanged. PRJ_NAME recurs in the C file entry,
// OutName and the hex and bin arguments after the converter, and LIB_NAME is the second file entry
// of the group.
const std::string_view kProjectTemplate =
    "### Do not modify !\r\n"
    "\r\n"
    "Target (Target 1), 0x0000 // Tools: 'MCS-51'\r\n"
    "\r\n"
    "Group (Source Group 1)\r\n"
    "\r\n"
    "File 1,1,<.\\FOR_REPLACE:PRJ_NAME.c><FOR_REPLACE:PRJ_NAME.c> 0x0\r\n"
    "File 1,4,<.\\FOR_REPLACE:LIB_NAME><FOR_REPLACE:LIB_NAME> 0x0\r\n"
    "\r\n"
    "\r\n"
    "\r\n"
    "Options 1,0,0  // Target 'Target 1'\r\n"
    " Device (80C51BH)\r\n"
    " Vendor (Intel)\r\n"
    " Cpu (IRAM(0-0x7F)  IROM(0-0xFFF) CLOCK(12000000))\r\n"
    " FlashUt ()\r\n"
    " StupF (\"LIB\\STARTUP.A51\" (\"Standard 8051 Startup Code\"))\r\n"
    " FlashDR ()\r\n"
    " Rgf (REG51.H)\r\n"
    " Mem ()\r\n"
    " C ()\r\n"
    " A ()\r\n"
    " RL ()\r\n"
    " OH ()\r\n"
    " UseEnv=0\r\n"
    " EnvBin ()\r\n"
    " EnvInc ()\r\n"
    " EnvLib ()\r\n"
    " EnvReg ()\r\n"
    " OrgReg ()\r\n"
    " TgStat=0\r\n"
    " OutDir (.\\)\r\n"
    " OutName (FOR_REPLACE:PRJ_NAME)\r\n"
    " GenApp=1\r\n"
    " GenLib=0\r\n"
    " GenHex=1\r\n"
    " Debug=1\r\n"
    " Browse=1\r\n"
    " LstDir (.\\)\r\n"
    " HexSel=0\r\n"
    " MG32K=0\r\n"
    " TGMORE=0\r\n"
    " RunUsr 0 1 <FOR_REPLACE:HEX2BIN_NAME FOR_REPLACE:PRJ_NAME.hex FOR_REPLACE:PRJ_NAME.bin>\r\n"
    " RunUsr 1 0 <>\r\n"
    " BrunUsr 0 0 <>\r\n"
    " BrunUsr 1 0 <>\r\n"
    " SVCSID <>\r\n"
    " MODEL5=FOR_REPLACE:MEMORY_MODEL\r\n"
    " RTOS5=0\r\n"
    " ROMSZ5=2\r\n"
    " DHOLD5=0\r\n"
    " XHOLD5=0\r\n"
    " T51FL=80\r\n"
    " CBANKS5=0\r\n"
    " XBANKS5=0\r\n"
    " RCB51 { 0,0,0,0,0,255,255,0,0 }\r\n"
    " RXB51 { 0,0,0,0,0,0,0,0,0 }\r\n"
    " OCM51 { 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0 }\r\n"
    " OCR51 { 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0 }\r\n"
    " IRO51 { 1,0,0,0,0,0,16,0,0 }\r\n"
    " IRA51 { 0,0,0,0,0,128,0,0,0 }\r\n"
    " XRA51 { 0,0,0,0,0,0,0,0,0 }\r\n"
    " XRA512 { 0,0,0,0,0,0,0,0,0 }\r\n"
    " C51FL=21630224\r\n"
    " C51VA=0\r\n"
    " C51MSC ()\r\n"
    " C51DEF ()\r\n"
    " C51UDF ()\r\n"
    " INCC5 ()\r\n"
    " AX51FL=4\r\n"
    " AX51MSC ()\r\n"
    " AX51SET ()\r\n"
    " AX51RST ()\r\n"
    " INCA5 ()\r\n"
    " PropFld { 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0 }\r\n"
    " IncBld=1\r\n"
    " AlwaysBuild=0\r\n"
    " GenAsm=0\r\n"
    " AsmAsm=0\r\n"
    " PublicsOnly=0\r\n"
    " StopCode=3\r\n"
    " CustArgs ()\r\n"
    " LibMods ()\r\n"
    " BankNo=65535\r\n"
    " LX51FL=292\r\n"
    " LX51OVL ()\r\n"
    " LX51MSC ()\r\n"
    " LX51DWN ()\r\n"
    " LX51LFI ()\r\n"
    " LX51ASN ()\r\n"
    " LX51RES ()\r\n"
    " LX51CCL ()\r\n"
    " LX51UCL ()\r\n"
    " LX51CSC ()\r\n"
    " LX51UCS ()\r\n"
    " LX51COB ()\r\n"
    " LX51XDB ()\r\n"
    " LX51PDB ()\r\n"
    " LX51BIB ()\r\n"
    " LX51DAB ()\r\n"
    " LX51IDB ()\r\n"
    " LX51PRC ()\r\n"
    " LX51STK ()\r\n"
    " LX51COS ()\r\n"
    " LX51XDS ()\r\n"
    " LX51BIS ()\r\n"
    " LX51DAS ()\r\n"
    " LX51IDS ()\r\n"
    "  OPTDL (S8051.DLL)()(DP51.DLL)(-p51)(S8051.DLL)()(TP51.DLL)(-p51)\r\n"
    "  OPTDBG 45054,-1,()()()()()()()()()() (BIN\\FOR_REPLACE:SIM_FILE_NAME)()()()\r\n"
    " FLASH1 { 1,0,0,0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0 }\r\n"
    " FLASH2 (BIN\\FOR_REPLACE:SIM_FILE_NAME)\r\n"
    " FLASH3 (\"\" ())\r\n"
    "EndOpt\r\n"
    "\r\n"
    "\r\n";

// It is written with no substitution, so its #include names the same header whatever the project
// is called.
const std::string_view kStarterCFile =
    "#include \"kv520.h\"\r\n"
    "\r\n"
    "/*\r\n"
    "\tthis is a simple example,you can change it according to your need.\r\n"
    "*/\r\n"
    "\r\n"
    "void main()\r\n"
    "{\r\n"
    "\tWORD wLen = wInLen;\r\n"
    "\tBYTE* pbData = pbInBuff;\r\n"
    "\r\n"
    "\t//to do: add your code here\r\n"
    "\t\r\n"
    "\r\n"
    "\t_set_response(wLen,pbData);\r\n"
    "\t_exit();\r\n"
    "}\r\n";

// The dialog's model number indexes this array; each row holds a name, the optionValue written
// after MODEL5= and the libraryFile that is listed in the project and copied beside it.
const std::array<MemoryModel, 3> kMemoryModels = {{
    {"Small Mode", "0", "small_mode.lib"},
    {"Compact Mode", "1", "compact_mode.lib"},
    {"Large Mode", "2", "large_mode.lib"},
}};

namespace {

// Replaces every occurrence of `placeholder`, case-sensitively, from left to right; the
// inserted text is not searched again.
std::string ReplaceAll(std::string_view text, std::string_view placeholder, std::string_view value) {
  std::string out;
  size_t from = 0;
  // Replacing "ab" in "aab ab" with "X" finds matches at 1 and 4 and gives "aX X".
  for (size_t at = text.find(placeholder); at != std::string_view::npos; at = text.find(placeholder, from)) {
    // The text between the previous match and this one goes first, then the value.
    out.append(text.substr(from, at - from)).append(value);
    from = at + placeholder.size();
  }
  // The tail after the last match, or the whole text when nothing matched.
  return out.append(text.substr(from));
}

}  // namespace

// at() throws std::out_of_range for a model outside 0 to 2 instead of reading past the array. Each
// pass runs over the previous pass's result, and name is inserted as given, untrimmed.
std::string FillProjectTemplate(std::string_view name, int model) {
  const MemoryModel& m = kMemoryModels.at(static_cast<size_t>(model));
  std::string text = ReplaceAll(kProjectTemplate, "FOR_REPLACE:PRJ_NAME", name);
  text = ReplaceAll(text, "FOR_REPLACE:SIM_FILE_NAME", kDriverFileName);
  text = ReplaceAll(text, "FOR_REPLACE:LIB_NAME", m.libraryFile);
  text = ReplaceAll(text, "FOR_REPLACE:MEMORY_MODEL", m.optionValue);
  return ReplaceAll(text, "FOR_REPLACE:HEX2BIN_NAME", kConverterFileName);
}

}  // namespace kv::projgen
