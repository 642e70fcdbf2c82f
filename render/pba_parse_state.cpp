/*
 * Builds the binary description of a .pba text in one static buffer. The pba_b_ actions append
 * headers, names and tables at a write position that moves forward through the parse, and link
 * them by offsets, so the finished record can be copied as bytes. Strings and table entries whose
 * final place is not yet known wait in side buffers until a section or record ends. Sections share
 * those buffers, so one must end before the next begins; features, attributes and animations must
 * come before the behaviours that look them up by name. One static state serves every parse, so
 * parses cannot overlap.
 */
#include "render/pba_parse_state.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "render/psm_info.h"
#include "tolv/vtext.h"

namespace {

// Which section the first offset table gathers.
enum section_t : u8 { sec_none, sec_features, sec_attributes, sec_animations, sec_behaviors, sec_complex };

struct parse_state_t {
    alignas(16) char record[pba_record_size];   // the record being built; header first
    u32 pos = 0;                                 // write position in record
    char sbuf[pba_sbuf_size];                    // gathered state names or string values
    u32 spos = 0;
    u32 table1[pba_max_table];                   // features, attributes, animations, behaviours
    u32 count1 = 0;
    u32 table2[pba_max_table];                   // states of a feature, channels of a behaviour
    u32 count2 = 0;
    section_t section = sec_none;
    vptrhash_t names;                            // key -> index + 1
    i32 feature = -1;                            // offsets of the records being filled, -1 none
    i32 attribute = -1;
    i32 animation = -1;
    i32 behavior = -1;
    i32 channel = -1;
    i32 event = -1;
    i32 simple = -1;
    // Bit set by index: attribute 37 is bit 5 of word 1. String attributes alone are marked, since
    // only their slots must be turned into offsets when the map ends.
    u32 attr_given[pba_max_table / 32];          // attributes given in the current attribute map
    u32 attr_sbuf[pba_max_table];                // their string positions + 1 in sbuf
};

parse_state_t st;

pba_info_t* hdr()
{
    return reinterpret_cast<pba_info_t*>(st.record);
}

template <typename T>
T* rec(i32 offset)
{
    return reinterpret_cast<T*>(st.record + offset);
}

const char* where_file()
{
    return pba_scan_file();
}

// "\m[pba parse] file:line <formatted>"
__attribute__((format(printf, 1, 2))) bool fail(const char* format, ...)
{
    // The result is false in every case, so a caller can report and fail in one statement; text
    // beyond 255 characters is cut.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (host && host->error) host->error("\\m[pba parse] %s:%d %s", where_file(), pba_scan_line(), text);
    return false;
}

// Reserves size bytes on a 4-byte boundary (zeroed); -1 and the overflow message when they do not fit.
i32 reserve(u32 size, const char* place)
{
    // With pos 45 and size 10, start is 48 and pos becomes 58. The 13 bytes from 45 on are
    // cleared, padding included, because pba_parse_init zeroes the header alone and older bytes
    // may remain behind it.
    const u32 start = (st.pos + 3) & ~3u;
    // Comparing against the space left, after start itself is checked, keeps a huge size from
    // wrapping around.
    if (start > pba_record_size || size > pba_record_size - start) {
        char text[96];
        std::snprintf(text, sizeof text, "INTERNAL: tbuf overflow [%s]", place);
        pba_parse_error(text);
        return -1;
    }
    std::memset(st.record + st.pos, 0, start + size - st.pos);
    st.pos = start + size;
    return static_cast<i32>(start);
}

i32 append(const void* bytes, u32 size, const char* place)
{
    const i32 at = reserve(size, place);
    if (at >= 0) std::memcpy(st.record + at, bytes, size);
    return at;
}

i32 append_str(const char* text, const char* place)
{
    return append(text, static_cast<u32>(std::strlen(text)) + 1, place);
}

// Name table keys: the name, its terminator, a tag byte and, for a state, its feature's index.
// The terminator keeps every key unambiguous whatever the feature index is.
u32 make_key(char* key, const char* name, char tag, i32 feature = -1)
{
    // "walk" with tag 'f' takes 6 bytes; state "on" of a feature takes 2 + 1 + 1 + 4 = 8. The
    // callers' 80-byte buffers therefore need names of at most 74 characters.
    const u32 n = static_cast<u32>(std::strlen(name));
    std::memcpy(key, name, n + 1);
    key[n + 1] = tag;
    u32 size = n + 2;
    if (feature >= 0) {
        std::memcpy(key + size, &feature, 4);
        size += 4;
    }
    return size;
}

i32 name_find(const char* name, char tag, i32 feature = -1)
{
    char key[80];
    const u32 size = make_key(key, name, tag, feature);
    // An index is stored plus 1, so a null result from the lookup decodes to -1, not found, and
    // index 0 stays distinct from it.
    return static_cast<i32>(reinterpret_cast<intptr_t>(st.names.find(key, size))) - 1;
}

bool name_enter(const char* name, char tag, i32 index, i32 feature = -1)
{
    char key[80];
    const u32 size = make_key(key, name, tag, feature);
    return st.names.insert(key, size, reinterpret_cast<void*>(static_cast<intptr_t>(index) + 1));
}

bool table1_add(i32 offset, const char* what)
{
    if (st.count1 >= pba_max_table) return fail("too many %s (at most %u)", what, pba_max_table);
    st.table1[st.count1++] = static_cast<u32>(offset);
    return true;
}

bool table2_add(u32 offset, const char* what)
{
    if (st.count2 >= pba_max_table) return fail("too many %s (at most %u)", what, pba_max_table);
    st.table2[st.count2++] = offset;
    return true;
}

// Appends the first table and empties it; its offset or -1 (with count 0: no table).
bool table1_flush(u32* count, i32* table, const char* place)
{
    *count = st.count1;
    *table = -1;
    // An empty table is not an error: the offset stays -1 and nothing is appended. Resetting the
    // count frees the table for the next section.
    if (st.count1 > 0) {
        *table = append(st.table1, 4 * st.count1, place);
        if (*table < 0) return false;
    }
    st.count1 = 0;
    return true;
}

// The path of a file named in the text: absolute as given, else beside the top-level file; a
// joined path longer than pba_name_keep characters is cut to them, as the scanner cuts the
// paths of included files.
void resolve_path(char* out, const char* name)
{
    char path[pba_name_keep + 1];
    if (name[0] == '/') strncpy_term(path, name, sizeof path);
    else (void)format_cut(path, sizeof path, "%s/%s", pba_scan_dir(), name);
    std::memcpy(out, path, sizeof path);
}

// Reserves a named record of the first table: its header, its table entry, its name in the name
// table (tag byte) and its name appended. The record's offset, or -1 (reported).
i32 named_record(u32 size, const char* place, const char* what, char tag, const char* kind, const char* name,
                 const char* name_place)
{
    // The table entry is added before the name, so count1 - 1 is already this record's index when
    // the name is entered.
    const i32 at = reserve(size, place);
    if (at < 0 || !table1_add(at, what)) return -1;
    if (!name_enter(name, tag, static_cast<i32>(st.count1) - 1)) {
        fail("%s '%s' already defined", kind, name);
        return -1;
    }
    return append_str(name, name_place) < 0 ? -1 : at;
}

bool truthy(const char* text)
{
    // The first letter alone decides: "true" and "Yes" count, "1" and "on" do not.
    return text[0] == 'T' || text[0] == 't' || text[0] == 'Y' || text[0] == 'y';
}

u32 float_bits(float f)
{
    u32 u;
    std::memcpy(&u, &f, 4);
    return u;
}

pba_anim_body_t* current_anim_body()
{
    // An open event takes precedence over a simple transition. pba_b_channel_end and pba_b_simple
    // clear the event, and so keep properties from going to a stale one.
    if (st.event >= 0) return &rec<pba_ev_anim_t>(st.event)->body;
    if (st.simple >= 0) return &rec<pba_simple_t>(st.simple)->body;
    return nullptr;
}

// Properties shared by anim events and simple transitions.
bool anim_prop(pba_anim_body_t* body, const char* key, const char* value)
{
    if (std::strcmp(key, "anim") == 0) {
        // The name resolves to an animation index at once, so the animation must be defined
        // earlier in the text.
        const i32 index = name_find(value, 'n');
        if (index < 0) return fail("animation '%s' not found", value);
        body->animation = index;
    } else if (std::strcmp(key, "s_weight") == 0) {
        body->s_weight = v_atof(value);
    } else if (std::strcmp(key, "e_weight") == 0) {
        body->e_weight = v_atof(value);
    } else if (std::strcmp(key, "length") == 0) {
        // A zero length would divide the weight ramps by zero.
        const float length = v_atof(value);
        if (length == 0.0f) return fail("length '%s' must not be 0", value);
        body->length = length;
    } else if (std::strcmp(key, "proportional") == 0) {
        body->flags = truthy(value) ? (body->flags | pba_anim_proportional) : (body->flags & ~pba_anim_proportional);
    }
    return true;
}

// String slots become offsets relative to themselves once the string buffer is in the record.
bool flush_sbuf(const char* place, i32* at)
{
    *at = -1;
    // With nothing gathered, at stays -1 and the record is untouched. Otherwise a position in sbuf
    // becomes a record offset by adding at.
    if (st.spos > 0) {
        *at = append(st.sbuf, st.spos, place);
        if (*at < 0) return false;
    }
    st.spos = 0;
    return true;
}

}  // namespace

