/*
 * The file version of libkv520_32.so, kept in an ELF note of the library file so that a
 * tool reads it from the file without loading the library.
 *
 * Section ".note.kv520.version" (SHT_NOTE) holds one note: owner name "KV520", type
 * KV520_NOTE_FILE_VERSION and an 8-byte descriptor of two 32-bit words in the file's byte
 * order: the most significant word (major << 16 | minor) and the least significant word
 * (patch << 16 | build).
 */
#ifndef KV520_32_VERSION_NOTE_H
#define KV520_32_VERSION_NOTE_H

#define KV520_NOTE_SECTION ".note.kv520.version"
#define KV520_NOTE_OWNER "KV520"
#define KV520_NOTE_FILE_VERSION 1u
#define KV520_NOTE_DESCRIPTOR_SIZE 8u

#endif /* KV520_32_VERSION_NOTE_H */
