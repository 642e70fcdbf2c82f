// Records the game hands to the host's console: variables and commands.
#pragma once

#include "tolv/types.h"

struct cvar_t;

// Asked before a new value is taken; answering false refuses it.
using cvar_changed_fn = bool (*)(cvar_t* variable, const char* new_value);

constexpr i32 cvar_integer = 0;
constexpr i32 cvar_real = 1;
constexpr i32 cvar_text = 2;
constexpr i32 cvar_archive = 1;    // flag: stored in the configuration file by process_store_cfg

// A console variable as the game declares it. The first five fields are the game's; the host's
// state follows and is zero in the game's records until registration.
struct cvar_t {
    char name[32];                 // console name, for example "r_mode"
    char default_value[64];        // default text
    i32 type;                      // cvar_integer, cvar_real or cvar_text
    cvar_changed_fn changed;       // may refuse a new value; null accepts every value
    i32 flags;                     // cvar_archive and others
    // Host state.
    cvar_t* link;                  // the record the console really holds for this name, or null
    char* value;                   // the set value, owned by the host; meaningful when is_set
    i32 is_set;                    // non-zero once a value was set
    cvar_t* next;                  // the host's list of registered records
    u8 host_reserved[64];          // room for the host, zero in the game's records

    // Value text at the end of the link chain: the set value, else the default; null for no
    // record (a variable the host does not know, as cvar_get answers it).
    static const char* get_value(const cvar_t* record)
    {
        if (!record) return nullptr;
        while (record->link && record->link != record) record = record->link;
        return record->is_set && record->value ? record->value : record->default_value;
    }
    // Sets the variable the console holds for this record, as the console's "set" does: its
    // change callback is asked first. False when the callback refuses the value, the record is
    // not registered, or the value holds a line break (it would end the console command); the
    // value then stays as it was.
    TOLV_API static bool set(cvar_t* record, const char* value);
    // The set value pointer at the end of the chain, without looking at the set flag.
    static const char* get_raw_value(const cvar_t* record)
    {
        while (record->link && record->link != record) record = record->link;
        return record->value;
    }
};

// A console command: the handler reads its arguments with cmd_argc and cmd_argv.
struct cmd_t {
    const char* name;              // console name
    void (*handler)();             // runs synchronously inside cmd_execute
    void* host_words[2];           // the host's, zero in the game's records
};
