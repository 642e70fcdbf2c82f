#include "module/pprofile.h"

#include <strings.h>

#include <cstring>
#include <ctime>

#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/sprofile.h"
#include "tolv/vtext.h"

namespace {

const char* const owner = "pprofile_t";
constexpr u32 path_size = 128;   // "/saves/" and a file name, with room to spare

const char* const default_name = "@@g_pp_unnamed@@";
// A new hunter's picture: the default portrait, stretched over the view that shows it.
const char* const default_icon = "<img src=/materials/ui/hunter_portrait.mat xscale=stretch yscale=stretch color=ffffffff>";

// Free-hunt defaults per area: every slot starts at density 2 with the area's usual species.
struct free_hunt_area_t {
    const char* name;   // area key of "/defs/game.def"
    i32 slots;          // species slots of the area [1, 6]
    i32 slot[6];        // species slot numbers
};
const free_hunt_area_t free_hunt_areas[] = {
    {"alberta", 6, {0, 1, 2, 4, 5, 6}},   {"arizona", 6, {0, 1, 2, 3, 4, 5}},
    {"maine", 5, {0, 5, 7, 8, 9, 0}},     {"oregon", 6, {0, 1, 2, 3, 4, 5}},
    {"tennessee", 6, {0, 1, 2, 3, 4, 5}}, {"zambia", 4, {10, 11, 12, 8, 0, 0}},
};
struct free_hunt_gear_t {
    const char* key;
    i32 index;
    const char* value;
};
const free_hunt_gear_t free_hunt_gear[] = {
    {"weapon", 0, "30-06_bolt"}, {"item", 0, "rf_binocs"}, {"item", 1, "map"}, {"item", 2, "atv"}};

const char* const medal_material[] = {"m_gold", "m_silver", "m_bronze"};   // by award 1, 2, 3
const char* const tier_images[] = {
    "<img src=/materials/ui/ingame/m_gold.mat width=20 height=20 color=ffffffff>",
    "<img src=/materials/ui/ingame/m_silver.mat width=20 height=20 color=ffffffff>",
    "<img src=/materials/ui/ingame/m_bronze.mat width=20 height=20 color=ffffffff>",
};

// A file name stays inside the profile folder: no separator, no "..", no leading '.' (hidden,
// and the folder names "." and ".."), no drive colon.
bool plain_file_name(const char* name)
{
    if (name[0] == '.') return false;
    if (std::strstr(name, "..")) return false;
    return std::strpbrk(name, "/\\:") == nullptr;
}

// The score file shares the profile folder; a profile of its name would overwrite it (case is
// ignored, as the file systems the game runs on do).
bool score_file(const char* file)
{
    return strcasecmp(file, score_file_name) == 0;
}

// A file name a profile may read and write.
bool usable_file_name(const char* file)
{
    return plain_file_name(file) && !score_file(file);
}

constexpr u32 refusal_size = 96;   // bytes of a refusal's reason

// Whether a profile name can name a profile file: the file name (name plus ".def" with with_ext)
// goes to file; when refused, file is "" and reason says why. A name is never cut to fit: two
// long names would share one file, or lose the extension the start-up choice looks for.
bool usable_name(const char* name, bool with_ext, char (&file)[profile_name_size], char (&reason)[refusal_size])
{
    file[0] = '\0';
    reason[0] = '\0';
    if (!plain_file_name(name)) {
        v_snprintf0(reason, sizeof reason, "not a plain file name");
        return false;
    }
    const size_t length = std::strlen(name) + (with_ext ? 4u : 0u);
    if (length >= profile_name_size) {
        v_snprintf0(reason, sizeof reason, "its file name would be longer than %u characters", profile_name_size - 1);
        return false;
    }
    v_snprintf0(file, sizeof file, "%s%s", name, with_ext ? ".def" : "");
    if (score_file(file)) {
        v_snprintf0(reason, sizeof reason, "%s is the score file", file);
        file[0] = '\0';
        return false;
    }
    return true;
}

}  // namespace

pprofile_t::pprofile_t()
{
    file_name[0] = '\0';
    reset();
}

bool pprofile_t::get_path(char* buffer, u32 size) const
{
    if (size > 0) buffer[0] = '\0';
    if (!file_name[0] || size == 0) return false;
    return v_snprintf0(buffer, size, "%s/%s", profile_folder, file_name) ==
           static_cast<i32>(std::strlen(profile_folder) + 1 + std::strlen(file_name));
}

