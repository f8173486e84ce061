/* Benchcore's debug-driver interface: the twelve exports of libbenchcore.so and the
 * records the debugger host (the IDE, or benchhost on Linux) exchanges with them.
 *
 * Only the fields the driver reads or writes are named; the others are reserved and
 * carried through. Every field that holds a pointer is pointer-sized; the other fields are
 * 32-bit words unless said otherwise. Everything is called on the host's thread, except
 * AG_GoStep(AG_STOP, ...), which may come from any thread while a go runs.
 */
#ifndef BENCHCORE_AGDI_H
#define BENCHCORE_AGDI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- The host window (AG_Init item AG_ITEM_HOST_WINDOW) ----------------------------
 * The host's message sink. `message` is the registered message number (item
 * AG_ITEM_HOST_MESSAGE), `code` one of the AG_MSG_ codes and `argument` its data. Send runs
 * the message on the host's thread before it returns; Post queues it for the host's loop.
 * A host whose window goes while the driver stays loaded hands the item again as null: the
 * driver then forgets the window and everything the host handed over with it (the items
 * AG_ITEM_MODELESS_CELL, AG_ITEM_BREAKPOINTS, AG_ITEM_PC_CELL, AG_ITEM_CALLBACK and the
 * EnumUv351 record) and sends, calls and writes nothing until a host hands them again. */
enum {
  AG_MSG_SERIAL = 3,        /* sent: pointer to an AgSerialRecord */
  AG_MSG_STOP_DEBUG = 5,    /* posted: 0; the driver asks the host to stop debugging */
  AG_MSG_FLASH_TEXT = 6,    /* sent: pointer to a text line while a flash download runs */
  AG_MSG_OUTPUT_TEXT = 12,  /* sent: pointer to a text line */
};

struct AgDialogAnswers;

typedef struct AgHostWindow {
  void* context;
  intptr_t (*Send)(void* context, uint32_t message, uintptr_t code, intptr_t argument);
  void (*Post)(void* context, uint32_t message, uintptr_t code, intptr_t argument);
  /* Optional: a host that answers the driver's dialogs itself (a scripted or test host).
   * Null: the driver shows its own dialogs. */
  const struct AgDialogAnswers* dialogs;
  /* Optional: runs one waiting message of the host's thread, if there is one, as the IDE's
   * message loop does while the driver waits for the flash download's writer. Answers
   * AG_KEY_ESCAPE when that message was a key-down of Esc (the user cancels), else 0.
   * Null: the host has nothing to run. */
  int32_t (*DispatchMessage)(void* context);
  /* Optional: told that what the host asked for failed where the export that asked it has
   * no result to say so: the flash download's program step (AG_ITEM_FLASH_PROGRAM), a
   * reset whose virtual card could not be loaded, a run whose program's _exit could not
   * save the virtual card. The reason has gone to the output window before; `operation`
   * names what failed ("the flash download"). Null: the host is not told. */
  void (*Failed)(void* context, const char* operation);
} AgHostWindow;
enum { AG_KEY_ESCAPE = 1 };

/* Record of AG_MSG_SERIAL: AG_Serial's a and b in words 0 and 1, c in word 4. */
typedef struct AgSerialRecord {
  uint32_t words[5];
} AgSerialRecord;

/* ---- Dialogs a host may answer (AgHostWindow.dialogs) ------------------------------ */
enum {
  AG_DIALOG_CANCEL = 0,
  AG_DIALOG_OK = 1,
};
enum {
  AG_DATA_OUTPUT = 0, /* the input/output data dialog showing a response, read-only */
  AG_DATA_INPUT = 1,  /* the dialog asking for input bytes */
};
enum {
  AG_BOX_OK = 0x00,             /* an OK button only */
  AG_BOX_OK_CANCEL = 0x01,      /* OK and Cancel */
  AG_BOX_ICON_STOP = 0x10,
  AG_BOX_ICON_QUESTION = 0x20,
  AG_BOX_ICON_WARNING = 0x30,
};
enum {
  AG_SETUP_TARGET = 1, /* opened from the target setup page or the extension menu */
  AG_SETUP_FLASH = 2,  /* opened from the flash download setup page */
};
#define AG_DATA_BUFFER_SIZE 256

typedef struct AgDialogAnswers {
  void* context;
  /* The input/output data dialog. Input mode: `*length` (0-256) offered, `bytes` zero
   * bytes to fill; the host may change both and answers how the dialog was closed.
   * Output mode: `*length` bytes (at most 256) shown; the answer is ignored. */
  int32_t (*DataDialog)(void* context, int32_t mode, uint32_t* length, uint8_t bytes[AG_DATA_BUFFER_SIZE]);
  /* The setup dialog (AG_SETUP_ codes). AG_DIALOG_OK when it was closed with OK. */
  int32_t (*SetupDialog)(void* context, int32_t which);
  /* A message box (AG_BOX_ flags); AG_DIALOG_OK or AG_DIALOG_CANCEL. Texts are UTF-8. */
  int32_t (*MessageBox)(void* context, const char* text, const char* caption, uint32_t flags);
  /* Typed-value entry: the text typed for a value of `kind` (1-8) into `text` (at most
   * `capacity` bytes with its terminating zero). AG_DIALOG_OK when it was closed with OK. */
  int32_t (*TypedValue)(void* context, int32_t kind, char* text, uint32_t capacity);
} AgDialogAnswers;

