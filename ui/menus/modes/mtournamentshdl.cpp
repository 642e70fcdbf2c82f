/*
 * Lists the tournament files with their scores, and fills the summary, the deadline and the animal
 * slots for the selected one. A start then takes one of two ways: a file with a "trails" section
 * is started by its path like a mission, while for others build_generated first makes a mission in
 * the shared pool, with a drawn start position and spawned animals. The slot densities and species
 * come from show_slots, so a tournament must have been selected before it is started. Summary and
 * gear are drawn by the static helpers of mmissionshdl_t on this window. The temporary file for
 * the score text is removed on each hide.
 */
#include "ui/menus/modes/mtournamentshdl.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <strings.h>

#include "ai/ai.h"
#include "module/base/cache_item.h"
#include "module/base/checked_format.h"
#include "module/base/host_table.h"
#include "module/base/mission_area.h"
#include "module/base/mission_values.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "tolv/bmem_manager.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/randomizer.h"
#include "tolv/vdatalist.h"
#include "tolv/vfs.h"
#include "ui/menus/gear/gear_readers.h"
#include "ui/menus/menu_window.h"
#include "ui/menus/modes/mfreehunthdl.h"
#include "ui/menus/modes/mmissionshdl.h"
#include "ui/menus/modes/tournament_score.h"

namespace {

constexpr i32 folder_mode = 0666;
constexpr i32 folder_block = 16383;                  // bytes of one read of the folder stream
constexpr u32 records_per_block = 16;
constexpr u32 starts_per_block = 8;
constexpr u32 markup_size = 16384;                   // a list item's mark-up, terminator included
constexpr u32 text_size = 512;                       // a formatted question or command, terminator included
constexpr u32 deadline_size = 256;
constexpr u32 key_size = 256;
constexpr u32 score_file_max = 64 * 1024;            // bytes of a score file handed to the editor
constexpr const char* unnamed_tournament = "@@g_mu_unnamed@@";
constexpr const char* temp_prefix = "tour";
constexpr f64 seed_range = 2147483648.0;             // a drawn seed is sys_rand x 2^31

// Density labels by density 0 (none) to 3 (high).
constexpr const char* density_texts[tournament_max_density + 1] = {"@@g_fh_pnone@@", "@@g_fh_plow@@", "@@g_fh_pmid@@",
                                                                   "@@g_fh_phigh@@"};

// One listed tournament while the list is built.
struct tournament_list_rec_t {
    char name[tournament_name_size];   // general/name, "" for an unnamed tournament
    char path[tournament_path_size];   // "/tournaments/<file>"
};

// Judges the name alone. Folders and unreadable files that carry the ending are sorted out by
// list_tournaments.
bool tournament_file_name(const char* name)
{
    const size_t length = std::strlen(name);
    return length > 4 && strncasecmp(name + length - 4, ".def", 4) == 0;
}

// Inserts the record in name order, case-blind; equal names keep the folder's order.
void insert_sorted(vdatalist_t* list, const tournament_list_rec_t* record)
{
    // Null means that no listed name is greater and the record belongs at the end.
    const void* before = nullptr;
    // Stops at the first greater name: with "Alps" and "Moor" listed, "lake" stops at "Moor" and
    // goes in front of it.
    for (const void* at = list->first(); at; at = list->next(at))
        if (strcasecmp(static_cast<const tournament_list_rec_t*>(at)->name, record->name) > 0) {
            before = at;
            break;
        }
    auto* made = static_cast<tournament_list_rec_t*>(list->insert_before(before));
    if (made) *made = *record;
}

// pml is the visible row, while text holds the file path that handle later gives to
// select_tournament.
void append_row(ui_list_t* list, const char* pml, const char* text)
{
    ui_list_item_t item;
    item.pml = pml;
    item.text = text;
    item.mask = ui_item_pml | ui_item_text;
    (void)list->insert_item(&item, list->item_count());
}

// The generator's density of a slot: mid asks for its low counts, high for its mid ones, low for
// the fewest.
i32 generator_group(i32 slot_density)
{
    // Densities 1, 2 and 3 become groups 0, 1 and 2. Density 0 would give the same group as low,
    // so build_generated has to leave out empty slots before it asks.
    return slot_density == 2 ? 1 : slot_density == 3 ? 2 : 0;
}

}  // namespace

