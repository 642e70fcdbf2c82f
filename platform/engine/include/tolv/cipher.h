// The file and buffer cipher of saved data (profiles, scores, missions, tournament scores): a keyed
// stream cipher with a magic, the plain length, a key check and a CRC-32, so that a damaged,
// truncated or foreign file is refused rather than misread (docs/formats/cipher.md).
#pragma once

#include "tolv/types.h"

struct cipher_key_t;   // opaque; made by cipher_key_gen, freed by cipher_key_free

// The key number whose key is the engine's default key: decipher_file, the cache loader of .def
// files and decipher_buf with a null key decipher under it, so data that is read back that way
// must be enciphered with cipher_key_gen(cipher_default_key_number).
constexpr i32 cipher_default_key_number = 1;

// A cipher buffer: a 32-bit length followed by that many bytes (and one zero byte that the length
// does not count, so a deciphered text can be used as a C string). Freed with cipher_buf_free.
struct cipher_buf_t {
    u32 length;   // bytes in data
    char data[];  // length bytes, then a zero byte
};

constexpr u32 cipher_header_size = 16;   // bytes an enciphered block adds to its plain text

// A key made from a key number or from a text; null when memory runs out.
TOLV_API cipher_key_t* cipher_key_gen(i32 number);
TOLV_API cipher_key_t* cipher_key_gen(const char* text);
TOLV_API void cipher_key_free(cipher_key_t* key);

// Enciphers size bytes (null key: the default key): the result holds the enciphered block.
TOLV_API cipher_buf_t* cipher_buf(const void* data, u32 size, const cipher_key_t* key);
// Deciphers an enciphered block (null key: the default key): the result holds the plain bytes.
// Null, with a message, when the block is damaged, truncated or was made under another key, or
// when there is no memory for the plain text; no_memory, when given, says which (true: memory).
TOLV_API cipher_buf_t* decipher_buf(const void* data, u32 size, const cipher_key_t* key, bool* no_memory = nullptr);
TOLV_API void cipher_buf_free(cipher_buf_t* buffer);

// True when the bytes begin with the magic of an enciphered block.
TOLV_API bool cipher_is_enciphered(const void* data, u32 size);

// Enciphers a VFS file in place: the enciphered copy is written to "<path>.tmp" and renamed over
// the file, so a failure leaves the original as it was. Whatever the file begins with is
// enciphered (a text may begin with the cipher's own magic). False, with a message, on any
// failure.
TOLV_API bool cipher_file(const char* path, const cipher_key_t* key);
// Reads and deciphers a VFS file under the default key: its plain text, or null. A missing file
// gives null with a verbose note only; a damaged one is reported as an error.
TOLV_API cipher_buf_t* decipher_file(const char* path);
