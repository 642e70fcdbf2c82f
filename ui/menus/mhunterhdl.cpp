/*
 * Runs the profile screen around one current profile object, which these methods rename and reload
 * rather than replace. Showing the window fills the panel and the list, then acts on the hunter
 * dialog's answer, which arrives through hunter_handover and is read according to mode. The delete
 * question is answered later, so handler polls for it while pending_delete is set. A list entry
 * selected with notification comes back through handle, which saves the current profile and loads
 * the chosen one.
 */
#include "ui/menus/mhunterhdl.h"

#include <cstdio>
#include <cstring>

#include <strings.h>

#include "module/base/checked_format.h"
#include "module/base/host_table.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "tolv/console.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/lcl.h"
#include "tolv/vfs.h"
#include "ui/menus/menu_text.h"
#include "ui/menus/menu_window.h"
#include "ui/menus/mnewhunterhdl.h"

namespace {

constexpr i32 folder_mode = 0666;
constexpr i32 question_buttons = 4;   // the message box's Yes and No
constexpr i32 notice_buttons = 2;     // its single button
constexpr const char* last_profile_variable = "g_last_profile";
constexpr const char* profile_extension = ".def";
constexpr const char* stand_in_name = "@@g_pp_unnamed@@";   // the default hunter's name (the profile's)

// Sets g_last_profile, when the console has it, to the profile's file name.
void remember_profile(const char* file)
{
    // A console without the variable is passed over silently; only a refused value is reported.
    cvar_t* variable = host->cvar_get(last_profile_variable);
    if (variable && !cvar_t::set(variable, file))
        host->error("[mhunterhdl_t] cannot set %s to %s", last_profile_variable, file);
}

// The hunter a fresh game starts with stands in until the player makes one of his own: under
// the default name and never taken into a hunt, his profile holds nothing the player made but
// the key bindings, which the new hunter takes over.
bool stand_in(pprofile_t* profile)
{
    const def_obj_t* hunter = profile ? profile->get_hunter() : nullptr;
    // The stored name is compared untranslated, against the localisation key itself. A missing
    // hunt count reads as 0 and so counts as never having hunted.
    return hunter && std::strcmp(hunter->get_dvalue("name", ""), stand_in_name) == 0 && hunter->get_int("total_hunts", 0) == 0;
}

// "%d (%.0f%%)" of a count and its share of a base, the base read as a number and never below 1.
void share_text(char* out, u32 size, i32 count, f32 base)
{
    // 3 hits of 12 shots give "3 (25%)". With 0 shots the divisor becomes 1, so 0 hits give "0
    // (0%)" instead of a division by zero.
    const double divisor = base < 1.0f ? 1.0 : static_cast<double>(base);
    std::snprintf(out, size, "%d (%.0f%%)", count, 100.0 * count / divisor);
}

}  // namespace

mhunterhdl_t::mhunterhdl_t() = default;