void pba_parse_error(const char* text)
{
    if (host && host->error)
        host->error("\\m[pba parse] %s:%d %s [ token '%s' ]\n", where_file(), pba_scan_line(), text, pba_scan_text());
}

void pba_parse_init()
{
    st.pos = 0;
    st.spos = 0;
    st.count1 = st.count2 = 0;
    st.section = sec_none;
    st.feature = st.attribute = st.animation = st.behavior = st.channel = st.event = st.simple = -1;
    st.names.remove_all();
    // Zeroing drops the old model pointer without releasing it, so its reference must already have
    // been handed over or released. Only the header is cleared; reserve clears the rest as it is
    // used.
    std::memset(st.record, 0, sizeof(pba_info_t));
    pba_info_t* h = hdr();
    h->feature_table = h->attribute_table = h->animation_table = h->behavior_table = -1;
    h->complex_table = h->simple_first = h->model_path = h->tag = -1;
    st.pos = sizeof(pba_info_t);
}

void pba_parse_clear_names()
{
    st.names.remove_all();
}

pba_info_t* pba_parse_record()
{
    return hdr();
}

u32 pba_parse_record_size()
{
    // Counts from the start of the header, so this many bytes copied from the record are the whole
    // description.
    return st.pos;
}

// For a string the slot holds a provisional position: the first string gathered gives 1, leaving 0
// free to mean no string. The end of the section or map must turn it into an offset, or the number
// would mean nothing to a reader.
bool pba_attr_convert(u32* slot, u32 type, const char* text, u32 len)
{
    switch (type) {
    case pba_attr_float: *slot = float_bits(v_atof(text)); return true;
    case pba_attr_int: *slot = static_cast<u32>(v_atoi(text)); return true;
    case pba_attr_string:
        if (st.spos + len + 1 >= pba_sbuf_size) return false;
        std::memcpy(st.sbuf + st.spos, text, len);
        st.sbuf[st.spos + len] = 0;
        *slot = st.spos + 1;       // the string's position + 1 until the buffer is appended
        st.spos += len + 1;
        return true;
    default: *slot = 0; return true;
    }
}

