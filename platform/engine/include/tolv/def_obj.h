// One definition object: a named pool of child objects plus typed keys in file order, optionally
// based on other objects (its classes) from which it inherits the keys it lacks.
#pragma once

#include "tolv/def_pool.h"
#include "tolv/engine_alloc.h"
#include "tolv/types.h"

// Types of def_key_t::type: how the value is written, and what the reader found.
constexpr u8 def_string = 0;   // "text"
constexpr u8 def_int = 1;      // 12
constexpr u8 def_real = 2;     // 1.5
constexpr u8 def_bool = 3;     // true
constexpr u8 def_point = 4;    // (1, 2, 3)
constexpr u8 def_rect = 5;     // [0, 0, 64, 32]
constexpr u8 def_binary = 6;   // <00ff10>

// A key of an object. An indexed key is a key whose name is the base name followed by the index in
// at least two decimal digits ("challenge" index 2 is the key "challenge02").
struct def_visit_t;        // the objects one look-up has searched already (def_obj.cpp)
class def_name_index_t;    // names of a list by position (def_names.h)

struct def_key_t {
    tolv_string name;     // full key name as written
    u8 type = def_string; // def_string .. def_binary
    tolv_string value;    // text form ("1 2 3" for a point); the raw bytes of a binary key
};

class TOLV_API def_obj_t : public def_pool_t {
public:
    tolv_string name;                  // object name, indexed objects with their index suffix
    tolv_vector<tolv_string> classes;  // base objects by name, nearest first
    tolv_vector<def_key_t> keys;       // own keys in file order

    // An object of that name. When the host has no memory for the name, the refusal is reported
    // and the object stays unnamed; def_pool_t::new_object gives null instead.
    explicit def_obj_t(const char* object_name = "", i32 index = -1) noexcept;

    const char* get_name() const { return name.c_str(); }

    // Key look-ups: the own key, else the nearest base's. index -1 is the plain key, 0 and up an
    // entry of an indexed key.
    const def_key_t* find_key(const char* key, i32 index = -1) const;
    // The value as text, or null when the key is missing or binary.
    const char* get_value(const char* key, i32 index = -1) const;
    // The value as text, or fallback when the key is missing.
    const char* get_dvalue(const char* key, const char* fallback, i32 index = -1) const;
    // Numbers read from the leading number of the text; fallback when missing or not a number.
    i32 get_int(const char* key, i32 fallback = 0, i32 index = -1) const;
    f32 get_real(const char* key, f32 fallback = 0.0f, i32 index = -1) const;
    // "true", "yes" or a non-zero number is true; "false", "no" or zero false; else fallback.
    bool get_bool(const char* key, bool fallback = false, i32 index = -1) const;
    // Three (point) or four (rect) numbers into out; false, and out untouched, when the key is
    // missing or holds fewer numbers.
    bool get_point(const char* key, f32* out3, i32 index = -1) const;
    bool get_rect(const char* key, f32* out4, i32 index = -1) const;
    // The bytes of a binary key and their number, or null (size 0) when missing or not binary.
    const u8* get_binary(const char* key, u32* size, i32 index = -1) const;

    // Setters replace the own key of that name (keeping its place) or append a new one. Each
    // returns false, and leaves the object as it was, when the host has no memory (reported).
    bool set_value(const char* key, const char* text, i32 index = -1);
    bool set_int(const char* key, i32 value, i32 index = -1);
    bool set_real(const char* key, f32 value, i32 index = -1);
    bool set_bool(const char* key, bool value, i32 index = -1);
    bool set_point(const char* key, const f32* value3, i32 index = -1);
    bool set_rect(const char* key, const f32* value4, i32 index = -1);
    bool set_binary(const char* key, const void* data, u32 size, i32 index = -1);
    // Removes an own key; false when it has none of that name.
    bool remove(const char* key, i32 index = -1);

    // Classes: true when the object is based on the named object, directly or through its bases.
    bool based_on(const char* class_name) const;
    // Makes the named object this object's only direct base; false, and no base, when the host
    // has no memory for the name (reported).
    bool inherit_from(const char* base_name);

    // Replaces keys, children and classes with a deep copy of source's; the name stays. With
    // resolve, inherited keys become own keys and the classes list holds the whole base chain.
    // False, and the object as it was, when the host has no memory (reported).
    bool clone(const def_obj_t* source, bool resolve = true);

    // Keys and children removed; the name and the classes stay.
    void clear() override;

private:
    bool set_typed(const char* key, i32 index, u8 type, const char* value, size_t length);
    void copy_from(const def_obj_t* source, bool resolve);   // clone's work; throws std::bad_alloc
    // The walks below search each object's bases once per look-up, so bases that branch and
    // loop cost one visit per object, not one per path.
    const def_key_t* find_key_depth(const char* key, i32 index, i32 depth, def_visit_t* visit) const;
    bool based_on_depth(const char* class_name, i32 depth, def_visit_t* visit) const;
    void collect_chain(tolv_vector<tolv_string>* out, i32 depth, def_visit_t* visit) const;
    void collect_keys(tolv_vector<const def_key_t*>* out, def_name_index_t* seen, i32 depth, def_visit_t* visit) const;
};