bool pprofile_t::tier_open(i32 tier) const
{
    if (tier == 0) return true;
    return tier > 0 && tier_award(tier - 1) != award_none;
}

i32 pprofile_t::tier_award(i32 tier) const
{
    const def_obj_t* challenges = data.find("challenges");
    return challenges && tier >= 0 ? challenges->get_int("tier_award", award_none, tier) : award_none;
}

bool pprofile_t::medal_summary(char* buffer, u32 size) const
{
    i32 count[3] = {0, 0, 0};
    for (i32 t = 0; t < profile_max_tiers; ++t) {
        const i32 award = tier_award(t);
        if (award == award_none) break;
        if (award >= award_gold && award <= award_bronze) ++count[award - 1];
    }
    char parts[3][96];
    for (i32 i = 0; i < 3; ++i) {
        parts[i][0] = '\0';
        if (count[i] > 0)
            v_snprintf0(parts[i], sizeof parts[i], "<img src=/materials/ui/ingame/%s.mat color=FFFFFFFF>x%d",
                        medal_material[i], count[i]);
    }
    if (size == 0) return false;
    return v_snprintf0(buffer, size, "%s%s%s", parts[0], parts[1], parts[2]) ==
           static_cast<i32>(std::strlen(parts[0]) + std::strlen(parts[1]) + std::strlen(parts[2]));
}

const char* award_image(i32 award)
{
    return award >= award_gold && award <= award_bronze ? tier_images[award - 1] : "";
}

const char* pprofile_t::tier_award_image(i32 tier) const
{
    return award_image(tier_award(tier));
}

void pprofile_t::reset()
{
    file_name[0] = '\0';
    read_failed = false;
    reset_data();
}

void pprofile_t::reset_data()
{
    gear.clear();
    data.clear();
    def_obj_t* hunter = get_object("hunter");
    def_obj_t* free_hunt = get_object("free_hunt");
    if (!hunter || !free_hunt) {
        host->error("[pprofile_t] cannot set up the profile's data (out of memory)");
        return;
    }
    hunter->set_value("name", default_name);
    hunter->set_value("icon", default_icon);
    char created[64];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local) && std::strftime(created, sizeof created, "%m/%d/%Y  %I:%M %p", &local) > 0)
        hunter->set_value("created_on", created);
    else
        hunter->set_value("created_on", "");
    char key[64];
    for (const free_hunt_area_t& area : free_hunt_areas) {
        v_snprintf0(key, sizeof key, "%s_last_density", area.name);
        for (i32 i = 0; i < area.slots; ++i) free_hunt->set_value(key, "2", i);
        v_snprintf0(key, sizeof key, "%s_last_slot", area.name);
        for (i32 i = 0; i < area.slots; ++i) {
            char slot[12];
            v_snprintf0(slot, sizeof slot, "%d", area.slot[i]);
            free_hunt->set_value(key, slot, i);
        }
        v_snprintf0(key, sizeof key, "%s_last_start_position", area.name);
        free_hunt->set_value(key, "0");
        v_snprintf0(key, sizeof key, "%s_last_time", area.name);
        free_hunt->set_value(key, "3");
        v_snprintf0(key, sizeof key, "%s_last_weather", area.name);
        free_hunt->set_value(key, "0");
    }
    for (const free_hunt_gear_t& g : free_hunt_gear) free_hunt->set_value(g.key, g.value, g.index);
}

def_obj_t* pprofile_t::get_hunter()
{
    return data.find("hunter");
}

def_obj_t* pprofile_t::get_object(const char* name)
{
    return data.find(name, -1, true);
}

bool pprofile_t::set_file_name(const char* name, bool with_ext)
{
    file_name[0] = '\0';
    read_failed = false;
    if (!name || !name[0]) return true;
    char reason[refusal_size];
    if (usable_name(name, with_ext, file_name, reason)) return true;
    host->error("[pprofile_t] refusing profile name \"%s\" (%s)", name, reason);
    return false;
}

// The defaults that a failed read leaves would replace the hunter's own file, which may only be
// unreadable for a while (or readable by a later version): it is kept until another file is named.
bool pprofile_t::save() const
{
    if (read_failed && file_name[0]) {
        host->error("[pprofile_t] cannot save %s (%s)", file_name, "its file could not be read; it is kept as it is");
        return false;
    }
    return write("saved");
}

