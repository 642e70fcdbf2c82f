// Localisation service: "@@key@@" replacement through the game's callback.
#include "tolv/lcl.h"

#include <cstring>

#include "lcl_text.h"
#include "tolv/engine.h"

namespace {

i32 users = 0;                      // lcl_api_request calls without their release
lcl_text_fn text_callback = nullptr;   // the game's texts; borrowed from the module that set it

void report(const char* text)
{
    const host_api_t* host = tolv_host();
    if (host->error) host->error("%s", text);
}

// Appends to a caller's buffer, counting what would have been written, so the caller learns the
// whole length even when the buffer is too small.
struct text_writer_t {
    char* out;              // caller's buffer; may be null when capacity is 0
    i32 capacity;           // bytes of out, terminator included
    i32 length = 0;         // bytes of the whole text so far
    i32 kept = 0;           // bytes written into out
    bool cut_in_char = false;   // the first byte that did not fit continues a UTF-8 character

    void put(const char* bytes, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            if (kept < capacity - 1) {
                out[kept++] = bytes[i];
            } else if (length == kept) {
                cut_in_char = (static_cast<unsigned char>(bytes[i]) & 0xC0) == 0x80;
            }
            ++length;
        }
    }

    // Terminates the output; a cut inside a UTF-8 character drops that character's first bytes.
    void finish()
    {
        if (capacity <= 0 || !out) return;
        if (cut_in_char) {
            i32 end = kept;
            while (end > 0 && (static_cast<unsigned char>(out[end - 1]) & 0xC0) == 0x80) --end;
            if (end > 0 && (static_cast<unsigned char>(out[end - 1]) & 0xC0) == 0xC0) --end;
            kept = end;
        }
        out[kept] = '\0';
    }
};

// A key is one to lcl_max_key characters without blanks, control characters or at-signs, so a
// lone "@@" in ordinary text is not taken for the start of a key.
bool valid_key(const char* key, size_t length)
{
    if (length == 0 || length > static_cast<size_t>(lcl_max_key)) return false;
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(key[i]);
        if (c <= ' ' || c == '@') return false;
    }
    return true;
}

}  // namespace

void lcl_api_request()
{
    ++users;
}

void lcl_api_release()
{
    if (users == 0) {
        report("[lcl] lcl_api_release without a request");
        return;
    }
    // The callback lives in the module that requested the service; forget it with the last user
    // so that no call reaches a module that is gone.
    if (--users == 0) text_callback = nullptr;
}

i32 lcl_api_users()
{
    return users;
}

lcl_text_fn lcl_callback(lcl_text_fn callback)
{
    const lcl_text_fn previous = text_callback;
    if (callback && users == 0) {
        report("[lcl] lcl_callback without lcl_api_request");
        return previous;
    }
    text_callback = callback;
    return previous;
}

i32 lcl_translate(const char* text, char* out, i32 size)
{
    return lcl_copy_text(text, out, size, true);
}

i32 lcl_copy_text(const char* text, char* out, i32 size, bool translate)
{
    text_writer_t writer{out, out ? size : 0};
    const char* at = text ? text : "";
    const bool translating = translate && users > 0 && text_callback;
    while (*at) {
        const char* open = std::strstr(at, "@@");
        if (!open) {
            writer.put(at, std::strlen(at));
            break;
        }
        writer.put(at, static_cast<size_t>(open - at));
        const char* key = open + 2;
        const char* close = std::strstr(key, "@@");
        if (!close) {
            writer.put(open, std::strlen(open));   // never closed: kept as written
            break;
        }
        const size_t length = static_cast<size_t>(close - key);
        if (!valid_key(key, length)) {
            writer.put(open, 1);   // not a key: the first at-sign is text, look again after it
            at = open + 1;
            continue;
        }
        // The callback may answer with the key it was given, so the key outlives the answer.
        char name[lcl_max_key + 1];
        const char* replacement = nullptr;
        if (translating) {
            std::memcpy(name, key, length);
            name[length] = '\0';
            replacement = text_callback(name);
        }
        if (replacement) writer.put(replacement, std::strlen(replacement));
        else writer.put(open, length + 4);
        at = close + 2;
    }
    writer.finish();
    return writer.length;
}