mtournamentshdl_t::mtournamentshdl_t() = default;

// This and get_score pass straight on to the tournament_score functions, so the list here and
// callers elsewhere work with the same stored score.
bool mtournamentshdl_t::save_score(const char* tournament_path, i32 score, const def_obj_t* trophies)
{
    return tournament_write_score(tournament_path, score, trophies);
}

i32 mtournamentshdl_t::get_score(const char* tournament_path)
{
    return tournament_read_score(tournament_path);
}

// ---- Listing ----------------------------------------------------------------------------------

i32 mtournamentshdl_t::list_tournaments()
{
    // May be null in a layout without the list; the files are then still read and counted.
    ui_list_t* list = list_of(tournaments_list_view);
    // Must be declared before the list, which is destroyed first and draws its records from this
    // pool.
    bmem_manager_t pool;
    vdatalist_t records;
    if (!records.init_mm(sizeof(tournament_list_rec_t), records_per_block, &pool)) return 0;
    const i32 folder = host->_vfs_open(tournaments_folder, vfs_rdonly, folder_mode);
    if (folder >= 0) {
        // One byte more than a read can fill, so the terminator below fits behind a full block.
        char block[folder_block + 1];
        for (;;) {
            const i32 length = host->vfs_read(folder, block, folder_block);
            if (length <= 0) break;
            block[length] = '\0';   // a block ends in an empty name; this holds a damaged one to the buffer
            // The step stands in the loop header, so the continue statements below still move on
            // to the next name. For "cup.def", "readme.txt" and the closing empty name, at runs
            // through 0, 8 and 19.
            for (i32 at = 0; at < length && block[at]; at += static_cast<i32>(std::strlen(block + at)) + 1) {
                const char* name = block + at;
                if (!tournament_file_name(name)) continue;
                // Zeroed anew on each pass, so nothing of the file before shows through.
                tournament_list_rec_t record{};
                // A path that does not fit would name another file: it is left out.
                if (std::snprintf(record.path, sizeof record.path, "%s/%s", tournaments_folder, name) >=
                    static_cast<i32>(sizeof record.path))
                    continue;
                vfs_stat_t stat{};
                // Leaves out names that cannot be looked up and folders named like a tournament.
                if (host->vfs_stat(record.path, &stat) != 0 || (stat.mode & 0xF000) == vfs_mode_dir) continue;
                res_lock_t file(record.path, tournament_def_flags);
                const def_pool_t* pool_of_file = file.get<def_pool_t>();
                // A file that yields no definitions is passed over silently; one that does but
                // lacks the general section is reported.
                if (!pool_of_file) continue;
                const def_obj_t* general = pool_of_file->find("general");
                if (!general) {
                    error("Invalid tournament file %s", record.path);
                    continue;
                }
                // A long name is cut to the field. That affects display and sorting alone, as the
                // path identifies the file.
                strncpy_term(record.name, general->get_dvalue("name", ""), sizeof record.name);
                insert_sorted(&records, &record);
            }
        }
        (void)host->vfs_close(folder);
    }
    if (list) list->clear();
    // One buffer serves all rows in turn. Without it no row is added, but the count returned still
    // tells how many files were found.
    char* markup = list ? static_cast<char*>(host->mem_sys_alloc(markup_size)) : nullptr;
    if (list && !markup) error("cannot list the tournaments: no memory");
    for (const void* at = records.first(); at && markup; at = records.next(at)) {
        const auto* record = static_cast<const tournament_list_rec_t*>(at);
        // A row has two columns, so "Elk Cup" with a score of 120 becomes "Elk Cup|120". The score
        // is read anew for each row, which keeps the list current after a hunt.
        std::snprintf(markup, markup_size, "%s|%d", record->name[0] ? record->name : unnamed_tournament,
                      get_score(record->path));
        append_row(list, markup, record->path);
    }
    host->mem_sys_free(markup);
    // on_wshow goes by this number to decide whether the screen has anything to show.
    return static_cast<i32>(records.get_count());
}