void mhunterhdl_t::file_name_of(const char* name, char* out, u32 size)
{
    // Without room for even the terminator nothing may be written.
    if (size == 0) return;
    u32 n = 0;
    // Stopping at n + 1 keeps the last byte for the terminator, so a long name is cut. "Old Joe-7"
    // becomes "old_joe_7". The loop works on bytes, so a character stored in several bytes makes
    // one '_' for each of them.
    for (const char* c = name ? name : ""; *c && n + 1 < size; ++c, ++n) {
        char ch = *c;
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
        const bool kept = (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_';
        out[n] = kept ? ch : '_';
    }
    out[n] = '\0';
}

ui_view_t* mhunterhdl_t::find(u32 view_id) const
{
    return window && window->root ? window->root->find_component(view_id, false) : nullptr;
}

ui_list_t* mhunterhdl_t::list() const
{
    // Null when the view is missing or is not a list, so callers check the result before using it.
    return dynamic_cast<ui_list_t*>(find(mhunter_list_view));
}

void mhunterhdl_t::set_text(u32 view_id, const char* text) const
{
    ui_view_t* view = find(view_id);
    // The text goes to "value" first and to "text" only when the view refuses that property.
    if (view && !view->set_value("value", text)) (void)view->set_value("text", text);
}

// ---- The list and the panel --------------------------------------------------------------------

// Every file is read into one temporary profile, so that a file that is not a profile (or no
// longer reads) never touches the current one.
i32 mhunterhdl_t::list_profiles()
{
    ui_list_t* entries = list();
    const i32 folder = host->_vfs_open(profile_folder, vfs_rdonly, folder_mode);
    // The return comes before the clear below, so the old entries survive and their number is the
    // result.
    if (folder < 0) return entries ? static_cast<i32>(entries->item_count()) : 0;
    if (entries) entries->clear();
    pprofile_t* probe = host_new<pprofile_t>();
    if (!probe) {
        host->error("[mhunterhdl_t] no memory to read the profiles");
        (void)host->vfs_close(folder);
        return 0;
    }
    i32 listed = 0;
    char block[mhunter_folder_block + 1];
    for (;;) {
        // Zero and a negative length both end the reading, and the entries found up to then stay.
        const i32 length = host->vfs_read(folder, block, mhunter_folder_block);
        if (length <= 0) break;
        block[length] = '\0';   // a damaged block is held to the buffer
        // A block holds names one after another, each with its own terminator, and an empty name
        // ends it. For "a.def" followed by "b.def" the offset goes 0, 6, 12.
        for (i32 at = 0; at < length && block[at]; at += static_cast<i32>(std::strlen(block + at)) + 1) {
            const char* name = block + at;
            // The score file shares the folder; hidden names are no profiles of ours.
            if (name[0] == '.' || strcasecmp(name, score_file_name) == 0) continue;
            char path[mhunter_path_size];
            // snprintf returns the length the whole path needs, so a result that does not fit
            // marks a cut path, which would name another file.
            if (std::snprintf(path, sizeof path, "%s/%s", profile_folder, name) >= static_cast<i32>(sizeof path)) continue;
            vfs_stat_t stat{};
            if (host->vfs_stat(path, &stat) != 0 || (stat.mode & 0xF000) == vfs_mode_dir) continue;
            // The entry already carries its extension, so false keeps set_file_name from adding
            // one. The load is the real test of whether the file is a profile.
            if (!probe->set_file_name(name, false) || !probe->load()) continue;
            const def_obj_t* hunter = probe->get_hunter();
            ui_list_item_t item;
            item.pml = hunter ? hunter->get_dvalue("name", "") : "";
            item.text = probe->file_name;
            item.mask = ui_item_pml | ui_item_text;
            // Entries are appended as the folder yields them; the sort below settles their order.
            // A file counts as listed even when there is no list view to show it.
            if (entries) (void)entries->insert_item(&item, entries->item_count());
            ++listed;
        }
    }
    (void)host->vfs_close(folder);
    host_delete(probe);
    if (!entries) return listed;
    entries->sort(nullptr);
    const pprofile_t* profile = game_get_profile();
    ui_list_item_t item;
    item.mask = ui_item_text;
    // The search runs after the sort because sorting changes the indexes. It ends at the match or
    // when get_item finds no further entry.
    for (u32 i = 0; profile && profile->file_name[0] && entries->get_item(i, &item); ++i) {
        if (std::strcmp(item.text, profile->file_name) != 0) continue;
        // The earlier mute state is put back rather than cleared, since a caller may already have
        // muted the handler. The false passed to select_item suppresses the notification, which
        // would otherwise make handle save and reload the profile that is already current.
        const bool was_muted = mute;
        mute = true;
        (void)entries->select_item(static_cast<i32>(i), false);
        mute = was_muted;
        break;
    }
    return listed;
}

void mhunterhdl_t::show_hunter() const
{
    pprofile_t* profile = game_get_profile();
    def_obj_t* hunter = profile ? profile->get_hunter() : nullptr;
    // Without a hunter the panel keeps what it showed before.
    if (!hunter) return;
    if (auto* preview = dynamic_cast<ui_hunter_t*>(find(mhunter_preview_view)))
        preview->set_hunter(hunter->get_int("model", 0), hunter->get_int("hat", 0), hunter->get_int("camo", 0));
    menu_text_on_one_line(find(mhunter_name_view), hunter->get_dvalue("name", ""));
    char text[mhunter_text_size];
    std::snprintf(text, sizeof text, "%d", hunter->get_int("total_hunts", 0));
    set_text(mhunter_hunts_view, text);
    std::snprintf(text, sizeof text, "%d", hunter->get_int("total_shots", 0));
    set_text(mhunter_shots_view, text);
    std::snprintf(text, sizeof text, "%d", hunter->get_int("total_kills", 0));
    set_text(mhunter_kills_view, text);
    share_text(text, sizeof text, hunter->get_int("total_hits", 0), hunter->get_real("total_shots", 0.0f));
    set_text(mhunter_hits_view, text);
    share_text(text, sizeof text, hunter->get_int("total_bags", 0), hunter->get_real("total_kills", 0.0f));
    set_text(mhunter_bags_view, text);
    char medals[medal_summary_size] = {};
    (void)profile->medal_summary(medals, sizeof medals);
    set_text(mhunter_medals_view, medals[0] ? medals : " ");
    std::snprintf(text, sizeof text, "%d", profile->tier_score(-1, -1));
    set_text(mhunter_challenge_view, text);
    const def_obj_t* trophies = profile->get_object("trophies");
    std::snprintf(text, sizeof text, "%d", trophies ? trophies->count() : 0);
    set_text(mhunter_trophies_view, text);
}

// ---- The screen --------------------------------------------------------------------------------

void mhunterhdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    (void)set_close_id(mhunter_back_view);
    mode = mhunter_mode_none;
    pending_delete = false;
}

