// Exposed values: the values of an entity that scripts set, the editor shows and the writer
// stores, described per class by a chain of records and read and written as text.
//
// A class's chain starts at the record its get_evalue_root returns and continues, through the
// last record's next, into its base class's chain; a look-up by name takes the first match, so
// a derived class may re-declare a base value (for example hidden). Text forms, one per type:
//   int    "-12"             decimal; "+" allowed; out of the i32 range refused
//   uint   "4294967295"      decimal or 0x hexadecimal; a sign refused
//   float  "0.25"            the shortest text that reads back to the same float; "nan", "inf"
//   bool   "true" / "false"  reads also 1/0, yes/no, on/off, without regard to case
//   string "text"            the text itself; longer than the field (elem_size - 1) refused
//   vec3   "1 2.5 -3"        three floats apart by blanks or commas
//   vec4   "1 2 3 4"         four floats, the same way
//   enum   "check"           the choice's name (without case) or its number; written as the name
// Every reader takes leading and trailing blanks and refuses anything else left over.
#pragma once

#include "tolv/types.h"

class entity_base_t;
struct evalue_def_t;

// Types of an exposed value (evalue_def_t::type).
constexpr u32 ev_int = 0;
constexpr u32 ev_uint = 1;
constexpr u32 ev_float = 2;
constexpr u32 ev_bool = 3;
constexpr u32 ev_string = 4;   // a char field of elem_size bytes, terminator included
constexpr u32 ev_vec3 = 5;     // three floats (vec3)
constexpr u32 ev_vec4 = 6;     // four floats (vec4, colours)
constexpr u32 ev_enum = 7;     // an i32 holding one of the choices' values
constexpr u32 ev_type_count = 8;

// Flag bits of an exposed value (evalue_def_t::flags).
constexpr u32 ev_array = 0x1;   // the field is an ev_array_t of elements of the type
constexpr u32 ev_hidden = 0x2;  // the editor does not offer it (a template sets it)
constexpr u32 ev_nosave = 0x4;  // the script writer leaves it out

// One choice of an enumeration; a table ends with a record whose name is null.
struct evalue_enum_t {
    const char* name;   // text form
    i32 value;          // stored value
};

// Elements of an array value: a block of the host's memory that grows as elements are added.
// The element size is the record's elem_size; the array frees its block when destroyed.
class TOLV_API ev_array_t {
public:
    void* data = nullptr;   // count elements; owned (host memory)
    u32 count = 0;          // elements in use
    u32 capacity = 0;       // elements the block holds

    ev_array_t() = default;
    ev_array_t(const ev_array_t&) = delete;
    ev_array_t& operator=(const ev_array_t&) = delete;
    ~ev_array_t();

    template <typename T> T* at(u32 index) { return index < count ? static_cast<T*>(data) + index : nullptr; }
    template <typename T> const T* at(u32 index) const
    {
        return index < count ? static_cast<const T*>(data) + index : nullptr;
    }
    // A new zeroed element at the end, or null when the host has no memory (reported).
    [[nodiscard]] void* append(u32 elem_size);
    // Drops every element and gives the block back.
    void clear();
};

// Handlers of one exposed value. index is -1 for a plain value; for an array an index below
// the count names an element, and set with -1 or the count appends one.
struct evalue_ops_t {
    // Sets the value from text; false when the text or the index is refused (nothing changes).
    bool (*set)(entity_base_t* entity, const evalue_def_t* def, i32 index, const char* text);
    // Writes the text form into buffer (cut to size - 1 and terminated when size > 0) and
    // returns its full length, or -1 when there is no such element.
    i32 (*get)(const entity_base_t* entity, const evalue_def_t* def, i32 index, char* buffer, u32 size);
};

// Where a value lives in the instance. Entity classes are polymorphic, so a member is reached
// through a function rather than an offset; ev_field<&class_t::member> makes one.
using evalue_field_fn = void* (*)(entity_base_t* entity);

// One exposed value of a class.
struct evalue_def_t {
    const char* name;                // key in scripts and in the editor
    const char* default_text;        // applied when the entity is created; null keeps the
                                     //   constructor's value; arrays always start empty
    u32 type;                        // ev_int ... ev_enum
    u32 flags;                       // ev_array, ev_hidden, ev_nosave
    u32 elem_size;                   // bytes of one element (for ev_string the field's size)
    evalue_field_fn field;           // the value's storage in an instance
    const evalue_ops_t* ops;         // handlers; null: the type's standard ones (me_ops)
    const evalue_enum_t* choices;    // ev_enum only: the choices, ended by a null name
    const evalue_def_t* next;        // next record, then the base class's chain; null ends it
};

template <typename T> struct ev_member_class_t;
template <typename C, typename F> struct ev_member_class_t<F C::*> {
    using type = C;
};
// The field function of a member: ev_field<&my_entity_t::volume>.
template <auto member> void* ev_field(entity_base_t* entity)
{
    using owner_t = typename ev_member_class_t<decltype(member)>::type;
    return &(static_cast<owner_t*>(entity)->*member);
}

// The standard handlers, one per type; a class that must notice a change wraps them.
TOLV_API bool me_set(entity_base_t* entity, const evalue_def_t* def, i32 index, const char* text);
TOLV_API i32 me_get(const entity_base_t* entity, const evalue_def_t* def, i32 index, char* buffer, u32 size);
TOLV_API extern const evalue_ops_t me_ops;

// Element codecs of the standard handlers: text of one element into its bytes and back.
// me_parse answers false for a refused text (dst unchanged); me_format returns the full length.
[[nodiscard]] TOLV_API bool me_parse(const evalue_def_t* def, const char* text, void* dst);
TOLV_API i32 me_format(const evalue_def_t* def, const void* src, char* buffer, u32 size);

// What me_hold found of a text.
enum me_hold_t : i32 {
    me_held_within = 0,   // every number lies within the limit
    me_held_clamped = 1,  // some number did not: the held text is written
    me_held_unread = -1,  // the text does not read as the value's numbers, or the type holds none
};
// The text of a float, vec3 or vec4 value (an array's element alike) with its numbers held
// within [-limit, limit]: a number that is not one (a NaN) becomes 0, one beyond the limit (an
// infinity too) the nearest bound. On me_held_clamped the held numbers' text form goes to used
// (cut to size - 1 and terminated). The reader knows no file or line: a caller that reads the
// text from a file names both when it reports the value.
TOLV_API me_hold_t me_hold(const evalue_def_t* def, const char* text, f32 limit, char* used, u32 size);

// The first record of a chain with that name (compared without regard to case), or null.
TOLV_API const evalue_def_t* evalue_find(const evalue_def_t* root, const char* name);