// ---- The screen -------------------------------------------------------------------------------

ui_view_t* mtournamentshdl_t::view_of(u32 id) const
{
    return window && window->root ? window->root->find_component(id, false) : nullptr;
}

// Null for a missing view and for one that is no list.
ui_list_t* mtournamentshdl_t::list_of(u32 id) const
{
    return dynamic_cast<ui_list_t*>(view_of(id));
}

// Passes over a view the layout does not have.
void mtournamentshdl_t::set_text(u32 id, const char* text) const
{
    if (ui_view_t* view = view_of(id)) (void)view->set_value("value", text);
}

void mtournamentshdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    (void)set_accept_id(tournaments_start_view);
    (void)set_close_id(tournaments_back_view);
    returning = false;
    // Held for the screen's life, so that each selection finds the definitions resident.
    if (!game_defs) game_defs = host->mm_map(game_defs_path, tournament_def_flags);
    // Comes before the new file is made: overwriting temp_file while it still names one would
    // leave that file behind.
    remove_temp_file();
    // An empty path is the mark for "no file", which remove_temp_file and show_scores both test,
    // so a failed creation must leave exactly that.
    if (!host->sys_temp_create(temp_prefix, temp_file, sizeof temp_file)) temp_file[0] = '\0';
}

// After a hide the temporary file is already gone and its path empty, so the removal here acts
// only when a file was made since.
void mtournamentshdl_t::on_wdestroy()
{
    remove_temp_file();
    basehdl_t::on_wdestroy();
    item_ref_reset(&game_defs);
}

// The hide for an equipment screen counts as well, so the file does not last from one visit to the
// next.
void mtournamentshdl_t::on_whide()
{
    basehdl_t::on_whide();
    remove_temp_file();
}

// Clearing the path makes repeated calls harmless, which matters because create, hide and destroy
// all call this.
void mtournamentshdl_t::remove_temp_file()
{
    if (temp_file[0]) (void)host->sys_temp_remove(temp_file);
    temp_file[0] = '\0';
}

void mtournamentshdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    // A question from an earlier visit is dropped, so its answer cannot fall on a file chosen now.
    pending_delete = false;
    // Back from an equipment screen the list, deadline and slots still hold, and so do the stored
    // densities and species. Only gear and summary are drawn again; select_tournament would take
    // the file's gear over the player's new choice.
    if (returning) {
        returning = false;
        mmissionshdl_t::show_gear_summary(window_item);
        if (selected_path[0]) {
            res_lock_t file(selected_path, tournament_def_flags);
            res_lock_t defs(game_defs);
            if (file.get<def_pool_t>() && defs.get<def_pool_t>())
                mmissionshdl_t::show_summary(window_item, defs.get<def_pool_t>(), file.get<def_pool_t>());
        }
        return;
    }
    mmissionshdl_t::clear_summary(window_item);
    selected_path[0] = '\0';
    const i32 count = list_tournaments();
    // The former state is put back at the end instead of a plain false, so a mute set by someone
    // else survives.
    const bool was_muted = mute;
    mute = true;
    if (count > 0) {
        // Selecting notifies handle, which runs select_tournament, so summary, deadline and slots
        // are filled before this returns.
        select_quietly(0);
    } else {
        // With no tournaments the screen leaves again at once, by way of its back button where the
        // layout has one, and only then opens the message.
        if (auto* back = dynamic_cast<ui_button_t*>(view_of(tournaments_back_view))) back->press();
        else go_back();
        game_messagebox("@@mm_tournaments@@", "@@g_tn_notournaments@@", 2, 1, 0);
    }
    mute = was_muted;
}

