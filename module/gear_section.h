// The rules of a "gear" section: which equipment records a hunt offers, which it hands the hunter
// without asking, the scope mounted on such a weapon, and whether scopes and a second weapon slot
// are open; shared by the gear readers, the equipment screens and the editor's gear dialog.
#pragma once

#include "tolv/types.h"

class def_obj_t;
class def_pool_t;

constexpr char gear_mark_available = '+';     // first character: offered
constexpr char gear_mark_preselected = '*';   // first character: category decided per record / record taken
constexpr u32 gear_key_size = 64;             // bytes of an item key with its terminator (63 characters)
constexpr const char* gear_section_name = "gear";   // the section's object name, in a file and in "__dpool"

// A read-only view of one gear section. Only the first character of a value is its mark; a
// missing key reads as the empty string. Without a section (null) every record is available and
// the scope and second-slot choices are open, but nothing is preselected.
class gear_section_t {
public:
    const def_obj_t* section;   // the "gear" object read; null for none; borrowed

    explicit gear_section_t(const def_obj_t* gear);
    // The section copied into the pool of "__dpool" (its "gear" object), or none.
    static gear_section_t of_dpool(const def_pool_t* dpool);

    bool present() const { return section != nullptr; }
    // The mark (first character) of a key's value; 0 when the key is missing or empty, or there
    // is no section.
    char mark(const char* key) const;
    // The item key "<category>(<record>)" into buffer, cut to size - 1 characters (a cut key
    // matches nothing written in full). False when it was cut or the buffer is empty.
    static bool item_key(char* buffer, u32 size, const char* category, const char* record);
    // The record (an equipment object, its name the identity) may be taken: its category is
    // marked '+', or marked '*' and its item key marked '+' or '*'.
    bool available(const def_obj_t* record) const;
    // The record is taken without asking: category and item key both marked '*'.
    bool preselected(const def_obj_t* record) const;
    // The scope of a preselected weapon: the item key's value after its '*' (may be empty);
    // "" when the record is not preselected. The pointer stays valid while the section lives.
    const char* preselected_scope(const def_obj_t* record) const;
    // The player may choose the scope of a scoped weapon ("scopes" marked '+').
    bool scopes_open() const;
    // A second weapon slot is offered ("secondary_slot" true).
    bool secondary_slot() const;

    // Clones a file's "gear" object into the object "gear" of dpool, made there when missing.
    // False, with the pool's "gear" left as it was, when the host has no memory (reported).
    static bool copy_to_dpool(const def_obj_t* file_gear, def_pool_t* dpool);

private:
    // The value of a record's item key, "" when missing or cut.
    const char* item_value(const def_obj_t* record) const;
};
