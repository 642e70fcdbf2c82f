// Exposed values: the standard text handlers of each type and the array storage.
#include "tolv/evalue.h"

#include <strings.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine_mem.h"
#include "tolv/entity_base.h"

namespace {

// Converts the exposed values of entities between their fields and text, and stores growing arrays
// of them. me_set and me_get find the field or array element through its definition and hand it to
// me_parse and me_format, which choose the text form by type. Numbers and words are accepted only
// when nothing but blanks follows them, and a result is stored after the whole text has passed, so
// a refused text leaves the target as it was. Floats go through from_chars and to_chars, which do
// not depend on the locale.
bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

const char* skip_blanks(const char* p)
{
    while (is_blank(*p)) ++p;
    return p;
}

// True when only blanks are left.
bool at_end(const char* p)
{
    return *skip_blanks(p) == 0;
}

// One float at p (leading blanks and an optional '+' allowed); p moves past it.
bool read_float(const char*& p, float* out)
{
    p = skip_blanks(p);
    // from_chars takes no leading '+', so it is stepped over; the look at p[1] keeps +-5 from
    // passing as -5.
    if (*p == '+' && p[1] != '-') ++p;
    const char* end = p + std::strlen(p);
    float value = 0.0f;
    const auto r = std::from_chars(p, end, value, std::chars_format::general);
    // A number out of range, such as 1e99, is refused here and does not become an infinity.
    if (r.ec != std::errc() || r.ptr == p) return false;
    p = r.ptr;
    *out = value;
    return true;
}

// n floats apart by blanks or one comma (with blanks around it).
bool read_floats(const char* p, float* out, int n)
{
    // Bounds n to 4; the callers pass 1, 3 or 4.
    float v[4];
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            p = skip_blanks(p);
            // One comma at most is taken, so 1,,2 fails in read_float at the second. Without a
            // comma the character before p must be a blank, which refuses 1-2.
            if (*p == ',') ++p;
            else if (!is_blank(p[-1])) return false;   // "1 2x3": no separator
        }
        if (!read_float(p, &v[i])) return false;
    }
    if (!at_end(p)) return false;
    for (int i = 0; i < n; ++i) out[i] = v[i];
    return true;
}

bool read_int(const char* p, i32* out)
{
    p = skip_blanks(p);
    if (*p == '+' && p[1] != '-') ++p;
    const char* end = p + std::strlen(p);
    i32 value = 0;
    const auto r = std::from_chars(p, end, value, 10);
    // 12.5 is refused for what follows the 12 and 2147483648 for its range; neither is cut or
    // wrapped.
    if (r.ec != std::errc() || r.ptr == p || !at_end(r.ptr)) return false;
    *out = value;
    return true;
}

bool read_uint(const char* p, u32* out)
{
    p = skip_blanks(p);
    // No check for '-' is needed, as from_chars refuses a minus for an unsigned type.
    if (*p == '+') ++p;
    int base = 10;
    // from_chars knows no 0x prefix, so it is stepped over: 0x1F gives 31, and 0x alone fails. A
    // plain leading zero does not mean octal: 010 is ten.
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        base = 16;
        p += 2;
    }
    const char* end = p + std::strlen(p);
    u32 value = 0;
    const auto r = std::from_chars(p, end, value, base);
    if (r.ec != std::errc() || r.ptr == p || !at_end(r.ptr)) return false;
    *out = value;
    return true;
}

// Compares a word with the text, both without case, ignoring blanks around the text.
bool word_is(const char* text, const char* word)
{
    text = skip_blanks(text);
    const size_t n = std::strlen(word);
    // at_end makes the match cover the whole word: online begins with on but does not match it.
    return strncasecmp(text, word, n) == 0 && at_end(text + n);
}

bool read_bool(const char* p, bool* out)
{
    static const char* const yes[] = {"true", "1", "yes", "on"};
    static const char* const no[] = {"false", "0", "no", "off"};
    for (const char* w : yes)
        if (word_is(p, w)) return *out = true, true;
    for (const char* w : no)
        if (word_is(p, w)) return *out = false, true;
    return false;
}

// Returns the full length, as snprintf does, so a result of size or more means the text was cut:
// false put into 4 bytes leaves fal and returns 5. With size 0 the buffer is not touched.
i32 put_text(char* buffer, u32 size, const char* text, size_t length)
{
    if (size > 0) {
        const size_t n = length < size - 1 ? length : size - 1;
        std::memcpy(buffer, text, n);
        buffer[n] = 0;
    }
    return static_cast<i32>(length);
}