void mtournamentshdl_t::select_quietly(i32 index)
{
    (void)select_muted(list_of(tournaments_list_view), index);
}

const char* mtournamentshdl_t::get_hint_text(ui_view_t* view, ui_act_param_t* param)
{
    // Rows of the bonus and species lists answer for themselves; an empty text or another view
    // leaves the hint to the base class.
    const char* hint = mmissionshdl_t::summary_hint(view, param);
    return hint && hint[0] ? hint : basehdl_t::get_hint_text(view, param);
}

// ---- Selection --------------------------------------------------------------------------------

void mtournamentshdl_t::select_tournament(const char* path)
{
    // Stored first, because the path check, the error texts and has_scores further down all read
    // the member.
    strncpy_term(selected_path, path ? path : "", sizeof selected_path);
    res_lock_t mapped(selected_path, tournament_def_flags);
    res_lock_t defs_lock(game_defs);
    // A path that tournament_path_ok refuses counts as no file, even if something was mapped for
    // it, and ends in the same message as an unreadable one.
    const def_pool_t* file = tournament_path_ok(selected_path) ? mapped.get<def_pool_t>() : nullptr;
    const def_pool_t* defs = defs_lock.get<def_pool_t>();
    if (!file) {
        error("Mission file %s corrupted", selected_path);
        return;
    }
    // Tested ahead of the gear being taken, so a failure leaves the profile's gear and the views
    // as they were.
    if (!file->find(gear_section_name)) {
        error("Missing gear section in %s", selected_path);
        return;
    }
    (void)take_file_gear(file);
    // Shows the gear that take_file_gear has just taken, so the two must stay in this order.
    mmissionshdl_t::show_gear_summary(window_item);
    mmissionshdl_t::show_summary(window_item, defs, file);
    // The section may be missing here; show_deadline reads a null as no deadline.
    show_deadline(file->find("general"));
    show_slots(file, defs);
}

// The last week counts down to the minute; a deadline further off is told by its day (UTC), which
// a player reads at a glance where "3303 days, 8 hours and 24 minutes" says nothing.
void mtournamentshdl_t::show_deadline(const def_obj_t* general)
{
    // Both times are whole seconds since the epoch and held in 64 bits, so they can be subtracted
    // directly.
    const i64 now = static_cast<i64>(std::time(nullptr));
    // A missing section or key gives 0, which lies in the past and shows as expired.
    const i64 deadline = general ? general->get_int("deadline", 0) : 0;
    ui_view_t* scores = view_of(tournaments_scores_view);
    // A deadline equal to the present second has already expired.
    if (deadline > now) {
        const i64 r = deadline - now;
        char text[deadline_size];
        const std::time_t end = static_cast<std::time_t>(deadline);
        std::tm day{};
        // If the day cannot be worked out, the countdown serves for a far deadline too. tm_year
        // counts from 1900 and tm_mon from 0, hence the additions. In the countdown 93784 seconds
        // give 1 day, 2 hours and 3 minutes; the 4 seconds left over are dropped.
        if (r >= tournament_countdown_span && gmtime_r(&end, &day))
            (void)checked_format(text, sizeof text, "@@g_tn_deadline_day@@", {day.tm_year + 1900, day.tm_mon + 1, day.tm_mday});
        else
            (void)checked_format(text, sizeof text, "@@g_tn_deadline@@",
                                 {static_cast<i32>(r / 86400), static_cast<i32>(r % 86400 / 3600), static_cast<i32>(r % 3600 / 60)});
        set_text(tournaments_deadline_view, text);
        // "Show scores" looks pressable only when there is a score file to show.
        if (scores) scores->activate(has_scores());
    } else {
        set_text(tournaments_deadline_view, "@@g_tn_expired@@");
        // Once the deadline has passed the button is off, whether or not a score file exists.
        if (scores) scores->activate(false);
    }
}