// The dialog's answer is read once: the mode goes back to none whatever it was.
void mhunterhdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    // A question left over from an earlier show is dropped, so its answer can no longer delete
    // anything.
    pending_delete = false;
    show_hunter();
    (void)list_profiles();
    const i32 asked = mode;
    mode = mhunter_mode_none;
    if (!hunter_handover.confirmed) return;
    // Cleared before acting, so a later show does not apply the same answer twice.
    hunter_handover.confirmed = false;
    // An edit writes back the model and hat but not the name, which is why the panel is refreshed
    // and the list is not rebuilt.
    if (asked == mhunter_mode_edit) {
        pprofile_t* profile = game_get_profile();
        def_obj_t* hunter = profile ? profile->get_hunter() : nullptr;
        if (!hunter) return;
        (void)hunter->set_int("model", hunter_handover.model);
        (void)hunter->set_int("hat", hunter_handover.hat);
        (void)profile->save();
        show_hunter();
    } else if (asked == mhunter_mode_create) {
        create_profile();
    }
}

// The first hunter the player makes takes the stand-in's place: the stand-in's file goes and his
// bindings stay with the new hunter, so that no "Unnamed hunter" is left over in the list.
void mhunterhdl_t::create_profile()
{
    pprofile_t* profile = game_get_profile();
    // Decided before anything changes, because the load further down overwrites the hunter this
    // test looks at.
    const bool replacing = stand_in(profile);
    char file[hunter_name_size];
    file_name_of(hunter_handover.name, file, sizeof file);
    // The new hunter is built in a profile of its own, so a failure up to its save leaves the
    // current one untouched. An empty name makes an empty file name and ends in the notice.
    pprofile_t* created = file[0] ? host_new<pprofile_t>() : nullptr;
    bool made = false;
    if (created && created->set_file_name(file, true)) {
        char path[mhunter_path_size];
        vfs_stat_t stat{};
        def_obj_t* hunter = created->get_hunter();
        // An existing file is another hunter's (two names may make one file name): never replaced,
        // but for the stand-in's own.
        const bool free_name = replacing && std::strcmp(created->file_name, profile->file_name) == 0;
        // The chain stops at the first failure and saves last, so no file is written unless the
        // path is free and every value was accepted.
        made = created->get_path(path, sizeof path) && (free_name || host->vfs_stat(path, &stat) != 0) && hunter &&
               hunter->set_value("name", hunter_handover.name) && hunter->set_int("model", hunter_handover.model) &&
               hunter->set_int("hat", hunter_handover.hat) && hunter->set_int("camo", 0) && created->save();
    }
    if (!made || !profile) {
        host_delete(created);
        game_messagebox("@@mm_error@@", "@@g_ht_cannotcreate@@", notice_buttons, 1, 0);
        return;
    }
    char old_path[mhunter_path_size] = "";
    if (replacing && std::strcmp(created->file_name, profile->file_name) != 0) (void)profile->get_path(old_path, sizeof old_path);
    // An ordinary current hunter is saved with his bindings first, since the same profile object
    // is about to take over the new file.
    if (!replacing) {
        profile->store_bindings();
        (void)profile->save();
    }
    // The name is copied out of the created profile before that profile is deleted.
    const bool named = profile->set_file_name(created->file_name, false);
    host_delete(created);
    if (named) {
        remember_profile(profile->file_name);
        if (!profile->load()) error("cannot load %s (%s)", profile->file_name, last_error_text());
        else if (!replacing) profile->restore_bindings(game_get_default_controls());
        else if (profile->store_bindings()) (void)profile->save();
    }
    vfs_stat_t stat{};
    if (named && old_path[0] && host->vfs_stat(old_path, &stat) == 0 && host->vfs_unlink(old_path) != 0)
        error("cannot delete %s (%s)", old_path, last_error_text());
    (void)list_profiles();
    show_hunter();
}