bool pba_b_header(const pba_token_str_t* tag, const pba_token_str_t* model)
{
    const i32 t = append_str(tag->text, "input:1a");
    if (t < 0) return false;
    char path[pba_name_keep + 1];
    resolve_path(path, model->text);
    const i32 m = append_str(path, "input:1b");
    if (m < 0) return false;
    hdr()->tag = t;
    hdr()->model_path = m;
    return true;
}

bool pba_b_feature_begin(const pba_token_str_t* name)
{
    st.section = sec_features;
    const i32 at = named_record(sizeof(pba_feature_t), "meta_feature:1a", "features", 'f', "feature", name->text, "meta_feature:1b");
    if (at < 0) return false;
    st.feature = at;
    st.spos = 0;
    st.count2 = 0;
    return true;
}

bool pba_b_feature_state(const pba_token_str_t* state)
{
    if (st.spos + state->len + 1 >= pba_sbuf_size) {
        pba_parse_error("INTERNAL: sbuf overflow");
        return false;
    }
    // The terminator is copied too: "idle" and "run" leave spos at 9, and the zero bytes are what
    // separates the names later.
    std::memcpy(st.sbuf + st.spos, state->text, state->len + 1);
    st.spos += state->len + 1;
    return true;
}

bool pba_b_feature_end()
{
    const i32 index = static_cast<i32>(st.count1) - 1;
    const char* fname = rec<pba_feature_t>(st.feature)->name();
    char feature_name[pba_name_keep + 1];
    strncpy_term(feature_name, fname, sizeof feature_name);
    u32 s = 0;
    // For "idle" and "run", at takes the values 0, 5 and 9, and s ends at 2. State numbers follow
    // the order in the text.
    for (u32 at = 0; at < st.spos; ++s) {
        const char* state = st.sbuf + at;
        // The feature index is part of the key, so two features may have states of the same name.
        if (!name_enter(state, 's', static_cast<i32>(s), index))
            return fail("feature '%s' state '%s' already defined", feature_name, state);
        const i32 off = append_str(state, "meta_features:1a");
        if (off < 0) return false;
        if (!table2_add(static_cast<u32>(off - st.feature), "states")) return false;
        at += static_cast<u32>(std::strlen(state)) + 1;
    }
    st.spos = 0;
    const i32 table = append(st.table2, 4 * s, "meta_features:1c");
    if (table < 0) return false;
    const i32 simple = reserve(4 * s, "meta_features:1d");
    if (simple < 0) return false;
    // Bytes of 0xFF make each entry -1, which pba_b_simple takes as no simple transition yet for
    // that state.
    std::memset(st.record + simple, 0xFF, 4 * s);
    pba_feature_t* f = rec<pba_feature_t>(st.feature);
    f->state_count = s;
    f->state_table = table - st.feature;
    f->simple_by_state = simple - st.feature;
    st.count2 = 0;
    hdr()->feature_count = static_cast<u32>(index) + 1;
    return true;
}