bool mtournamentshdl_t::has_scores() const
{
    char score_path[tournament_path_size];
    vfs_stat_t stat{};
    // The order of the two tests matters: score_path is filled by the first, so the file is looked
    // up only when that succeeded.
    return tournament_score_path(selected_path, score_path, sizeof score_path) && host->vfs_stat(score_path, &stat) == 0;
}

void mtournamentshdl_t::show_slots(const def_pool_t* file, const def_pool_t* defs)
{
    // All slots are emptied first, since the loop below writes just the filled ones. Without this,
    // animals of the tournament selected before would stay visible and be spawned by
    // build_generated. The views of slot k lie k steps above those of slot 0.
    for (u32 k = 0; k < tournament_slot_count; ++k) {
        slot_density[k] = 0;
        slot_species[k][0] = '\0';
        set_text(tournaments_species_view + k * tournaments_slot_step, tournaments_empty_slot);
        set_text(tournaments_density_view + k * tournaments_slot_step, density_texts[0]);
    }
    tournament_slot_t slots[tournament_slot_count];
    // Entries from filled onward are not read.
    const u32 filled = tournament_read_slots(file, defs, slots, this, selected_path);
    for (u32 k = 0; k < filled; ++k) {
        // Kept in the handler because build_generated works from these copies and does not read
        // the slots again.
        slot_density[k] = slots[k].density;
        strncpy_term(slot_species[k], slots[k].species, sizeof slot_species[k]);
        char key[key_size];
        // A name too long for a key names no species.
        const bool named = format_cut(key, sizeof key, "species.%s", slots[k].species);
        // An unknown species leaves both columns of the view empty, but its density is still
        // shown.
        const def_obj_t* species = defs && named ? defs->find(key) : nullptr;
        char icon[text_size];
        (void)format_cut(icon, sizeof icon, "%s|%s", species ? species->get_dvalue("slot_full", "") : "",
                      species ? species->get_dvalue("name", "") : "");
        set_text(tournaments_species_view + k * tournaments_slot_step, icon);
        // The density indexes the label table, so it has to lie between 0 and
        // tournament_max_density.
        set_text(tournaments_density_view + k * tournaments_slot_step, density_texts[slots[k].density]);
    }
}

// ---- Start ------------------------------------------------------------------------------------

bool mtournamentshdl_t::start()
{
    // Nothing is selected, and the splash is not up yet, so there is nothing to undo. Each later
    // failure has to hide it again before it returns.
    if (!selected_path[0]) return false;
    (void)game_show_splash(true);
    game_splash_text("@@sp_loading@@", true);
    // Written before a start command is queued, so the context already names the tournament when
    // that command is carried out.
    if (def_obj_t* context = game_get_context()) {
        (void)context->set_int("game_type", tournaments_game_type);
        (void)context->set_value("tournament", selected_path);
    }
    res_lock_t mapped(selected_path, tournament_def_flags);
    res_lock_t defs_lock(game_defs);
    // The file is looked up again and not taken from the selection, whose lock ended with
    // select_tournament. It may be gone by now.
    const def_pool_t* file = tournament_path_ok(selected_path) ? mapped.get<def_pool_t>() : nullptr;
    if (!file || !file->find("general")) {
        error("error loading tournament %s", selected_path);
        game_hide_splash();
        return false;
    }
    def_pool_t* dpool = game_get_dpool();
    // Emptied for both ways of starting, so that nothing of an earlier mission is mixed into this
    // one.
    if (dpool) dpool->clear();
    pprofile_t* profile = game_get_profile();
    def_obj_t* trophies = profile ? profile->get_object("temp_trophies") : nullptr;
    // This section decides which of the two ways is taken.
    if (file->find("trails")) {
        // An authored tournament: the level loads the file itself, as a mission. The path is one
        // word of the command, whatever its file name holds.
        char command[text_size];
        if (!console_command_line("start", selected_path, command, sizeof command)) {
            error("error loading tournament %s", selected_path);
            game_hide_splash();
            return false;
        }
        // Cleared only once the command is known to fit, so a failed start keeps the trophies. The
        // generated way below does the same after its build.
        if (trophies) trophies->clear();
        host->cmd_execute(command);
        return true;
    }
    if (!build_generated(file, defs_lock.get<def_pool_t>())) {
        game_hide_splash();
        return false;
    }
    if (trophies) trophies->clear();
    // Carries no path, because the mission now lies in the shared pool.
    host->cmd_execute("start");
    return true;
}