void mhunterhdl_t::select_profile(const char* file)
{
    pprofile_t* profile = game_get_profile();
    if (!profile || !file) return;
    // The bindings must be stored before the name changes; afterwards a save would go to the
    // chosen profile's file.
    profile->store_bindings();
    (void)profile->save();   // refused, and so harmless, when the profile's own file did not read
    if (profile->set_file_name(file, false)) {
        remember_profile(profile->file_name);
        if (profile->load()) profile->restore_bindings(game_get_default_controls());
        else error("cannot load %s (%s)", profile->file_name, last_error_text());
    }
    show_hunter();
}

// The notification reaches handle and from there select_profile, so this call also makes the
// entry's profile current.
void mhunterhdl_t::select_quietly(i32 index)
{
    (void)select_muted(list(), index);
}

void mhunterhdl_t::ask_delete()
{
    const ui_list_t* entries = list();
    if (!entries || entries->selection < 0) return;
    pprofile_t* profile = game_get_profile();
    const def_obj_t* hunter = profile ? profile->get_hunter() : nullptr;
    char question[mhunter_text_size];
    (void)checked_format(question, sizeof question, "@@g_ht_deletequestion@@",
                         {hunter ? hunter->get_dvalue("name", "") : ""});
    game_messagebox("@@g_ht_deletecaption@@", question, question_buttons, 1, 0);
    // The message box does not wait for the player; from here on handler calls poll_delete until
    // there is an answer.
    pending_delete = true;
}