/* ---- The host callback (AG_Init item AG_ITEM_CALLBACK) ---------------------------- */
typedef void* (*AgHostCallback)(uint32_t code, void* argument);
enum {
  AG_CB_PROGRESS = 2,     /* argument: AgProgress* */
  AG_CB_REGISTER_VIEW = 3, /* argument: AgRegViewRegistration* */
  AG_CB_COMMAND = 4,      /* argument: const char* command text */
  AG_CB_FLASH_CHUNK = 15, /* argument: the previous AgFlashChunk* or null; answers the next */
};

typedef struct AgProgress {
  uint32_t job; /* AG_PROGRESS_ */
  uint32_t position;
  uint32_t low;  /* 0 */
  uint32_t high; /* 100 */
  const char* label;
} AgProgress;
enum { AG_PROGRESS_BEGIN = 1, AG_PROGRESS_END = 2, AG_PROGRESS_SET = 3 };

/* A chunk of the built program for the flash download; byteCount 0 ends the chunks. */
typedef struct AgFlashChunk {
  uint32_t start; /* code-address form */
  uint32_t byteCount;
  const uint8_t* bytes;
} AgFlashChunk;

/* ---- Addresses, memory and attributes -------------------------------------------- */
/* Address form: the top byte names the space, the low 24 bits the offset. */
#define AG_SPACE_DATA 0xF0000000u  /* DATA 0x00-0x7F and SFR 0x80-0xFF */
#define AG_SPACE_IDATA 0xF3000000u
#define AG_SPACE_XDATA 0x01000000u
#define AG_SPACE_PDATA 0xFE000000u /* paged XDATA */
#define AG_SPACE_CODE 0xFF000000u  /* also the code-address form of program counters */

typedef struct AgAddress {
  union {
    uint32_t address;     /* the address */
    uint16_t* attribute;  /* AG_MemAtt code 2 answers the address's attribute word here */
  };
  uint32_t errorAddress;  /* 0, or the address an access refused */
  uint32_t count;
} AgAddress;

/* AG_MemAcc codes and statuses. */
enum { AG_MEM_READ = 1, AG_MEM_WRITE = 2, AG_MEM_WRITE_CODE = 3, AG_MEM_READ_CODE = 4 };
enum { AG_MEM_OK = 0, AG_MEM_REFUSED = 1, AG_MEM_READ_FAILED = 2, AG_MEM_UNKNOWN_CODE = 3, AG_MEM_WRITE_FAILED = 5 };
/* Attribute bits. */
enum {
  AG_ATTR_EXEC = 0x0001,
  AG_ATTR_READ = 0x0002,
  AG_ATTR_WRITE = 0x0004,
  AG_ATTR_BREAK = 0x0008,          /* enabled execution breakpoint */
  AG_ATTR_QUERY = 0x0010,
  AG_ATTR_BREAK_DISABLED = 0x0040, /* disabled execution breakpoint */
  AG_ATTR_WRITTEN = 0x8000,        /* written by the host since the last stop */
};

/* ---- Breakpoints ------------------------------------------------------------------ */
typedef struct AgBreakpoint {
  struct AgBreakpoint* next; /* word 0: the next record, null at the end of the list */
  uint32_t reserved1;
  uint32_t flags;            /* word 2: AG_BP_KIND_MASK kind, AG_BP_ENABLED */
  uint32_t address;          /* word 3: code-address form */
  uint32_t reserved4[6];
  uint32_t passCount;        /* word 10: counted down by the driver */
  uint32_t initialPassCount; /* word 11 */
  uint32_t reserved12;
  const char* command;       /* word 13: a command for the host at each hit, or null */
} AgBreakpoint;
enum {
  AG_BP_KIND_MASK = 0x0F,
  AG_BP_EXEC = 0,
  AG_BP_CONDITIONAL = 1,
  AG_BP_ACCESS = 2,
  AG_BP_ENABLED = 0x10,
};

/* AG_GoStep codes. */
enum { AG_STOP = 1, AG_STEP = 2, AG_GO_UNTIL = 3, AG_GO = 4 };

/* ---- Registers ------------------------------------------------------------------- */
enum { AG_REG_READ = 1, AG_REG_WRITE = 2 };
enum { AG_REG_A = 20, AG_REG_DPTR = 24, AG_REG_PC = 0x500 };

/* Register view. */
typedef struct AgRegViewGroup {
  uint8_t kind;     /* 0 */
  uint8_t expanded; /* 1 */
  const char* name;
} AgRegViewGroup;

typedef struct AgRegViewItem {
  uint8_t kind;   /* 1 */
  uint8_t group;
  uint8_t zero;
  uint16_t number;
  char name[16];
  uint8_t isPc;
  uint8_t canChange;
  uint8_t highlight;
  uint8_t redraw;
  char value[32];
  uint32_t lastValue;
  uint32_t cleared;
} AgRegViewItem;

