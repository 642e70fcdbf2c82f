/*
 * Validates tournament paths, derives score paths from them, and reads a tournament's identity and
 * species slots. Deriving a score path runs the path check first, because it relies on the suffix
 * being there to cut off. The two readers do not check the path themselves; one maps the file by
 * path, the other works on pools the caller supplies.
 */
#include "ui/menus/modes/tournament_file.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "module/base/cache_item.h"
#include "module/base/file_number.h"
#include "module/base/shared_helpers.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr const char* tournament_suffix = ".def";
constexpr const char* score_suffix = ".pts";

}  // namespace

bool tournament_path_ok(const char* path)
{
    const size_t length = path ? std::strlen(path) : 0;
    const size_t folder = std::strlen(tournaments_folder), suffix = std::strlen(tournament_suffix);
    if (length < tournament_path_min || length > tournament_path_max) return false;
    if (std::strncmp(path, tournaments_folder, folder) != 0 || path[folder] != '/') return false;
    // The length test comes first so that the subtraction stays inside the string, and it demands
    // a name before the suffix: "/tournaments/.def" has 12 + 1 + 4 = 17 characters and is refused.
    if (length <= folder + 1 + suffix || strcasecmp(path + length - suffix, tournament_suffix) != 0) return false;
    return std::strchr(path + folder + 1, '/') == nullptr && std::strchr(path, '\\') == nullptr &&
           std::strstr(path, "..") == nullptr;
}

bool tournament_score_path(const char* path, char* out, u32 size)
{
    if (out && size) out[0] = '\0';
    if (!out || !tournament_path_ok(path)) return false;
    // "/tournaments/a.def" has 18 characters, so 14 are kept and the result is
    // "/tournaments/a.pts".
    const i32 stem = static_cast<i32>(std::strlen(path) - std::strlen(tournament_suffix));
    const i32 written = std::snprintf(out, size, "%.*s%s", stem, path, score_suffix);
    // A cut path could name a different file, so out is emptied instead.
    if (written < 0 || static_cast<u32>(written) >= size) {
        out[0] = '\0';
        return false;
    }
    return true;
}

tournament_general_t tournament_read_general(const char* path)
{
    tournament_general_t t;
    res_lock_t file(path, tournament_def_flags);
    const auto* pool = file.get<def_pool_t>();
    const def_obj_t* general = pool ? pool->find("general") : nullptr;
    if (!general) return t;
    t.id = general->get_int("tournament_id", -1);
    strncpy_term(t.name, general->get_dvalue("name", ""), sizeof t.name);
    return t;
}

u32 tournament_read_slots(const def_pool_t* file, const def_pool_t* game_defs,
                          tournament_slot_t out[tournament_slot_count], entity_t* reporter, const char* path)
{
    const def_obj_t* entries = file ? file->find("tournament") : nullptr;
    u32 filled = 0;
    // Skipped entries use up no slot: out is filled without gaps, and elements from the returned
    // count on stay as the caller left them.
    for (i32 i = 0; entries && game_defs && i < entries->count() && filled < tournament_slot_count; ++i) {
        const def_obj_t* entry = entries->get(i);
        char field[tournament_species_size + 32];
        std::snprintf(field, sizeof field, "tournament.%s.density", entry->get_name());
        i32 density = 0;
        (void)file_checked_int(reporter, entry, "density", -1, 0, tournament_max_density, 0, path, field, &density);
        if (density == 0) continue;
        char key[tournament_species_size + 16];
        const i32 written = std::snprintf(key, sizeof key, "species.%s", entry->get_dvalue("type", ""));
        // A truncated key could match another species, so the entry is dropped.
        if (written < 0 || static_cast<u32>(written) >= sizeof key) continue;
        const def_obj_t* species = game_defs->find(key);
        if (!species) continue;
        strncpy_term(out[filled].species, species->get_name(), sizeof out[filled].species);
        out[filled].density = density;
        ++filled;
    }
    return filled;
}