bool pba_b_features_end()
{
    pba_info_t* h = hdr();
    return table1_flush(&h->feature_count, &h->feature_table, "meta_features:1b");
}

bool pba_b_attribute_begin(const pba_token_str_t* name, const pba_token_str_t* type)
{
    st.section = sec_attributes;
    const i32 at = named_record(sizeof(pba_attribute_t), "meta_attribute:1a", "attributes", 'a', "attribute", name->text,
                                "meta_attribute:1b");
    if (at < 0) return false;
    pba_attribute_t* a = rec<pba_attribute_t>(at);
    if (strcasecmp(type->text, "float") == 0) a->type = pba_attr_float;
    else if (strcasecmp(type->text, "int") == 0) a->type = pba_attr_int;
    else if (strcasecmp(type->text, "string") == 0) a->type = pba_attr_string;
    else return fail("unknown attribute type '%s'", type->text);
    a->value = 0;
    st.attribute = at;
    return true;
}

bool pba_b_attribute_init(const pba_token_str_t* value)
{
    pba_attribute_t* a = rec<pba_attribute_t>(st.attribute);
    if (!pba_attr_convert(&a->value, a->type, value->text, value->len)) {
        pba_parse_error("INTERNAL: sbuf overflow [meta attribute_prop:1a]");
        return false;
    }
    return true;
}

bool pba_b_attributes_end()
{
    pba_info_t* h = hdr();
    const u32 n = st.count1;
    u32 offsets[pba_max_table];
    std::memcpy(offsets, st.table1, 4 * n);
    if (!table1_flush(&h->attribute_count, &h->attribute_table, "meta_attributes:1a")) return false;
    i32 strings = -1;
    if (!flush_sbuf("meta_attributes:1b", &strings)) return false;
    for (u32 i = 0; i < n; ++i) {
        pba_attribute_t* a = rec<pba_attribute_t>(static_cast<i32>(offsets[i]));
        // A value of 0 is a string attribute without a default, and stays 0.
        if (a->type != pba_attr_string || a->value == 0) continue;
        // The offset is counted from the value slot, 4 bytes into the record. With strings at 200,
        // value 7 and the record at 100, text is 206 and the slot gets 206 - 104 = 102.
        const i32 text = strings + static_cast<i32>(a->value) - 1;
        a->value = static_cast<u32>(text - (static_cast<i32>(offsets[i]) + 4));
    }
    return true;
}

