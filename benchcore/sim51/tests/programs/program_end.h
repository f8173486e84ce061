/* The final loop of every test program: a global label that the tests find in the map
 * file and stop at, in the reference simulator and in ours alike. */
#ifndef PROGRAM_END_H
#define PROGRAM_END_H

#define PROGRAM_END()      \
  __asm                    \
    .globl kv_done         \
  kv_done:                 \
    sjmp kv_done           \
  __endasm

#endif