// Copies the tournament into the shared pool and then replaces its start positions and animals. A
// single random generator serves the start first and the animals after it, so with a fixed seed
// the order of the draws decides the outcome; a further draw in between would change what that
// seed gives.
bool mtournamentshdl_t::build_generated(const def_pool_t* file, const def_pool_t* defs)
{
    def_pool_t* dpool = game_get_dpool();
    if (!dpool) {
        error("error loading tournament %s", selected_path);
        return false;
    }
    (void)file->list_to(dpool);
    // Not tested for null, because start has already refused a file without this section.
    const def_obj_t* general = file->find("general");
    char key[key_size];
    // The key serves the error text alone; the area itself is looked up by mission_area.
    std::snprintf(key, sizeof key, "map_areas.%s", general->get_dvalue("area", ""));
    // An area name the level refuses names no area here either (mission_area).
    const def_obj_t* area = mission_area(defs, general->get_dvalue("area", ""));
    if (!area) {
        error("error getting tournament map area %s", key);
        return false;
    }
    i32 seed = general->get_int("random_seed", 0);
    // A seed of 0 stands for none, and a new one is drawn for each start: 0.25 from sys_rand gives
    // 536870912.
    if (seed == 0) seed = static_cast<i32>(static_cast<f64>(host->sys_rand()) * seed_range);
    randomizer_t random(static_cast<u32>(seed));

    char world[key_size];
    bmem_manager_t start_pool;
    vdatalist_t starts;
    // The three steps run in order and stop at the first failure: the path must fit, the list must
    // be ready, and the world must yield its starts. A failure at any of them counts as an area
    // without starts.
    const bool listed = std::snprintf(world, sizeof world, "%s/world.esc", area->get_dvalue("path", "")) <
                            static_cast<i32>(sizeof world) &&
                        starts.init_mm(sizeof(player_start_rec_t), starts_per_block, &start_pool) &&
                        collect_player_starts(world, &starts);
    const u32 count = listed ? starts.get_count() : 0;
    // The hunter must stand somewhere: an area without a player start cannot hold the hunt.
    if (count == 0) {
        error("error getting tournament start positions in %s", world);
        return false;
    }
    // With 4 starts a draw of 0.6 gives 2.4 and so index 2.
    u32 index = static_cast<u32>(std::floor(static_cast<f64>(count) * static_cast<f64>(random.rand())));
    // Holds a draw of exactly 1 to the last start; 4 starts would otherwise give index 4. count is
    // at least 1 here, so the subtraction cannot wrap.
    if (index > count - 1) index = count - 1;
    const void* at = starts.first();
    for (u32 i = 0; i < index; ++i) at = starts.next(at);
    const auto* start = static_cast<const player_start_rec_t*>(at);

    def_obj_t* positions = dpool->find("start_positions", -1, true);
    def_obj_t* one = positions ? def_pool_t::new_object("start_position") : nullptr;
    // Removes the positions copied from the file, so the drawn one is the single start.
    if (positions) positions->clear();
    // An object that could not be added still belongs to this function and is deleted; once added,
    // it belongs to the section. Deleting a null is allowed, so one branch serves both failures.
    if (!one || !positions->add_object(one)) {
        delete one;
        error("error loading tournament %s: no memory for its start", selected_path);
        return false;
    }
    (void)one->set_point("position", &start->position.x);
    (void)one->set_point("orientation", &start->orientation.x);

    freehunt_species_t requests[tournament_slot_count] = {};
    u32 request_count = 0;
    // Empty slots are dropped and the rest move up: densities 2, 0 and 3 give two requests, with
    // groups 1 and 2.
    for (u32 k = 0; k < tournament_slot_count; ++k) {
        if (slot_density[k] == 0) continue;
        strncpy_term(requests[request_count].name, slot_species[k], sizeof requests[request_count].name);
        requests[request_count].group = generator_group(slot_density[k]);
        ++request_count;
    }
    def_obj_t* animals = dpool->find("animals", -1, true);
    // The file's own animals are dropped, as the generator writes its result into this section.
    if (animals) animals->clear();
    game_bridge_t* bridge = game_get_bridge();
    c_item_t* ai_item = bridge ? bridge->get(slot_ai_environment) : nullptr;
    void* locked = ai_item ? cache_item_lock(ai_item) : nullptr;
    // The locked data is taken as an entity first, because a dynamic_cast cannot start from a void
    // pointer; it then confirms the class. A null passes through both casts.
    auto* ai = dynamic_cast<ai_environment_t*>(static_cast<entity_base_t*>(locked));
    // Unlike the start position, the animals are no condition for success: without the environment
    // or the section the function still returns true.
    if (ai && animals) {
        auto* candidates = static_cast<freehunt_node_t*>(host->mem_sys_alloc(sizeof(freehunt_node_t) * count));
        if (!candidates) {
            error("error loading tournament %s: no memory for %u starts", selected_path, count);
        } else {
            // Each start of the area becomes a candidate, the drawn one included. The list has not
            // changed since count was taken, so n stays within the array.
            u32 n = 0;
            for (const void* s = starts.first(); s; s = starts.next(s), ++n)
                candidates[n] = freehunt_node_t{static_cast<const player_start_rec_t*>(s)->position, 0};
            const def_obj_t* set_up = dpool->find("general");
            freehunt_request_t request;
            request.output = animals;
            request.game_def = defs;
            // The request borrows the candidates, the species and the generator, so all three must
            // outlive the spawn call; the array is freed after it.
            request.candidates = candidates;
            request.candidate_count = count;
            request.start = start->position;
            request.species = requests;
            request.species_count = request_count;
            // The hour table begins at 5, so a value of 3.0 means 8 o'clock.
            request.hour = mission_time_hour(set_up, 0.0f) + 5.0f;   // the hour the level starts at
            request.random = &random;
            ai->spawn_freehunt(request);
        }
        host->mem_sys_free(candidates);
    }
    // Unlocked only if the lock was gained, and not before the spawning is done, since ai points
    // into the locked data.
    if (locked) cache_item_unlock(ai_item);
    return true;
}