bool pba_b_animation(const pba_token_str_t* name, const pba_token_str_t* file)
{
    st.section = sec_animations;
    const i32 at = named_record(sizeof(pba_animation_t), "animation_header:1a", "animations", 'n', "animation", name->text,
                                "animation_header:1b");
    if (at < 0) return false;
    char path[pba_name_keep + 1];
    resolve_path(path, file->text);
    const i32 p = append_str(path, "animation_header:1b");
    if (p < 0) return false;
    pba_animation_t* a = rec<pba_animation_t>(at);
    a->path = p - at;
    a->priority = 0;
    a->psm_anim = -1;
    a->length = 1.0f;
    st.animation = at;
    return true;
}

bool pba_b_animation_priority(const pba_token_str_t* value)
{
    rec<pba_animation_t>(st.animation)->priority = v_atoi(value->text);
    return true;
}

bool pba_b_animations_end()
{
    pba_info_t* h = hdr();
    return table1_flush(&h->animation_count, &h->animation_table, "animations:1a");
}

bool pba_b_behavior_begin(const pba_token_str_t* name)
{
    // Complex transitions are built by the same actions; once pba_b_complex_begin has set its
    // section it stays, so the overflow message names the right kind.
    if (st.section != sec_complex) st.section = sec_behaviors;
    const i32 at = reserve(sizeof(pba_behavior_t), "behavior_header:1a");
    if (at < 0) return false;
    if (!table1_add(at, st.section == sec_complex ? "complex transitions" : "behaviors")) return false;
    // The name goes into the record but not into the name table, so a repeated behaviour name is
    // not rejected.
    if (append_str(name->text, "behavior_header:1b") < 0) return false;
    const pba_info_t* h = hdr();
    const i32 pairs = reserve(2 * h->feature_count, "behavior_header:1c");
    if (pairs < 0) return false;
    // Two bytes per feature, from and to: 3 features take 6 bytes. A feature the behaviour does
    // not name keeps pba_any_state in both.
    std::memset(st.record + pairs, pba_any_state, 2 * h->feature_count);
    const i32 values = reserve(4 * h->attribute_count, "behavior_header:1d");
    if (values < 0) return false;
    for (u32 i = 0; i < h->attribute_count; ++i) {
        const pba_attribute_t* a = h->attribute(i);
        // Defaults are copied, except strings: their offset counts from the attribute's own slot
        // and would point elsewhere from here, so the slot starts at 0.
        rec<u32>(values)[i] = a->type == pba_attr_string ? 0 : a->value;
    }
    pba_behavior_t* b = rec<pba_behavior_t>(at);
    b->flags = 0;
    b->feature_pairs = pairs - at;
    b->attribute_values = values - at;
    b->channel_count = 0;
    b->channel_table = -1;
    st.behavior = at;
    st.count2 = 0;
    st.spos = 0;
    std::memset(st.attr_given, 0, sizeof st.attr_given);
    return true;
}

bool pba_b_attr_map_entry(const pba_token_str_t* name, const pba_token_str_t* value)
{
    const i32 index = name_find(name->text, 'a');
    if (index < 0) return fail("attribute '%s' not found", name->text);
    const pba_attribute_t* a = hdr()->attribute(static_cast<u32>(index));
    pba_behavior_t* b = rec<pba_behavior_t>(st.behavior);
    u32* slot = pba_at<u32>(b, b->attribute_values) + index;
    if (!pba_attr_convert(slot, a->type, value->text, value->len)) {
        pba_parse_error("INTERNAL: sbuf overflow [meta_attributes:1b]");
        return false;
    }
    // If an attribute is given twice the later value wins; an earlier string stays in the buffer
    // without a slot pointing to it.
    const u32 bit = 1u << (index % 32);
    if (a->type == pba_attr_string) st.attr_given[index / 32] |= bit;
    else st.attr_given[index / 32] &= ~bit;
    return true;
}

