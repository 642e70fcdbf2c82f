// The data cipher: a splitmix64 key stream XORed over the text, behind a header with a magic, the
// plain length, a check word of the key and the CRC-32 of the plain text. It hides saved data from
// casual editing and detects damage; it is not meant to resist analysis.
#include "tolv/cipher.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "engine_mem.h"
#include "file_bytes.h"
#include "tolv/engine.h"

// The same material gives the same key, so a key can be made again from its number or text and
// need not be stored.
struct cipher_key_t {
    u64 seed;    // start of the key stream
    u32 check;   // stored in each block to tell a wrong key from damage; reveals nothing of the seed
};

namespace {

constexpr u8 magic[4] = {0x89, 'T', 'W', 'C'};

// The state only steps by a constant and the mixing works on a copy, so the nth word depends on
// nothing but the seed and n.
u64 splitmix_next(u64* state)
{
    u64 z = (*state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Entry i is the byte i put through eight steps of the reflected CRC-32 polynomial, computed at
// compile time. Entry 128 shifts down to 1 in seven steps, and the eighth leaves the polynomial
// itself, 0xEDB88320.
constexpr std::array<u32, 256> crc_table = [] {
    std::array<u32, 256> t{};
    for (u32 i = 0; i < 256; ++i) {
        u32 c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        t[i] = c;
    }
    return t;
}();

// With size 0 data is not read, so it may be null, and the result is 0.
u32 crc32(const u8* data, size_t size)
{
    u32 c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = crc_table[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Lowest byte first whatever the host's byte order, so blocks can move between machines:
// 0x01020304 is stored as 04 03 02 01. get_u32 reads the same order.
void put_u32(u8* at, u32 v)
{
    for (int i = 0; i < 4; ++i) at[i] = static_cast<u8>(v >> (8 * i));
}

u32 get_u32(const u8* at)
{
    return u32(at[0]) | u32(at[1]) << 8 | u32(at[2]) << 16 | u32(at[3]) << 24;
}

cipher_key_t make_key(u64 material)
{
    u64 state = material ^ 0x54574B4559303031ull;
    cipher_key_t key;
    key.seed = splitmix_next(&state);
    key.check = static_cast<u32>(splitmix_next(&state) >> 32);
    return key;
}

// Equal to what cipher_key_gen gives for cipher_default_key_number. It is built on the first call
// and stands in wherever a null key is passed.
const cipher_key_t& default_key()
{
    static const cipher_key_t key = make_key(static_cast<u32>(cipher_default_key_number));
    return key;
}

// XOR undoes itself, so the same call enciphers and deciphers. Each stream word covers eight
// bytes, lowest byte first; for 10 bytes the second word supplies only its two lowest.
void apply_stream(const cipher_key_t& key, const u8* in, u8* out, size_t size)
{
    u64 state = key.seed;
    for (size_t i = 0; i < size; i += 8) {
        const u64 word = splitmix_next(&state);
        for (size_t b = 0; b < 8 && i + b < size; ++b) out[i + b] = in[i + b] ^ static_cast<u8>(word >> (8 * b));
    }
}

cipher_buf_t* alloc_buf(size_t length)
{
    // Keeps the header, the text and its terminator within 32 bits together, which also makes the
    // cast of length below exact.
    if (length > 0xFFFFFFFFu - sizeof(cipher_buf_t) - 1) return nullptr;
    auto* b = static_cast<cipher_buf_t*>(engine_alloc(sizeof(cipher_buf_t) + length + 1));
    if (!b) {
        engine_error("[cipher] out of memory for %zu bytes", length);
        return nullptr;
    }
    b->length = static_cast<u32>(length);
    // The terminator lies past length and is not counted, so deciphered text can be used as a C
    // string.
    b->data[length] = 0;
    return b;
}

// Deciphers a block; what names the block (a path or "buffer") goes into the messages.
cipher_buf_t* decipher_named(const void* data, size_t size, const cipher_key_t* key, const char* what,
                             bool* no_memory = nullptr)
{
    if (no_memory) *no_memory = false;
    const u8* in = static_cast<const u8*>(data);
    // The size is tested before the magic is compared, and the subtraction and header reads below
    // rely on it.
    if (!in || size < cipher_header_size || std::memcmp(in, magic, 4) != 0) {
        engine_error("[cipher] %s is not enciphered data", what);
        return nullptr;
    }
    const cipher_key_t& k = key ? *key : default_key();
    const u32 length = get_u32(in + 4);
    if (size - cipher_header_size != length) {
        engine_error("[cipher] %s is truncated or damaged (%zu bytes of text, %u expected)", what,
                     size - cipher_header_size, length);
        return nullptr;
    }
    // Tested before any deciphering, so that a wrong key gets its own message instead of a
    // checksum mismatch.
    if (get_u32(in + 8) != k.check) {
        engine_error("[cipher] %s was enciphered under another key", what);
        return nullptr;
    }
    cipher_buf_t* out = alloc_buf(length);
    if (!out) {
        // Lets a caller tell a block that could not be allocated from one that is not valid.
        if (no_memory) *no_memory = true;
        return nullptr;
    }
    apply_stream(k, in + cipher_header_size, reinterpret_cast<u8*>(out->data), length);
    // The stored CRC is that of the plain text, so it can be compared only after deciphering. On a
    // mismatch the buffer is freed and no damaged text gets out.
    if (crc32(reinterpret_cast<const u8*>(out->data), length) != get_u32(in + 12)) {
        engine_error("[cipher] %s is damaged (checksum mismatch)", what);
        engine_free(out);
        return nullptr;
    }
    return out;
}

}  // namespace

namespace {

// A key in the host's memory; null, with a message, when the host has none.
cipher_key_t* new_key(u64 material)
{
    auto* key = static_cast<cipher_key_t*>(engine_alloc(sizeof(cipher_key_t)));
    if (!key) {
        engine_error("[cipher] out of memory for a key");
        return nullptr;
    }
    *key = make_key(material);
    return key;
}

}  // namespace

cipher_key_t* cipher_key_gen(i32 number)
{
    // The cast to u32 keeps negative numbers within 32 bits: -1 becomes 0xFFFFFFFF, not 64 set
    // bits. Bit 63 thus stays clear, which sets numbers apart from text keys.
    return new_key(static_cast<u32>(number));
}

cipher_key_t* cipher_key_gen(const char* text)
{
    // FNV-1a of the text, moved away from the key numbers' range by its top bit.
    u64 h = 0xCBF29CE484222325ull;
    for (const char* p = text ? text : ""; *p; ++p) h = (h ^ static_cast<u8>(*p)) * 0x100000001B3ull;
    return new_key(h | 0x8000000000000000ull);
}

void cipher_key_free(cipher_key_t* key)
{
    if (!key) return;
    std::memset(static_cast<void*>(key), 0, sizeof *key);
    engine_free(key);
}

// Looks at the size and the magic only; decipher_buf may still refuse the block for its length,
// key or checksum.
bool cipher_is_enciphered(const void* data, u32 size)
{
    return data && size >= cipher_header_size && std::memcmp(data, magic, 4) == 0;
}

cipher_buf_t* cipher_buf(const void* data, u32 size, const cipher_key_t* key)
{
    if (!data && size > 0) return nullptr;
    // The same limit that cipher_file passes to file_bytes_read, so a file it has read is not
    // refused here for its size.
    if (size > 0xFFFFFFFFu - cipher_header_size - 64) {
        engine_error("[cipher] %u bytes are too many to encipher", size);
        return nullptr;
    }
    const cipher_key_t& k = key ? *key : default_key();
    cipher_buf_t* out = alloc_buf(size_t(size) + cipher_header_size);
    if (!out) return nullptr;
    u8* o = reinterpret_cast<u8*>(out->data);
    const u8* in = static_cast<const u8*>(data);
    // The fields stand at offsets 0, 4, 8 and 12, where decipher_named looks for them; change both
    // together.
    std::memcpy(o, magic, 4);
    put_u32(o + 4, size);
    put_u32(o + 8, k.check);
    put_u32(o + 12, size ? crc32(in, size) : crc32(nullptr, 0));
    if (size) apply_stream(k, in, o + cipher_header_size, size);
    return out;
}

cipher_buf_t* decipher_buf(const void* data, u32 size, const cipher_key_t* key, bool* no_memory)
{
    return decipher_named(data, size, key, "buffer", no_memory);
}

void cipher_buf_free(cipher_buf_t* buffer)
{
    engine_free(buffer);
}

// The enciphered copy goes to a temporary file beside the original and replaces it by a rename, so
// a failed write leaves the original as it was.
bool cipher_file(const char* path, const cipher_key_t* key)
{
    if (!path || !*path) return false;
    file_bytes_t plain;
    const file_read_t r = file_bytes_read(path, 0xFFFFFFFFu - cipher_header_size - 64, &plain);
    if (r != file_read_t::ok) {
        engine_error("[cipher] cannot encipher %s (%s)", path, r == file_read_t::missing ? "no such file" : plain.reason);
        return false;
    }
    char temporary[1024 + sizeof ".tmp"];   // the longest virtual path the file system takes, and the suffix
    // snprintf returns the length the whole text needs, so a result of the buffer's size or more
    // means it was cut. A path of 1024 characters needs 1028 and just fits the 1029 bytes.
    if (std::snprintf(temporary, sizeof temporary, "%s.tmp", path) >= static_cast<int>(sizeof temporary)) {
        engine_error("[cipher] cannot encipher %s (path too long)", path);
        file_bytes_free(&plain);
        return false;
    }
    cipher_buf_t* sealed = cipher_buf(plain.data, plain.size, key);
    file_bytes_free(&plain);
    if (!sealed) return false;
    const host_api_t* host = tolv_host();
    bool ok = file_bytes_write(temporary, sealed->data, sealed->length);
    cipher_buf_free(sealed);
    // A host without vfs_rename counts as a failed replacement.
    if (ok && (!host->vfs_rename || host->vfs_rename(temporary, path) != 0)) {
        engine_error("[cipher] cannot replace %s (%s)", path, file_last_error());
        ok = false;
    }
    if (!ok && host->vfs_unlink) host->vfs_unlink(temporary);
    return ok;
}

// Takes no key and so reads only files enciphered under the default one. A missing file is
// reported through verbose alone, not as an error.
cipher_buf_t* decipher_file(const char* path)
{
    if (!path || !*path) return nullptr;
    file_bytes_t bytes;
    const file_read_t r = file_bytes_read(path, 0xFFFFFFFFu, &bytes);
    if (r == file_read_t::missing) {
        if (tolv_host()->verbose) tolv_host()->verbose("[cipher] %s does not exist", path);
        return nullptr;
    }
    if (r != file_read_t::ok) {
        engine_error("[cipher] cannot read %s (%s)", path, bytes.reason);
        return nullptr;
    }
    cipher_buf_t* plain = decipher_named(bytes.data, bytes.size, nullptr, path);
    file_bytes_free(&bytes);
    return plain;
}