// ---- Delete, scores, equipment, back ----------------------------------------------------------

void mtournamentshdl_t::ask_delete()
{
    // Returns at once; the deletion itself happens in a later poll, when the player has answered.
    if (selected_path[0]) menu_ask_delete("@@g_tn_deletecaption@@", "@@g_tn_deletequestion@@", selected_path, &pending_delete);
}

void mtournamentshdl_t::poll_delete()
{
    // The row to select once the list is read anew: the one before the deleted file.
    const ui_list_t* list = list_of(tournaments_list_view);
    // Both values describe the list before the deletion and would be wrong if read after the poll.
    const i32 before = list ? static_cast<i32>(list->item_count()) : 0;
    const i32 deleted = list ? list->selection : -1;
    // With two or more rows before, at least one remains: row 4 gone selects row 3, row 0 gone
    // selects the row that moved up.
    if (menu_poll_delete(this, selected_path, &pending_delete) == menu_delete_t::deleted && before > 1)
        select_quietly(deleted > 0 ? deleted - 1 : 0);
}

void mtournamentshdl_t::show_scores()
{
    const size_t length = std::strlen(selected_path);
    // Paths outside the permitted length end here quietly, as do the later failures in this
    // function.
    if (length < tournament_path_min || length > tournament_path_max) return;
    char score_path[tournament_path_size];
    if (!tournament_score_path(selected_path, score_path, sizeof score_path)) return;
    vfs_stat_t stat{};
    // The limit also keeps the size within the 32-bit values used for the read and the allocation
    // below.
    if (host->vfs_stat(score_path, &stat) != 0 || stat.size > score_file_max) return;
    // The hide removed the last visit's file: a new one is made for this one.
    if (!temp_file[0] && !host->sys_temp_create(temp_prefix, temp_file, sizeof temp_file)) {
        temp_file[0] = '\0';
        return;
    }
    const u32 size = static_cast<u32>(stat.size);
    // The extra byte keeps the request above zero for an empty score file.
    char* bytes = static_cast<char*>(host->mem_sys_alloc(size + 1u));
    // A negative handle stands for both a failed allocation and a failed open, so the lines below
    // need one test.
    const i32 file = bytes ? host->_vfs_open(score_path, vfs_rdonly, folder_mode) : -1;
    // A short read counts as a failure, so a partial text is not shown.
    const bool read = file >= 0 && host->vfs_read(file, bytes, static_cast<i32>(size)) == static_cast<i32>(size);
    if (file >= 0) (void)host->vfs_close(file);
    // The window opens the temporary copy and not the score file, so changes made there do not
    // reach the stored score.
    if (read && host->sys_temp_write(temp_file, bytes, size)) (void)host->oswindow_open_text(nullptr, temp_file);
    host->mem_sys_free(bytes);
}