bool pba_b_attr_map_end()
{
    i32 strings = -1;
    if (!flush_sbuf("attribute_map:1a", &strings)) return false;
    pba_behavior_t* b = rec<pba_behavior_t>(st.behavior);
    u32* slots = pba_at<u32>(b, b->attribute_values);
    const i32 slots_at = st.behavior + b->attribute_values;
    for (u32 i = 0; i < hdr()->attribute_count; ++i) {
        if (!(st.attr_given[i / 32] & (1u << (i % 32)))) continue;
        // With strings at 400, slot value 1, slots_at 300 and i = 2, text is 400 and the slot gets
        // 400 - 308 = 92. Unmarked slots hold numbers, or 0 for a string, and are left alone.
        const i32 text = strings + static_cast<i32>(slots[i]) - 1;
        slots[i] = static_cast<u32>(text - (slots_at + 4 * static_cast<i32>(i)));
    }
    return true;
}

bool pba_b_feature_req(const pba_token_str_t* feature, const pba_token_str_t* from, const pba_token_str_t* to)
{
    const i32 f = name_find(feature->text, 'f');
    if (f < 0) return fail("unknown feature '%s'", feature->text);
    i32 a = pba_any_state;
    if (from) {
        a = name_find(from->text, 's', f);
        if (a < 0) return fail("unknown state '%s'", from->text);
    }
    const i32 b = name_find(to->text, 's', f);
    if (b < 0) return fail("unknown state '%s'", to->text);
    pba_behavior_t* bh = rec<pba_behavior_t>(st.behavior);
    u8* pair = pba_at<u8>(bh, bh->feature_pairs) + 2 * f;
    pair[0] = static_cast<u8>(a);
    pair[1] = static_cast<u8>(b);
    // A missing from state leaves pba_any_state in the pair and marks the whole behaviour.
    if (!from) bh->flags |= pba_bhv_from_any;
    return true;
}

bool pba_b_channel_begin(const pba_token_str_t* name)
{
    const i32 at = reserve(sizeof(pba_channel_t), "channel_header:1a");
    if (at < 0) return false;
    if (!table2_add(static_cast<u32>(at - st.behavior), "channels")) return false;
    if (append_str(name->text, "channel_header:1a") < 0) return false;
    // Rounds up now so that the first event, which reserve would align anyway, begins exactly at
    // first_event.
    st.pos = (st.pos + 3) & ~3u;
    if (st.pos > pba_record_size) {
        pba_parse_error("INTERNAL: tbuf overflow [channel_header:1a]");
        return false;
    }
    pba_channel_t* c = rec<pba_channel_t>(at);
    c->event_count = 0;
    // The offset is set even if no event follows, so event_count has to be checked before it is
    // used.
    c->first_event = static_cast<i32>(st.pos) - at;
    // -1 remains when the text gives no probability.
    c->probability = -1.0f;
    st.channel = at;
    return true;
}

bool pba_b_channel_probability(const pba_token_str_t* value)
{
    rec<pba_channel_t>(st.channel)->probability = v_atof(value->text);
    return true;
}

bool pba_b_event(u32 type, float time)
{
    // Events follow one another directly from first_event, their size depending on the type.
    // Nothing else may be appended between them; the properties fill fixed fields and add no
    // bytes.
    const i32 at = reserve(pba_event_size(type), "channels:1a");
    if (at < 0) return false;
    pba_event_t* e = rec<pba_event_t>(at);
    e->type = type;
    e->time = time;
    if (type == pba_ev_warp || type == pba_ev_weight) rec<pba_ev_value_t>(at)->value = 1.0f;
    if (type == pba_ev_anim) rec<pba_ev_anim_t>(at)->body = {-1, 1.0f, 1.0f, 1.0f, 0};
    rec<pba_channel_t>(st.channel)->event_count++;
    st.event = at;
    return true;
}