// Shortest text that reads back to the same float.
size_t float_text(float value, char* out, size_t size)
{
    const auto r = std::to_chars(out, out + size, value);
    return r.ec == std::errc() ? static_cast<size_t>(r.ptr - out) : 0;
}

i32 format_floats(const float* v, int n, char* buffer, u32 size)
{
    // Room for four floats, each in its shortest form with a blank before it. No closing zero is
    // written here; put_text goes by the length and adds one.
    char text[4 * 32];
    size_t length = 0;
    for (int i = 0; i < n; ++i) {
        if (i > 0) text[length++] = ' ';
        length += float_text(v[i], text + length, sizeof text - length);
    }
    return put_text(buffer, size, text, length);
}

// The element an index names, for reading: the plain field or an array element.
const void* element_of(const entity_base_t* entity, const evalue_def_t* def, i32 index)
{
    void* field = def->field(const_cast<entity_base_t*>(entity));
    // A plain field answers to index -1 alone and an array to its existing elements alone; another
    // index gives null.
    if (!(def->flags & ev_array)) return index == -1 ? field : nullptr;
    const ev_array_t* array = static_cast<const ev_array_t*>(field);
    if (index < 0 || static_cast<u32>(index) >= array->count) return nullptr;
    return static_cast<const char*>(array->data) + static_cast<size_t>(index) * def->elem_size;
}

}  // namespace

ev_array_t::~ev_array_t()
{
    clear();
}

// Returns a zeroed slot at the end, or null when memory runs out. Capacity goes 4, 8, 16 and so
// on; growth may move the block, so element pointers do not outlast it. The array does not store
// elem_size, so it must be the same on each call.
void* ev_array_t::append(u32 elem_size)
{
    if (count == capacity) {
        const u32 grown = capacity ? capacity * 2 : 4;
        void* block = engine_realloc(data, static_cast<size_t>(grown) * elem_size);
        if (!block) {
            engine_error("[ev_array_t] no memory for %u elements of %u bytes", grown, elem_size);
            return nullptr;
        }
        data = block;
        capacity = grown;
    }
    void* slot = static_cast<char*>(data) + static_cast<size_t>(count) * elem_size;
    std::memset(slot, 0, elem_size);
    ++count;
    return slot;
}

void ev_array_t::clear()
{
    engine_free(data);
    data = nullptr;
    count = capacity = 0;
}

bool me_parse(const evalue_def_t* def, const char* text, void* dst)
{
    if (!def || !text || !dst) return false;
    switch (def->type) {
    case ev_int: return read_int(text, static_cast<i32*>(dst));
    case ev_uint: return read_uint(text, static_cast<u32*>(dst));
    case ev_float: {
        float v;
        if (!read_floats(text, &v, 1)) return false;
        *static_cast<float*>(dst) = v;
        return true;
    }
    case ev_bool: return read_bool(text, static_cast<bool*>(dst));
    case ev_string: {
        const size_t n = std::strlen(text);
        // elem_size counts the closing zero: a field of 16 takes 15 characters. A longer text is
        // refused, not cut.
        if (def->elem_size == 0 || n >= def->elem_size) return false;
        std::memcpy(dst, text, n + 1);
        return true;
    }
    case ev_vec3: return read_floats(text, static_cast<float*>(dst), 3);
    case ev_vec4: return read_floats(text, static_cast<float*>(dst), 4);
    case ev_enum: {
        // Names are tried before numbers, and a number counts only when a choice has that value.
        // The choices end at an entry with a null name.
        for (const evalue_enum_t* c = def->choices; c && c->name; ++c)
            if (word_is(text, c->name)) return *static_cast<i32*>(dst) = c->value, true;
        i32 number = 0;
        if (!read_int(text, &number)) return false;
        for (const evalue_enum_t* c = def->choices; c && c->name; ++c)
            if (c->value == number) return *static_cast<i32*>(dst) = number, true;
        return false;
    }
    default: return false;
    }
}

