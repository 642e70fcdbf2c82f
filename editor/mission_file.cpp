#include "editor/mission_file.h"

#include <cstring>

#include "module/base/host_table.h"
#include "tolv/cipher.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/vfs.h"
#include "tolv/vtext.h"

namespace {

// The file's sections in the order the editor writes them, each with the word of its records.
struct mission_section_row_t {
    const char* name;   // the top-level object
    const char* word;   // the name its records are made with; null for a section of keys
};
constexpr mission_section_row_t section_rows[mission_section_count] = {
    {"general", nullptr},
    {"goals", nullptr},
    {"gear", nullptr},
    {"animals", "animal"},
    {"script_points", "script_point"},
    {"start_positions", "start_position"},
    {"containers", "container"},
    {"trails", "trail"},
    {"checkpoints", "checkpoint"},
    {"ambient_animals", "ambient_animal"},
};

// Section number of each kind's records; -1 where the kind has none.
constexpr i32 kind_sections[mission_kind_count] = {3, 4, 5, -1, 6, 7, 8, 9};

constexpr f32 script_point_radius = 1000.0f;      // world units
constexpr f32 checkpoint_diameter = 500.0f;       // world units
constexpr f32 facing[3] = {0.0f, 0.0f, -1.0f};    // "orientation" of a new record and the new wind
constexpr size_t new_path_size = mission_path_size + 4;   // the path and ".new"

bool name_character(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool faces_a_way(i32 kind)
{
    return kind == mission_kind_animal || kind == mission_kind_script_point || kind == mission_kind_start_position ||
           kind == mission_kind_container;
}

// The record's keys of creation, in the order the file lists them.
bool set_creation_keys(def_obj_t* record, i32 kind, const f32* position)
{
    if (kind == mission_kind_animal && !record->inherit_from(mission_animal_base)) return false;
    if (kind == mission_kind_script_point && !record->set_real("radius", script_point_radius)) return false;
    if (kind == mission_kind_checkpoint && !record->set_real("diameter", checkpoint_diameter)) return false;
    if (!record->set_point("position", position)) return false;
    return !faces_a_way(kind) || record->set_point("orientation", facing);
}

// The new mission's pool: external definitions, "general" with its first three keys and the name
// its maker typed (the missions screen lists it by that name), the other sections empty.
bool build_new_pool(def_pool_t* pool, const char* area, const char* name)
{
    if (!pool->add_extdefs(mission_extdefs)) return false;
    def_obj_t* general = def_pool_t::new_object("general");
    if (!general) return false;
    if (!general->set_value("area", area) || !general->set_int("time", mission_start_time) ||
        !general->set_point("wind_dir", facing) || !general->set_value("name", name) || !pool->add_object(general)) {
        delete general;
        return false;
    }
    return mission_add_sections(pool);
}

// Writes the pool to a new file at path; false, with the file removed and the cause in *reason,
// when it cannot be made or written whole.
bool write_plain(const char* path, const def_pool_t* pool, bool* not_opened, const char** reason)
{
    *not_opened = false;
    const i32 file = host->_vfs_open(path, mission_write_flags, mission_write_mode);
    if (file < 0) {
        *not_opened = true;
        *reason = last_error_text();
        return false;
    }
    bool ok = pool->write_to(file);
    if (!ok) *reason = last_error_number() ? last_error_text() : "write failed";
    if (host->vfs_close(file) != 0 && ok) {
        *reason = last_error_text();
        ok = false;
    }
    if (!ok) {
        const i32 cause = last_error_number();   // the unlink must not change the reported cause
        (void)host->vfs_unlink(path);
        if (host->v_errno_addr) *host->v_errno_addr() = cause;
    }
    return ok;
}

}  // namespace

const char* mission_section_name(i32 number)
{
    return number >= 0 && number < mission_section_count ? section_rows[number].name : nullptr;
}

const char* mission_record_word(i32 number)
{
    return number >= 0 && number < mission_section_count ? section_rows[number].word : nullptr;
}

i32 mission_section_of_kind(i32 kind)
{
    return kind >= 0 && kind < mission_kind_count ? kind_sections[kind] : -1;
}

bool mission_path(const char* name, char* out, size_t size)
{
    if (out && size) out[0] = '\0';
    const char* shown = name ? name : "";
    bool plain = *shown != '\0';
    for (const char* p = shown; *p; ++p) plain = plain && name_character(*p);
    if (!plain) {
        host->error("Mission name '%s' refused. [only letters, digits and '_']", shown);
        return false;
    }
    // "%s/%s.def": the folder, a slash, the name and the extension.
    const size_t length = std::strlen(mission_folder) + 1 + std::strlen(shown) + 4;
    if (length >= mission_path_size || !out || length >= size) {
        host->error("Mission name '%s' refused. [its path would be longer than %d characters]", shown,
                    static_cast<i32>(mission_path_size) - 1);
        return false;
    }
    (void)v_snprintf0(out, static_cast<u32>(size), "%s/%s.def", mission_folder, shown);
    return true;
}

void mission_replace_question(const char* question, const char* path, char* out, size_t size)
{
    if (!out || size == 0) return;
    size_t n = 0;
    bool placed = false;
    for (const char* p = question ? question : ""; *p && n + 1 < size; ++p) {
        if (!placed && p[0] == '%' && p[1] == 's') {
            for (const char* q = path ? path : ""; *q && n + 1 < size; ++q) out[n++] = *q;
            placed = true;
            ++p;
            continue;
        }
        out[n++] = *p;
    }
    out[n] = '\0';
}

bool mission_add_sections(def_pool_t* pool)
{
    for (i32 i = 0; i < mission_added_sections; ++i) {
        if (pool->find(section_rows[i].name)) continue;
        def_obj_t* section = def_pool_t::new_object(section_rows[i].name);
        if (!section) return false;
        if (!pool->add_object(section)) {
            delete section;
            return false;
        }
    }
    return true;
}

i32 mission_free_index(const def_obj_t* section, const char* word)
{
    i32 index = 0;
    while (section->find(word, index)) ++index;
    return index;
}

def_obj_t* mission_new_record(def_pool_t* pool, i32 kind, const f32* position)
{
    const i32 number = mission_section_of_kind(kind);
    if (number < 0) {
        host->error("[mission_file] no record is made for object kind %d", kind);
        return nullptr;
    }
    def_obj_t* section = pool->find(section_rows[number].name, -1, true);
    if (!section) return nullptr;
    if (kind == mission_kind_start_position) {
        while (section->count() > 0) (void)section->remove_object(section->get(section->count() - 1));
    }
    const char* word = section_rows[number].word;
    def_obj_t* record = def_pool_t::new_object(word, mission_free_index(section, word));
    if (!record) return nullptr;
    if (!set_creation_keys(record, kind, position) || !section->add_object(record)) {
        delete record;
        return nullptr;
    }
    return record;
}

bool mission_write_new(const char* path, const char* area, const char* name)
{
    def_pool_t pool;
    if (!build_new_pool(&pool, area ? area : "", name ? name : "")) {
        host->error("Error opening file '%s'. [%s]", path, "the new mission cannot be made");
        return false;
    }
    bool not_opened = false;
    const char* reason = nullptr;
    if (write_plain(path, &pool, &not_opened, &reason)) return true;
    if (not_opened) host->error("Error opening file '%s'. [%s]", path, reason);
    else host->error("Cannot write file '%s'. [%s]", path, reason);
    return false;
}

bool mission_save(const char* path, const def_pool_t* pool)
{
    char fresh[new_path_size];
    if (std::strlen(path) + 4 >= sizeof fresh) {
        host->error("Cannot open file '%s' for writing. [%s]", path, "path too long");
        return false;
    }
    (void)v_snprintf0(fresh, sizeof fresh, "%s.new", path);
    bool not_opened = false;
    const char* reason = nullptr;
    if (!write_plain(fresh, pool, &not_opened, &reason)) {
        if (not_opened) host->error("Cannot open file '%s' for writing. [%s]", path, reason);
        else host->error("Cannot write file '%s'. [%s]", path, reason);
        return false;
    }
    // Enciphered under the default key, which the resource cache's loader deciphers with.
    cipher_key_t* key = cipher_key_gen(cipher_default_key_number);
    const bool keyed = key != nullptr;
    const bool sealed = keyed && cipher_file(fresh, key);
    cipher_key_free(key);
    if (!sealed) {
        (void)host->vfs_unlink(fresh);
        host->error("Cannot encipher file '%s'. [%s]", path, keyed ? "cipher failed" : "out of memory");
        return false;
    }
    if (host->vfs_rename(fresh, path) != 0) {
        const i32 cause = last_error_number();   // the unlink must not change the reported cause
        (void)host->vfs_unlink(fresh);
        if (host->v_errno_addr) *host->v_errno_addr() = cause;
        reason = last_error_text();
        host->error("Cannot replace file '%s'. [%s]", path, reason);
        return false;
    }
    return true;
}