bool pba_b_event_prop(const char* key, const pba_token_str_t* value)
{
    pba_event_t* e = rec<pba_event_t>(st.event);
    if (e->type == pba_ev_anim) return anim_prop(current_anim_body(), key, value->text);
    if (e->type == pba_ev_info || e->type == pba_ev_sound) {
        // At most 63 characters and the terminator fit. The key is not looked at, here or for the
        // value events below.
        strncpy_term(rec<pba_ev_text_t>(st.event)->text, value->text, 64);
        return true;
    }
    rec<pba_ev_value_t>(st.event)->value = v_atof(value->text);
    return true;
}

bool pba_b_channel_end()
{
    st.channel = -1;
    st.event = -1;
    return true;
}

bool pba_b_channels_end()
{
    pba_behavior_t* b = rec<pba_behavior_t>(st.behavior);
    if (st.count2 > 0) {
        const i32 table = append(st.table2, 4 * st.count2, "channels:1a");
        if (table < 0) return false;
        b = rec<pba_behavior_t>(st.behavior);
        b->channel_table = table - st.behavior;
    }
    b->channel_count = st.count2;
    st.count2 = 0;
    return true;
}

// The size covers the channel table too, so a copy of size bytes is the whole behaviour.
bool pba_b_behavior_end()
{
    // Everything since the behaviour's start belongs to it: begun at 1000 with pos at 1240, its
    // size is 240. Its inner offsets count from the same start.
    rec<pba_behavior_t>(st.behavior)->size = st.pos - static_cast<u32>(st.behavior);
    st.behavior = -1;
    return true;
}

bool pba_b_behaviors_end()
{
    pba_info_t* h = hdr();
    return table1_flush(&h->behavior_count, &h->behavior_table, "behavior_header:1a");
}

bool pba_b_simple_begin_section()
{
    // Aligned first, so that the first record reserved begins exactly at simple_first and gets
    // index 0.
    st.pos = (st.pos + 3) & ~3u;
    hdr()->simple_first = static_cast<i32>(st.pos);
    hdr()->simple_count = 0;
    return true;
}

bool pba_b_simple(const pba_token_str_t* feature, const pba_token_str_t* state)
{
    const i32 at = reserve(sizeof(pba_simple_t), "simple_transitions:1a");
    if (at < 0) return false;
    const i32 f = name_find(feature->text, 'f');
    if (f < 0) return fail("unknown feature '%s'", feature->text);
    const i32 s = name_find(state->text, 's', f);
    if (s < 0) return fail("unknown state '%s'", state->text);
    pba_info_t* h = hdr();
    // The slot takes the record's index: the records lie 40 bytes apart, so one at simple_first +
    // 80 gets 2. This holds while nothing else is appended between them.
    i32* slot = h->feature(static_cast<u32>(f))->simple_table() + s;
    if (*slot != -1) return fail("simple transition for '%s':'%s' was already defined", feature->text, state->text);
    *slot = (at - h->simple_first) / 40;
    pba_simple_t* t = rec<pba_simple_t>(at);
    t->feature = static_cast<u32>(f);
    t->state = static_cast<u32>(s);
    t->single_frame = 0;
    t->body = {-1, 1.0f, 1.0f, 1.0f, 0};
    h->simple_count++;
    st.simple = at;
    // Without this, properties would go to the last event, if one were still open.
    st.event = -1;
    return true;
}

bool pba_b_simple_prop(const char* key, const pba_token_str_t* value)
{
    if (std::strcmp(key, "single_frame") == 0) {
        rec<pba_simple_t>(st.simple)->single_frame = truthy(value->text) ? 1 : 0;
        return true;
    }
    return anim_prop(current_anim_body(), key, value->text);
}

bool pba_b_complex_begin()
{
    // From here behaviours are gathered as complex transitions. The first table is shared, so the
    // plain behaviours must have been flushed by now.
    st.section = sec_complex;
    st.simple = -1;
    st.count1 = 0;
    return true;
}

bool pba_b_complex_end()
{
    pba_info_t* h = hdr();
    return table1_flush(&h->complex_count, &h->complex_table, "complex_transitions:1a");
}

bool pba_b_file_end()
{
    // Works on the record in place, before pba_parse_file copies it, so what init writes to the
    // header goes along with the copy. Its result decides whether this action succeeds.
    return psm_info_t::init(hdr());
}