// The entry after the deleted one takes its place; the last one's predecessor follows it; with
// none left the profile is named after g_last_profile again.
void mhunterhdl_t::poll_delete()
{
    const u32 result = game_messagebox_result();
    if (result == box_open) return;
    // Cleared before the answer is acted on, so one answer deletes at most one profile.
    pending_delete = false;
    if (!(result & box_first)) return;
    pprofile_t* profile = game_get_profile();
    if (!profile) return;
    const ui_list_t* entries = list();
    const i32 count = entries ? static_cast<i32>(entries->item_count()) : 0;
    const i32 selected = entries ? entries->selection : -1;
    // Worked out before the removal, while the indexes still fit the old list. Of three entries,
    // deleting index 1 gives 1, the former index 2; deleting index 2 gives 1, its predecessor.
    i32 next = selected == count - 1 ? selected - 1 : selected;
    if (count < 2) next = -1;
    (void)profile->remove();
    (void)list_profiles();
    if (next >= 0) {
        select_quietly(next);
        return;
    }
    const cvar_t* variable = host->cvar_get(last_profile_variable);
    const char* last = variable ? cvar_t::get_value(variable) : "";
    const size_t length = last ? std::strlen(last) : 0;
    const size_t ext = std::strlen(profile_extension);
    // The variable may hold the name with or without its extension. "joe.def" is longer than
    // ".def" and ends in it, so none is added; a bare ".def" does not count as having one.
    const bool has_ext = length > ext && std::strcmp(last + length - ext, profile_extension) == 0;
    (void)profile->set_file_name(last, !has_ext);
    show_hunter();
}

void mhunterhdl_t::open_dialog(bool editing)
{
    hunter_handover.editing = editing;
    // Reset at each opening, so a dialog closed without confirming leaves the answer at no.
    hunter_handover.confirmed = false;
    if (editing) {
        pprofile_t* profile = game_get_profile();
        const def_obj_t* hunter = profile ? profile->get_hunter() : nullptr;
        if (!hunter) return;
        char name[hunter_name_size];
        // A hunter's name can be a localisation key, as the default one is, so the dialog receives
        // the translated text, or an empty name when translation fails.
        if (lcl_translate(hunter->get_dvalue("name", ""), name, static_cast<i32>(sizeof name)) < 0) name[0] = '\0';
        strncpy_term(hunter_handover.name, name, sizeof hunter_handover.name);
        hunter_handover.model = hunter->get_int("model", 0);
        hunter_handover.hat = hunter->get_int("hat", 0);
    }
    // Set after the check above, so an edit that finds no hunter opens nothing and leaves mode
    // alone.
    mode = editing ? mhunter_mode_edit : mhunter_mode_create;
    (void)menu_show_window("mhunterhdl_t", "menu", "new_hunter", "/ui/mnewhunter.esc");
}

void mhunterhdl_t::handler()
{
    basehdl_t::handler();
    if (pending_delete) poll_delete();
}

bool mhunterhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool base = basehdl_t::handle(view, code, param);
    // The base class sees every event first, but its result is passed on only for views with id 0.
    if (!view || !window) return false;
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape && view == window->root) {
        // Escape presses the back button so that it takes the same path as a click; without the
        // button the screen is left directly.
        if (auto* back = dynamic_cast<ui_button_t*>(find(mhunter_back_view))) back->press();
        else menu_go_back("mhunterhdl_t", window_item);
        return true;
    }
    if (code == ui_act_item_selected && view->id == mhunter_list_view && param) {
        select_profile(param->item.text);
        return true;
    }
    if (code != ui_act_activate) return view->id == 0 ? base : false;
    const ui_list_t* entries = list();
    const bool selected = entries && entries->selection >= 0;
    switch (view->id) {
    case mhunter_delete_view: ask_delete(); return true;
    case mhunter_new_view: open_dialog(false); return true;
    case mhunter_edit_view:
        // Without a selection the press does nothing but still counts as handled. Deleting needs
        // no such check here because ask_delete makes its own.
        if (selected) open_dialog(true);
        return true;
    case mhunter_back_view:
        // Leaving the screen forgets the dialog's purpose, so the next show takes no answer for
        // it.
        mode = mhunter_mode_none;
        menu_go_back("mhunterhdl_t", window_item);
        return true;
    default: return false;
    }
}