/* A value for AgRegViewRegistration.Set: its bytes, least significant first. */
typedef union AgRegValue {
  uint8_t bytes[8];
  uint16_t u16;
  uint32_t u32;
} AgRegValue;

typedef struct AgRegViewRegistration {
  uint32_t groupCount;
  uint32_t itemCount;
  AgRegViewGroup* groups;
  AgRegViewItem* items;
  /* code's top four bits: 0x8 refresh start, 0x4 nothing, else update the item. */
  void (*Get)(AgRegViewItem* item, uint32_t code);
  /* 1 when a register changed, else 0. */
  uint32_t (*Set)(AgRegViewItem* item, const AgRegValue* value);
} AgRegViewRegistration;
#define AG_REGVIEW_REFRESH 0x80000000u

/* ---- Setup, options and the extension menu --------------------------------------- */
/* The option text: "-S<port> -B<baud> -O<bits>". Buffers that hand it over or receive it
 * hold at least AG_OPTION_TEXT_SIZE bytes; the driver ends the text at the buffer's last
 * byte before it reads it (DllUv3Cap, EnumUv351). */
#define AG_OPTION_TEXT_SIZE 256
enum { AG_OPT_ERASE = 0x100, AG_OPT_PROGRAM = 0x200, AG_OPT_VERIFY = 0x400 };

typedef struct AgSetupRecord {
  uint32_t reserved[5];
  char* options; /* word 5: the option text */
} AgSetupRecord;

#define AG_OPTION_RECORD_TEXT_OFFSET 1300
typedef struct AgOptionRecord {
  uint8_t reserved[AG_OPTION_RECORD_TEXT_OFFSET];
  char options[AG_OPTION_TEXT_SIZE];
} AgOptionRecord;

struct AgMenuEntry;
typedef struct AgDialogDesc {
  uintptr_t window;  /* the open dialog's window, 0 when closed */
  int32_t rect[4];   /* remembered left, top, right, bottom; left -1 when none */
  void (*Update)(struct AgDialogDesc* desc);
  void (*Close)(struct AgDialogDesc* desc);
} AgDialogDesc;

typedef struct AgMenuEntry {
  int32_t kind;  /* 1 command, -1 ends the table */
  const char* text;
  void (*Routine)(struct AgMenuEntry* entry);
  uint32_t zero[2];
  AgDialogDesc* dialog;
} AgMenuEntry;

/* ---- AG_Init ---------------------------------------------------------------------- */
enum {
  AG_INIT_INITIALISE = 0x0100,
  AG_INIT_FEATURE = 0x0200, /* + 1-7 */
  AG_INIT_ITEM = 0x0300,    /* + AG_ITEM_ */
  AG_INIT_EXECUTE = 0x0400, /* + AG_EXEC_ */

  AG_ITEM_MENU = 7,            /* value: AgMenuEntry** cell */
  AG_ITEM_UPDATE_DIALOGS = 8,  /* value: cell of a void (*)(void) */
  AG_ITEM_MODELESS_CELL = 9,   /* value: uintptr_t* cell of the active modeless dialog */
  AG_ITEM_HOST_WINDOW = 10,    /* value: AgHostWindow*; null: the host's window has gone */
  AG_ITEM_INSTANCE = 11,
  AG_ITEM_BREAKPOINTS = 14,    /* value: AgBreakpoint** (the list's head cell) */
  AG_ITEM_PC_CELL = 15,        /* value: uint32_t* */
  AG_ITEM_HOST_MESSAGE = 17,   /* value: the message number */
  AG_ITEM_CALLBACK = 18,       /* value: AgHostCallback */
  AG_ITEM_FLASH_PREPARE = 19,
  AG_ITEM_FLASH_PROGRAM = 20,

  AG_EXEC_UNINITIALISE = 0x0C,
  AG_EXEC_RESET = 0x0D,
};

/* ---- The exports ------------------------------------------------------------------ */
uint32_t AG_Init(uint16_t code, void* value);
uint32_t AG_GoStep(uint16_t code, uint32_t count, uint16_t* address);
uint32_t AG_BpInfo(uint16_t code, AgAddress* address);
AgBreakpoint* AG_BreakFunc(uint16_t code, uint16_t unused, AgAddress* address, AgBreakpoint* breakpoint);
uint16_t AG_MemAcc(uint16_t code, uint8_t* buffer, AgAddress* address, uint32_t count);
uint16_t AG_MemAtt(uint16_t code, uint32_t attribute, AgAddress* range);
uint32_t AG_RegAcc(uint16_t code, uint32_t reg, void* value);
uint32_t AG_AllReg(uint16_t code, void* record);
uint32_t AG_Serial(uint16_t code, uint32_t a, uint32_t b, uint32_t c);
uint32_t AG_HistFunc(uint32_t code, int32_t index, int32_t direction);
uint32_t DllUv3Cap(uint32_t code, AgSetupRecord* record);
uint32_t EnumUv351(AgOptionRecord* record, uint32_t code);

#ifdef __cplusplus
}
#endif

#endif /* BENCHCORE_AGDI_H */