bool pprofile_t::write(const char* done) const
{
    if (!file_name[0]) return false;
    char path[path_size];
    if (!usable_file_name(file_name) || !get_path(path, sizeof path)) {
        host->error("[pprofile_t] cannot save %s (%s)", file_name, "not a plain file name");
        return false;
    }
    if (!save_file_write(owner, path, &data)) return false;
    host->message("[pprofile_t] profile %s as %s", done, path);
    return true;
}

bool pprofile_t::load()
{
    return load_status() == save_read_t::ok;
}

save_read_t pprofile_t::load_status()
{
    char path[path_size] = "";
    save_read_t result = save_read_t::missing;
    if (file_name[0] && (!usable_file_name(file_name) || !get_path(path, sizeof path)))
        host->error("[pprofile_t] cannot read %s (%s)", file_name, "not a plain file name");
    else if (file_name[0])
        result = save_file_read(owner, path, &data);
    if (result == save_read_t::ok && !get_hunter()) {
        // Another saved file of the folder (the score file) reads, but is no profile.
        host->verbose("[pprofile_t] %s is not a hunter profile", path);
        result = save_read_t::damaged;
    }
    if (result != save_read_t::ok) reset_data();
    // A missing file holds nothing to lose; a damaged or unread one does.
    read_failed = result == save_read_t::damaged || result == save_read_t::refused;
    return result;
}

bool pprofile_t::open_at_start(const char* last_name)
{
    // A name that can name no file would leave the hunter without one, and so unsaved for good.
    char file[profile_name_size];
    char reason[refusal_size] = "empty";
    // A bare name means its ".def" file, which must fit too; a name that already ends in ".def" (as
    // the variable keeps it) stands on its own.
    const size_t length = last_name ? std::strlen(last_name) : 0;
    const bool has_ext = length > 4 && std::strcmp(last_name + length - 4, ".def") == 0;
    const bool usable = length > 0 && usable_name(last_name, false, file, reason) &&
                        (has_ext || usable_name(last_name, true, file, reason));
    if (!usable) {
        host->warning("[pprofile_t] cannot use the last profile name \"%s\" (%s); using \"%s\"",
                      last_name ? last_name : "", reason, profile_default_name);
        last_name = profile_default_name;
    }
    // The name as it stands, then with ".def" added; the second form only when its file name fits.
    // A damaged file met on the way is kept aside, and the first one names the profile's file:
    // the hunter's progress goes on under the name it had.
    const bool with_ext_usable = usable_name(last_name, true, file, reason);
    char damaged[profile_name_size] = "";
    for (i32 attempt = 0; attempt < (with_ext_usable ? 2 : 1); ++attempt) {
        if (!set_file_name(last_name, attempt == 1)) return false;   // both forms were checked above
        const save_read_t read = load_status();
        if (read == save_read_t::ok) return true;
        if (read == save_read_t::refused) {
            // Nothing is known of the file: it stays as it is, and nothing is saved over it.
            host->warning("[pprofile_t] %s is not opened (out of memory); the hunter is not saved", file_name);
            file_name[0] = '\0';
            return false;
        }
        if (read != save_read_t::damaged || !file_name[0]) continue;
        char path[path_size];
        char kept[save_kept_size];
        (void)get_path(path, sizeof path);
        if (!save_file_keep(owner, path, kept)) {
            file_name[0] = '\0';   // nothing may write over the only copy
            return false;
        }
        host->warning("[pprofile_t] %s cannot be read; kept as %s, starting from the defaults", path, kept);
        if (!damaged[0]) strncpy_term(damaged, file_name, sizeof damaged);
    }
    if (damaged[0]) strncpy_term(file_name, damaged, sizeof file_name);
    // The damaged files met on the way are kept beside themselves: the defaults may replace them now.
    read_failed = false;
    return write("created");
}

bool pprofile_t::remove()
{
    bool removed = true;
    char path[path_size];
    if (file_name[0] && usable_file_name(file_name) && get_path(path, sizeof path) && host->vfs_unlink(path) != 0) {
        host->error("[pprofile_t] cannot delete %s (%s)", path, last_error_text());
        removed = false;
    }
    reset();
    return removed;
}

bool pprofile_t::store_bindings()
{
    def_pool_t* bindings = get_object("bindings");   // null only without memory, reported
    return bindings && host->inp_store_bindings(bindings);
}

void pprofile_t::restore_bindings(const def_pool_t* defaults)
{
    const def_pool_t* bindings = data.find("bindings");
    host->_inp_restore_bindings(defaults, bindings, 0);
}
