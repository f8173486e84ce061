/* The driver's header is a C header: a host written in C includes it as it stands. */
#include "benchcore/agdi.h"

#include <stddef.h>

/* Every field that holds a pointer is pointer-sized and placed as the records' words say. */
_Static_assert(offsetof(AgBreakpoint, flags) == sizeof(void*) + 4, "breakpoint flags follow next and a word");
_Static_assert(sizeof(((AgBreakpoint*)0)->command) == sizeof(void*), "breakpoint command is a pointer");
_Static_assert(sizeof(((AgAddress*)0)->attribute) == sizeof(void*), "attribute pointer is pointer-sized");
_Static_assert(offsetof(AgSetupRecord, options) >= 5 * sizeof(uint32_t), "option text pointer is word 5");
_Static_assert(offsetof(AgOptionRecord, options) == AG_OPTION_RECORD_TEXT_OFFSET, "option text at 1300");

int AgdiHeaderCompilesAsC(void) { return AG_GO; }