void mtournamentshdl_t::open_equipment(u32 view_id)
{
    play_click();
    // Must be set before the other screen opens, as the next on_wshow goes by it.
    returning = true;
    menu_gear_t gear = menu_gear_t::camos;
    if (view_id == tournaments_weapons_view) gear = menu_gear_t::weapons;
    else if (view_id == tournaments_items_view) gear = menu_gear_t::items;
    menu_open_gear("mtournamentshdl_t", gear, tournaments_return_code);
}

void mtournamentshdl_t::go_back()
{
    menu_go_back("mtournamentshdl_t", window_item);
}

// The base class handles each event first, yet its answer is passed on only for a view with id 0.
bool mtournamentshdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool base = basehdl_t::handle(view, code, param);
    if (!view) return false;
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape) {
        // Pressing the button brings Escape back through the activate case below, so both ways of
        // leaving are one.
        if (auto* back = dynamic_cast<ui_button_t*>(view_of(tournaments_back_view))) back->press();
        else go_back();
        return true;
    }
    if (view->id == 0) return base;
    if (code == ui_act_activate) {
        switch (view->id) {
        case tournaments_back_view: go_back(); return true;
        // Passes on whether the start went through, so a failed one counts as not handled.
        case tournaments_start_view: return start();
        case tournaments_scores_view: show_scores(); return true;
        case tournaments_delete_view: ask_delete(); return true;
        default: return false;
        }
    }
    if (code == ui_act_item_selected && view->id == tournaments_list_view && param) {
        select_tournament(param->item.text);
        return true;
    }
    // Acts on the release of the first mouse button anywhere in the three gear views, whichever
    // row lies under it.
    if (code == ui_act_mouse_up && param && (param->mouse.buttons & ui_mouse_first) &&
        (view->id == tournaments_weapons_view || view->id == tournaments_items_view ||
         view->id == tournaments_camos_view)) {
        open_equipment(view->id);
        return true;
    }
    return false;
}

void mtournamentshdl_t::handler()
{
    basehdl_t::handler();
    // Polled after the base class has run, and only while a question is open.
    if (pending_delete) poll_delete();
}