i32 me_format(const evalue_def_t* def, const void* src, char* buffer, u32 size)
{
    // Emptied first, so that a return of -1 leaves an empty string in the buffer.
    if (size > 0) buffer[0] = 0;
    if (!def || !src) return -1;
    char text[32];
    switch (def->type) {
    case ev_int: {
        const int n = std::snprintf(text, sizeof text, "%d", *static_cast<const i32*>(src));
        return put_text(buffer, size, text, static_cast<size_t>(n));
    }
    case ev_uint: {
        const int n = std::snprintf(text, sizeof text, "%u", *static_cast<const u32*>(src));
        return put_text(buffer, size, text, static_cast<size_t>(n));
    }
    case ev_float: return format_floats(static_cast<const float*>(src), 1, buffer, size);
    case ev_bool: {
        const char* word = *static_cast<const bool*>(src) ? "true" : "false";
        return put_text(buffer, size, word, std::strlen(word));
    }
    case ev_string: {
        const char* s = static_cast<const char*>(src);
        // strnlen stops at the end of the field, so one without a closing zero is not read past.
        return put_text(buffer, size, s, strnlen(s, def->elem_size));
    }
    case ev_vec3: return format_floats(static_cast<const float*>(src), 3, buffer, size);
    case ev_vec4: return format_floats(static_cast<const float*>(src), 4, buffer, size);
    case ev_enum: {
        const i32 value = *static_cast<const i32*>(src);
        for (const evalue_enum_t* c = def->choices; c && c->name; ++c)
            if (c->value == value) return put_text(buffer, size, c->name, std::strlen(c->name));
        // A value that no choice names is shown as its number.
        const int n = std::snprintf(text, sizeof text, "%d", value);
        return put_text(buffer, size, text, static_cast<size_t>(n));
    }
    default: return -1;
    }
}

// Holds the floats of a text between -limit and limit. With limit 100, the text 5 250 -300 gives 5
// 100 -100 in used and me_held_clamped. When nothing had to change, or the text is no float or
// vector, used is not written.
me_hold_t me_hold(const evalue_def_t* def, const char* text, f32 limit, char* used, u32 size)
{
    if (!def || !text) return me_held_unread;
    const int n = def->type == ev_float ? 1 : def->type == ev_vec3 ? 3 : def->type == ev_vec4 ? 4 : 0;
    float v[4];
    if (n == 0 || !read_floats(text, v, n)) return me_held_unread;
    bool clamped = false;
    for (int i = 0; i < n; ++i) {
        float held = v[i];
        // NaN is handled first: both comparisons are false for it, so it would otherwise pass
        // through. An infinity goes to the limit.
        if (std::isnan(held)) held = 0.0f;
        else if (held < -limit) held = -limit;
        else if (held > limit) held = limit;
        // -0 stays: it lies within, and reads back as written.
        clamped = clamped || std::isnan(v[i]) || held != v[i];
        v[i] = held;
    }
    if (!clamped) return me_held_within;
    (void)format_floats(v, n, used, size);
    return me_held_clamped;
}

// With three elements in an array, 0 to 2 overwrite, 3 and -1 append, and 4 is refused. A plain
// field takes only -1.
bool me_set(entity_base_t* entity, const evalue_def_t* def, i32 index, const char* text)
{
    if (!entity || !def || !def->field || !text) return false;
    void* field = def->field(entity);
    if (!(def->flags & ev_array)) return index == -1 && me_parse(def, text, field);
    ev_array_t* array = static_cast<ev_array_t*>(field);
    if (index >= 0 && static_cast<u32>(index) < array->count)
        return me_parse(def, text, static_cast<char*>(array->data) + static_cast<size_t>(index) * def->elem_size);
    if (index != -1 && static_cast<u32>(index) != array->count) return false;
    // Parsed first into a scratch element, so a refused text leaves the array as it was. Lists
    // of long names (1024 characters an element) are the largest elements classes expose.
    alignas(16) char scratch[1024];
    // Checked before the memset, which would write past scratch for a larger element.
    if (def->elem_size > sizeof scratch) return false;
    std::memset(scratch, 0, def->elem_size);
    if (!me_parse(def, text, scratch)) return false;
    void* slot = array->append(def->elem_size);
    if (!slot) return false;
    std::memcpy(slot, scratch, def->elem_size);
    return true;
}

i32 me_get(const entity_base_t* entity, const evalue_def_t* def, i32 index, char* buffer, u32 size)
{
    if (size > 0) buffer[0] = 0;
    if (!entity || !def || !def->field) return -1;
    const void* element = element_of(entity, def, index);
    return element ? me_format(def, element, buffer, size) : -1;
}

const evalue_ops_t me_ops = {&me_set, &me_get};

// The first match wins, without regard to case, so a definition nearer the root hides a later one
// of the same name.
const evalue_def_t* evalue_find(const evalue_def_t* root, const char* name)
{
    if (!name) return nullptr;
    for (const evalue_def_t* def = root; def; def = def->next)
        if (def->name && strcasecmp(def->name, name) == 0) return def;
    return nullptr;
}
