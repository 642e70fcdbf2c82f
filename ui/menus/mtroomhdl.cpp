/*
 * Shows the trophies of one pool singly: a panel of texts, an antler table for measured antlers,
 * and a posed animal that the mouse turns or zooms. on_wshow() decides between the profile's
 * "trophies" and the hunt's "temp_trophies" and sets current to -1, upon which handler() creates
 * the animal if needed and shows the first record. Stepping and deleting also go through
 * show_trophy(), which fills the panel and then poses the animal. A deletion is asked in a message
 * box whose answer handler() polls. Hiding the room clears the hunt's trophies and saves the
 * profile.
 */
#include "ui/menus/mtroomhdl.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "actors/actors.h"
#include "ai/ai.h"
#include "module/base/cache_item.h"
#include "module/base/checked_format.h"
#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/base/object_e.h"
#include "module/base/shared_helpers.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/ui_frame.h"
#include "tolv/vmath.h"

namespace {

constexpr const char* game_defs_file = "/defs/game.def";
constexpr const char* trophy_animal_script = "/scripts/animals/ai_trophy.esc";
constexpr const char* room_music = "/music/track2.ogg";
constexpr u32 def_flags = 0xa00;                 // resource flags of a definition file
constexpr i32 music_flags = snd_music | snd_looped;
constexpr intptr_t music_owner = 0;              // none: the sound takes the UI's current tag
constexpr i32 ui_sound_tag = 0;
constexpr i32 menu_game_type = 9;                // "game_type" of the main menu: the global room
constexpr i32 question_buttons = 4;              // the message box's Yes and No
constexpr u8 turn_button = 0x1;                  // bit 0: the left button turns the view round
constexpr u8 zoom_button = 0x4;                  // bit 2: the other button moves it nearer or away
constexpr f32 camera_margin = 1.5f;              // the camera keeps 1.5 x the animal's reach
constexpr u32 blink_from = 0xffffffffu;          // the copy button's colours
constexpr u32 blink_to = 0xff3030ffu;
constexpr u32 table_text_view = 100;             // the text view inside the table's portal
constexpr const char* sides[2] = {"left_antler", "right_antler"};

// The text views the panel empties when no trophy is shown.
constexpr u32 panel_views[] = {mtroom_caption_view,   mtroom_species_view,    mtroom_shot_by_view,
                               mtroom_distance_view,  mtroom_kill_zone_view,  mtroom_time_view,
                               mtroom_date_view,      mtroom_score_view,      mtroom_weight_view,
                               mtroom_left_score_view, mtroom_right_score_view, mtroom_shots_view,
                               mtroom_hits_view,      mtroom_animal_hits_view};

// Appends formatted text to a buffer of size bytes holding *length characters; what does not fit
// is cut, and the buffer stays terminated.
__attribute__((format(printf, 4, 5))) void append(char* out, u32 size, u32* length, const char* format, ...)
{
    // With room for just the terminator left there is nothing to add.
    if (*length + 1 >= size) return;
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length it wanted, not the length written, hence the cap below. With
    // size 10, length 4 and a text of 20, 5 is added and length stops at 9, the terminator's
    // place.
    const i32 n = std::vsnprintf(out + *length, size - *length, format, args);
    va_end(args);
    // After a formatting error the buffer is cut back to what it held before.
    if (n < 0) {
        out[*length] = '\0';
        return;
    }
    *length += static_cast<u32>(n) < size - *length ? static_cast<u32>(n) : size - *length - 1;
}

// A length with two decimals and an inch mark.
void inches(char* out, u32 size, f32 value)
{
    std::snprintf(out, size, "%.02f\"", static_cast<double>(value));
}

// The display copy of one antler side: the record's keys with the measures written as texts.
void fill_side(const def_obj_t* side, def_obj_t* copy)
{
    char text[mtroom_text_size];
    // An unmeasured side has its simple score rewritten and nothing else; its other keys stay as
    // cloned.
    if (std::strcmp(side->get_dvalue("score_type", ""), "measured") != 0) {
        std::snprintf(text, sizeof text, "%.2f", static_cast<double>(side->get_real("simple_score", 0.0f)));
        (void)copy->set_value("simple_score", text);
        return;
    }
    // Runs until the key has no i-th value. Typical tynes are lettered, so a third one of 7.25
    // reads "C:  7.25"" with its inch mark.
    for (i32 i = 0; side->find_key("typical_tyne_length", i); ++i) {
        std::snprintf(text, sizeof text, "%c:  %.02f\"", static_cast<char>('A' + i),
                      static_cast<double>(side->get_real("typical_tyne_length", 0.0f, i)));
        (void)copy->set_value("typical_tyne_length", text, i);
    }
    // Atypical tynes are numbered from 00 instead of lettered.
    for (i32 i = 0; side->find_key("atypical_tyne_length", i); ++i) {
        std::snprintf(text, sizeof text, "%02d:  %.02f\"", i,
                      static_cast<double>(side->get_real("atypical_tyne_length", 0.0f, i)));
        (void)copy->set_value("atypical_tyne_length", text, i);
    }
    for (const char* key : {"beam_length", "all_total"}) {
        inches(text, sizeof text, side->get_real(key, 0.0f));
        (void)copy->set_value(key, text);
    }
    (void)copy->set_value("simple_score", "0");
}

bool measured(const def_obj_t* side)
{
    // A missing side counts as not measured, so callers need no null test of their own.
    return side && std::strcmp(side->get_dvalue("score_type", ""), "measured") == 0;
}

// The rows of one kind of tyne: "%s" left, then the right cell after the column break; "-" past a
// side's count.
void append_rows(char* out, u32 size, u32* length, const def_obj_t* const side[2], const i32 count[2], const char* key)
{
    // The longer side sets the rows: counts of 5 and 3 give five rows, the last two with a dash on
    // the right.
    const i32 rows = count[0] > count[1] ? count[0] : count[1];
    for (i32 i = 0; i < rows; ++i) {
        // A null side comes with a count of 0, so it is not dereferenced; the count test has to
        // stay first.
        const char* left = i < count[0] ? side[0]->get_dvalue(key, "-", i) : "-";
        const char* right = i < count[1] ? side[1]->get_dvalue(key, "-", i) : "-";
        append(out, size, length, "%s", left);
        append(out, size, length, "<hbr><offset hshift=100>%s<br>", right);
    }
}

// The entity of a world item, locked for one scope; entity is null when the item is missing or
// does not load.
class mtroom_lock_t {
public:
    c_item_t* item = nullptr;          // borrowed from the caller
    entity_base_t* entity = nullptr;   // borrowed from item while locked

    explicit mtroom_lock_t(c_item_t* locked) : item(locked)
    {
        void* data = item ? cache_item_lock(item) : nullptr;
        // Forgetting the item after a failed lock keeps the destructor from unlocking what was not
        // locked.
        if (!data) item = nullptr;
        // Users cast entity to the class they need; a null entity stays null through dynamic_cast,
        // so one test there covers a missing item, a failed load and a wrong type.
        entity = static_cast<entity_base_t*>(data);
    }
    ~mtroom_lock_t()
    {
        if (item) cache_item_unlock(item);
    }
    // A copy would unlock the same item a second time.
    mtroom_lock_t(const mtroom_lock_t&) = delete;
    mtroom_lock_t& operator=(const mtroom_lock_t&) = delete;
};

// The room's camera: the trophy starter the bridge draws the scene from.
c_item_t* room_camera()
{
    const game_bridge_t* bridge = game_get_bridge();
    return bridge ? bridge->scene_camera : nullptr;
}

// The room's stand: the n-th player start of its level (the first when there is no n-th), or
// null when the level has none.
c_item_t* room_stand(i32 n)
{
    const game_bridge_t* bridge = game_get_bridge();
    const vptrlist_node_t* node = bridge ? bridge->player_starts.first() : nullptr;
    c_item_t* found = node ? static_cast<c_item_t*>(node->data) : nullptr;
    // found moves on only while there is a next node: with n at 1 and a single start in the list,
    // the first one is returned.
    for (i32 i = 0; node && i < n; ++i) {
        node = node->next;
        if (node) found = static_cast<c_item_t*>(node->data);
    }
    return found;
}

}  // namespace

mtroomhdl_t::mtroomhdl_t() = default;

// ---- Display texts -----------------------------------------------------------------------------

void mtroomhdl_t::fill_trophy_display(const def_obj_t* trophy, def_obj_t* display)
{
    if (!trophy || !display) return;
    res_lock_t defs(game_defs_file, def_flags);
    // Without the definition pool display stays empty, and show_trophy() falls back to its blank
    // defaults.
    if (!defs.get<def_pool_t>()) return;
    char text[mtroom_text_size];
    std::snprintf(text, sizeof text, "%s (%s)", trophy->get_dvalue("species_name", ""),
                  trophy->get_dvalue("type_name", ""));
    (void)display->set_value("species", text);
    // kill_time is split as seconds: 45296 gives "12:34:56".
    const i32 t = trophy->get_int("kill_time", 0);
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t / 3600, t / 60 % 60, t % 60);
    (void)display->set_value("hunt_time", text);
    (void)display->set_value("taken_on", trophy->get_dvalue("kill_time_human", ""));
    (void)display->set_value("shot_by", trophy->get_dvalue("shoot_by", ""));
    (void)display->set_value("kill_zone", trophy->get_dvalue("kill_zone", ""));
    (void)checked_format(text, sizeof text, "@@g_tr_weight@@", {static_cast<double>(trophy->get_real("weight", 0.0f))});
    (void)display->set_value("animal_weight", text);
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(trophy->get_real("score", 0.0f)));
    (void)display->set_value("trophy_score", text);
    (void)checked_format(text, sizeof text, "@@g_tr_dist@@",
                         {static_cast<double>(trophy->get_real("shoot_distance", 0.0f)) * mtroom_yards_per_unit});
    (void)display->set_value("shot_distance", text);
    // Pairs of the display's key and the record's key it is filled from.
    const char* counts[3][2] = {{"total_shots_taken", "num_all_shots"},
                                {"total_hunt_hits", "num_all_hits"},
                                {"this_animal_hits", "num_this_hits"}};
    for (const auto& count : counts) {
        std::snprintf(text, sizeof text, "%d", trophy->get_int(count[1], 0));
        (void)display->set_value(count[0], text);
    }
    // The tip spread decides for both: a record without it gets neither text, and one with it but
    // no inner spread shows 0.00 for the latter.
    if (trophy->find_key("tip_spread")) {
        for (const char* key : {"tip_spread", "inner_spread"}) {
            inches(text, sizeof text, trophy->get_real(key, 0.0f));
            (void)display->set_value(key, text);
        }
    }
    for (const char* name : sides) {
        const def_obj_t* side = trophy->find(name);
        if (!side) continue;
        def_obj_t* copy = def_pool_t::new_object(name);
        if (!copy) continue;
        // The copy belongs to this function until add_object() succeeds, so a failure of either
        // step deletes it. Display owns it afterwards.
        if (!copy->clone(side) || !display->add_object(copy)) {
            delete copy;
            continue;
        }
        // The clone brought the tyne counts and score type along, which antler_table() reads
        // later; here its measures are replaced by texts.
        fill_side(side, copy);
    }
}

bool mtroomhdl_t::antler_table(const def_obj_t* display, char* out, u32 size)
{
    const def_obj_t* side[2] = {display ? display->find(sides[0]) : nullptr,
                                display ? display->find(sides[1]) : nullptr};
    // One measured side is enough for a table; the other column is then filled from whatever that
    // side has.
    if (!measured(side[0]) && !measured(side[1])) return false;
    // The result tells whether there is a table, even when there is no buffer to write it to.
    if (size == 0) return true;
    out[0] = '\0';
    u32 length = 0;
    append(out, size, &length,
           "@@mm_antler_tip_spread@@:<align hstyle=right>%s</align><br>"
           "@@mm_antler_inner_spread@@:<align hstyle=right>%s</align><br offset=15>",
           display->get_dvalue("tip_spread", ""), display->get_dvalue("inner_spread", ""));
    // A side that is missing counts no tynes: its cells are dashes.
    const i32 typical[2] = {side[0] ? side[0]->get_int("typical_tynes_count", 0) : 0,
                            side[1] ? side[1]->get_int("typical_tynes_count", 0) : 0};
    append(out, size, &length, "@@mm_typical_tynes@@: %d/%d<br offset=5>", typical[0], typical[1]);
    // Rows follow the stored count, so a counted tyne without a text of its own shows a dash.
    append_rows(out, size, &length, side, typical, "typical_tyne_length");
    const i32 atypical[2] = {side[0] ? side[0]->get_int("atypical_tynes_count", 0) : 0,
                             side[1] ? side[1]->get_int("atypical_tynes_count", 0) : 0};
    append(out, size, &length, "<offset vshift=15>@@mm_atypical_tynes@@: %d/%d<br offset=5>", atypical[0], atypical[1]);
    append_rows(out, size, &length, side, atypical, "atypical_tyne_length");
    return true;
}

// ---- The screen --------------------------------------------------------------------------------

ui_view_t* mtroomhdl_t::find(u32 view_id) const
{
    return window && window->root ? window->root->find_component(view_id, false) : nullptr;
}

void mtroomhdl_t::set_text(u32 view_id, const char* text) const
{
    ui_view_t* view = find(view_id);
    // Views that refuse "value" are given the string as "text". A view the layout lacks is passed
    // over.
    if (view && !view->set_value("value", text)) (void)view->set_value("text", text);
}

def_obj_t* mtroomhdl_t::trophy_pool() const
{
    // Looked up anew at each call, and dependent on global_room, which on_wshow() must set before
    // the pool is used.
    pprofile_t* profile = game_get_profile();
    return profile ? profile->get_object(global_room ? "trophies" : "temp_trophies") : nullptr;
}

void mtroomhdl_t::update_walk() const
{
    const def_obj_t* pool = trophy_pool();
    // With fewer than two trophies, next and previous would lead back to the same one.
    const bool walk = pool && pool->count() > 1;
    for (u32 id : {mtroom_next_view, mtroom_previous_view})
        if (ui_view_t* view = find(id)) view->activate(walk);
}

void mtroomhdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    (void)set_accept_id(mtroom_exit_view);
    current = -1;
    global_room = false;
    rotating = false;
    pending_delete = false;
    for (u32 id : {mtroom_cheated_view, mtroom_table_group_view})
        if (ui_view_t* view = find(id)) view->show(false);
    // Created with the window but started in on_wshow(); on_wdestroy() deletes it.
    music = host->_snd_new(room_music, music_flags, music_owner);
}

void mtroomhdl_t::on_wdestroy()
{
    // A drag still running holds the event capture and the camera's mouse mode, so it is ended
    // while the window exists.
    if (rotating) end_rotation();
    item_ref_reset(&animal);   // the world holds the animal's block and ends it with the room
    if (music) host->snd_delete(music);
    music = 0;
    basehdl_t::on_wdestroy();
}

void mtroomhdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    host->inp_handle_impulses(false);
    host->_snd_enable_tag(ui_sound_tag, true);
    (void)host->snd_set_current_tag(ui_sound_tag);
    const def_obj_t* context = game_get_context();
    // A missing context or game type counts as -1 and therefore as the hunt's room.
    global_room = context && context->get_int("game_type", -1) == menu_game_type;
    if (ui_view_t* view = find(mtroom_global_view)) view->show(global_room);
    if (ui_view_t* view = find(mtroom_hunt_view)) view->show(!global_room);
    update_walk();
    // Makes handler() show the first trophy on its next run, also when the room is opened again
    // with the animal kept from before.
    current = -1;
    pending_delete = false;
    blink_phase = 0.0f;
    if (music && !host->snd_dplaying(music)) (void)host->snd_play(music);
}

// A trophy of the hunt that was not copied into the global room is gone once the room closes.
void mtroomhdl_t::on_whide()
{
    basehdl_t::on_whide();
    // Must come before impulses are switched back on, because end_rotation() switches them off.
    if (rotating) end_rotation();
    host->inp_handle_impulses(true);
    pprofile_t* profile = game_get_profile();
    if (profile) {
        // Cleared before the save, so that the stored profile no longer holds the hunt's trophies.
        // This happens whichever of the two pools was shown.
        if (def_obj_t* temp = profile->get_object("temp_trophies")) temp->clear();
        (void)profile->save();
    }
    if (music) host->snd_stop(music);
}

void mtroomhdl_t::handler()
{
    basehdl_t::handler();
    const def_obj_t* pool = trophy_pool();
    if (current < 0 && pool && pool->count() > 0) {
        // One animal serves the whole room; show_trophy() loads it anew for each record.
        if (!animal) {
            const game_bridge_t* bridge = game_get_bridge();
            game_world_t* world = bridge ? bridge->owning_world() : nullptr;
            c_item_t* made = world ? world->clone_block(trophy_animal_script) : nullptr;
            if (made) {
                // This reference is given back by item_ref_reset() in on_wdestroy().
                host->ci_inc_refs(made);
                animal = made;
            }
        }
        if (animal) show_trophy(0);
        else error("cannot clone /init/scripts/animals/ai_trophy.esc");
    }
    // The message box does not answer at once, so its result is asked for here until there is one.
    if (pending_delete) poll_delete();
    if (!global_room) blink(host->sys_get_lastdelta());
}

void mtroomhdl_t::blink(f32 dt)
{
    // The phase grows by one half per second, so a full blink takes about two seconds.
    blink_phase += dt * 0.5f;
    if (blink_phase > 1.0f) blink_phase = 0.0f;
    // A triangle wave: phases 0.25, 0.5 and 0.75 give 0.5, 1 and 0.5, so the colour returns
    // without a jump.
    const f32 t = 2.0f * (blink_phase <= 0.5f ? blink_phase : 1.0f - blink_phase);
    // The weight runs from 0 to 255; t at 0.5 gives 127.5, rounded to 128.
    const u32 colour = rgb_linear(blink_from, blink_to, static_cast<i32>(std::lround(t * 255.0f)));
    char value[mtroom_text_size];
    // The last part moves with the colour, from 0.7 at t = 0 to 1.2 at t = 1.
    std::snprintf(value, sizeof value, "@@mm_add2global@@|%06X|%.1f", colour, static_cast<double>(t * 0.5f + 0.7f));
    if (ui_view_t* copy = find(mtroom_copy_view)) (void)copy->set_value("value", value);
}

void mtroomhdl_t::show_table(const char* text) const
{
    auto* portal = dynamic_cast<ui_portal_t*>(find(mtroom_table_portal_view));
    const ui_window_t* child = portal ? portal->get_child() : nullptr;
    auto* view = dynamic_cast<ui_text_t*>(child && child->root ? child->root->find_component(table_text_view, false)
                                                                : nullptr);
    // A view found here implies a portal and a child, so portal needs no further test below.
    if (!view) return;
    (void)view->set_value("text", text);
    ui_rect_t bounds;
    // Taken after the text was set, since the height has to be that of the new table.
    view->get_bounds(&bounds);
    f32 height = bounds.height() - 1.0f;
    if (height < 0.0f) height = 0.0f;
    // The text keeps its top edge and reaches down as far as it runs, so that the child window's
    // bounds, which the portal scrolls over, hold all of it.
    view->rect.bottom = view->rect.top - height;
    // A view without an area of its own uses its rectangle, which must follow the new height.
    if (!view->area_set) view->area = view->rect;
    view->changed(ui_changed_rect);
    portal->request_layout();
}

void mtroomhdl_t::show_trophy(i32 index)
{
    // The old pose is stopped before the pool lookup and before the animal is loaded with another
    // record.
    if (animal && current >= 0) {
        mtroom_lock_t lock(animal);
        if (auto* trophy = dynamic_cast<ai_trophy_animal_t*>(lock.entity)) trophy->stop_pose();
    }
    def_obj_t* pool = trophy_pool();
    // An index of -1 asks for the empty panel, as poll_delete() does after the last trophy.
    def_obj_t* record = pool && index >= 0 ? pool->get(index) : nullptr;
    current = record ? index : -1;
    if (!record) {
        for (u32 id : panel_views) set_text(id, " ");
        for (u32 id : {mtroom_cheated_view, mtroom_table_group_view})
            if (ui_view_t* view = find(id)) view->show(false);
        return;
    }

    def_pool_t scratch;
    def_obj_t* display = def_pool_t::new_object("temp");
    // scratch owns display once it is added and frees it on return; after a failed add it has to
    // be deleted here.
    if (display && !scratch.add_object(display)) {
        delete display;
        display = nullptr;
    }
    if (display) fill_trophy_display(record, display);
    const def_obj_t* shown = display;
    struct panel_text_t { u32 view; const char* key; };
    const panel_text_t texts[] = {{mtroom_species_view, "species"},         {mtroom_time_view, "hunt_time"},
                                  {mtroom_date_view, "taken_on"},           {mtroom_shot_by_view, "shot_by"},
                                  {mtroom_kill_zone_view, "kill_zone"},     {mtroom_weight_view, "animal_weight"},
                                  {mtroom_score_view, "trophy_score"},      {mtroom_distance_view, "shot_distance"},
                                  {mtroom_shots_view, "total_shots_taken"}, {mtroom_hits_view, "total_hunt_hits"},
                                  {mtroom_animal_hits_view, "this_animal_hits"}};
    // If no display object could be made, the panel gets blanks and the animal is still posed.
    for (const panel_text_t& t : texts) set_text(t.view, shown ? shown->get_dvalue(t.key, " ") : " ");
    set_text(mtroom_caption_view, record->get_dvalue("caption", " "));

    char table[mtroom_table_size];
    // Built from the display copy, whose measures are already formatted texts.
    const bool tabled = antler_table(shown, table, sizeof table);
    if (tabled) {
        show_table(table);
        set_text(mtroom_left_score_view, "@@mm_tabled@@");
        set_text(mtroom_right_score_view, "@@mm_tabled@@");
    } else {
        const def_obj_t* left = shown ? shown->find(sides[0]) : nullptr;
        const def_obj_t* right = shown ? shown->find(sides[1]) : nullptr;
        // With neither antler both views show the not-scored text; with one, the missing side is
        // left blank.
        if (!left && !right) {
            set_text(mtroom_left_score_view, "@@mm_tr_scorena@@");
            set_text(mtroom_right_score_view, "@@mm_tr_scorena@@");
        } else {
            set_text(mtroom_left_score_view, left ? left->get_dvalue("simple_score", " ") : " ");
            set_text(mtroom_right_score_view, right ? right->get_dvalue("simple_score", " ") : " ");
        }
    }
    if (ui_view_t* group = find(mtroom_table_group_view)) {
        group->show(tabled);
        group->activate(tabled);
    }

    // The animal is loaded from the record itself, not from the display copy with its reworked
    // measures.
    pose_animal(record);
    if (ui_view_t* mark = find(mtroom_cheated_view)) mark->show(record->get_bool("cheated", false));
    // In the hunt's room the button is dead for a trophy that already carries the mark set by
    // copy_to_global().
    if (ui_view_t* copy = find(mtroom_copy_view))
        copy->activate(global_room || !record->get_bool("global_trophy", false));
}

void mtroomhdl_t::pose_animal(def_obj_t* record)
{
    mtroom_lock_t lock(animal);
    auto* trophy = dynamic_cast<ai_trophy_animal_t*>(lock.entity);
    // The steps depend on each other: without an animal, a successful load or a camera the
    // function returns before the pose is started. The locks last until it returns.
    if (!trophy) return;
    res_lock_t defs(game_defs_file, def_flags);
    if (!trophy->load(record, defs.get<def_pool_t>())) return;
    mtroom_lock_t camera_lock(room_camera());
    auto* camera = dynamic_cast<trophy_starter_t*>(camera_lock.entity);
    if (!camera) return;
    // An African trophy stands on the second stand.
    mtroom_lock_t stand_lock(room_stand(record->get_bool("african", false) ? 1 : 0));
    const auto* stand = dynamic_cast<const object_e*>(stand_lock.entity);
    // A level without a player start still shows the trophy, at the origin and facing along
    // negative z.
    const vec3 at = stand ? stand->position : vec3(0.0f, 0.0f, 0.0f);
    const vec3 facing = stand ? ypr_2_cartes(stand->angles) : vec3(0.0f, 0.0f, -1.0f);
    trophy->start_pose(at, facing);
    camera->focus = at;
    // A sphere centre 20 from the origin with radius 60 gives 1.5 x 80 = 120 as the nearest
    // distance. The sphere is read after load(), which may have changed it.
    const f32 reach = camera_margin * (trophy->sphere_centre.length() + trophy->sphere_radius);
    camera->distance_min = reach;
    camera->distance_max = mtroom_distance_far;
    // Starts at the usual distance unless the animal is so large that its nearest distance lies
    // beyond that.
    camera->distance = reach > mtroom_distance_start ? reach : mtroom_distance_start;
}

void mtroomhdl_t::poll_delete()
{
    const u32 result = game_messagebox_result();
    if (result == box_open) return;
    // Cleared as soon as there is an answer, so that one answer cannot delete twice.
    pending_delete = false;
    // An answer without the first button's bit leaves the trophy alone.
    if (!(result & box_first)) return;
    def_obj_t* pool = trophy_pool();
    def_obj_t* record = pool && current >= 0 ? pool->get(current) : nullptr;
    if (!record) return;
    const i32 count = pool->count();
    // The successor takes the deleted entry's index; without one the predecessor follows it.
    i32 next = current + 1 < count ? current : current - 1;
    // Of three trophies, deleting index 1 stays at 1 and deleting index 2 goes to 1. Deleting a
    // sole trophy gives -1, which empties the panel and then leaves the room.
    if (count < 2) next = -1;
    (void)pool->remove_object(record);
    show_trophy(next);   // stops the deleted trophy's pose first
    update_walk();
    if (next < 0) press_exit();
}

// The shown trophy is copied into "trophies" as the next "trophy" object; the hunt's copy
// remembers it, so that the same trophy is never copied twice.
void mtroomhdl_t::copy_to_global()
{
    def_obj_t* pool = trophy_pool();
    def_obj_t* record = pool && current >= 0 ? pool->get(current) : nullptr;
    pprofile_t* profile = game_get_profile();
    def_obj_t* trophies = profile ? profile->get_object("trophies") : nullptr;
    if (!record || !trophies || record->get_bool("global_trophy", false)) return;
    // The number of objects named "trophy..." is the first guess for a free number.
    i32 n = 0;
    for (i32 i = 0; i < trophies->count(); ++i)
        if (std::strncmp(trophies->get(i)->get_name(), "trophy", 6) == 0) ++n;
    // A deleted trophy leaves its number free below the count: the name is never given twice.
    char name[32];
    // With trophy00 and trophy02 left the count is 2; that name is taken, so the search ends at 3.
    for (;; ++n) {
        std::snprintf(name, sizeof name, "trophy%02d", n);
        if (!trophies->find(name)) break;
    }
    def_obj_t* copy = def_pool_t::new_object("trophy", n);
    if (!copy) return;
    // Cloned before the record is marked below, so the copy in the global pool does not receive
    // the mark from this step. A copy that was not added is still ours to delete.
    if (!copy->clone(record) || !trophies->add_object(copy)) {
        delete copy;
        error("cannot copy the trophy into the trophy room");
        return;
    }
    (void)record->set_bool("global_trophy", true);
    // Done here because the panel is not refreshed until another trophy is shown.
    if (ui_view_t* view = find(mtroom_copy_view)) view->activate(false);
}

void mtroomhdl_t::press_exit()
{
    // The earlier mute state is put back rather than cleared, as the room may have been muted
    // already.
    const bool was_muted = mute;
    mute = true;
    // The button's press comes back through handle() as an activation and issues "exit" there; a
    // layout without the button issues the command directly.
    if (auto* exit = dynamic_cast<ui_button_t*>(find(mtroom_exit_view))) exit->press();
    else host->cmd_execute("exit");
    mute = was_muted;
}

void mtroomhdl_t::end_rotation()
{
    // Undoes the start of a drag in handle(): impulses, camera mode, event capture and pointer.
    // Both sides have to be changed together.
    host->inp_handle_impulses(false);
    rotating = false;
    {
        // The inner scope unlocks the camera before the window and pointer are restored.
        mtroom_lock_t lock(room_camera());
        if (auto* camera = dynamic_cast<trophy_starter_t*>(lock.entity)) camera->mouse_mode = 0;
    }
    if (window) window->capture_events(window->capture_view, false, false);
    (void)ui_pshow(0);
}

bool mtroomhdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    const bool base = basehdl_t::handle(view, code, param);
    if (!view || !window) return false;
    // A drag starts on the species view, which shares its id with the text of that name, and not
    // while another drag is running.
    if (code == ui_act_mouse_down && view->id == mtroom_species_view && !rotating && param &&
        (param->mouse.buttons & (turn_button | zoom_button))) {
        rotating = true;
        (void)ui_pshow(-1);
        // With the events captured, the release reaches this handler even after the pointer has
        // left the view.
        window->capture_events(view, true, false);
        {
            mtroom_lock_t lock(room_camera());
            // The left button is tested first, so with both held the view turns.
            if (auto* camera = dynamic_cast<trophy_starter_t*>(lock.entity))
                camera->mouse_mode = (param->mouse.buttons & turn_button) ? starter_mouse_orbit : starter_mouse_zoom;
        }
        // Impulses are off since on_wshow() and stay on for the length of the drag; end_rotation()
        // turns them off again.
        host->inp_handle_impulses(true);
        return true;
    }
    // Releasing a button ends the drag, whichever button started it.
    if (code == ui_act_mouse_up && rotating) {
        end_rotation();
        return true;
    }
    // Escape is ignored during a drag, so the room is not left while the mouse is captured.
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape && view == window->root && !rotating) {
        if (auto* exit = dynamic_cast<ui_button_t*>(find(mtroom_exit_view))) exit->press();
        else host->cmd_execute("exit");
        return true;
    }
    // For other actions the base class's answer counts for views without an id; those with one
    // report the action as not handled.
    if (code != ui_act_activate) return view->id == 0 ? base : false;
    const def_obj_t* pool = trophy_pool();
    const i32 count = pool ? pool->count() : 0;
    switch (view->id) {
    case mtroom_next_view:
        // Wraps round: from index 4 of five trophies it goes to 0. Nothing happens until a trophy
        // is shown.
        if (current >= 0 && animal && count > 0) show_trophy(current + 1 < count ? current + 1 : 0);
        return true;
    case mtroom_previous_view:
        // The same the other way: from 0 it goes to the last index.
        if (current >= 0 && animal && count > 0) show_trophy(current > 0 ? current - 1 : count - 1);
        return true;
    case mtroom_delete_view:
        // Deleting belongs to the global room. The box is merely opened here, and poll_delete()
        // acts on the answer.
        if (global_room && current >= 0) {
            game_messagebox("@@g_tr_deletecaption@@", "@@g_tr_deletequestion@@", question_buttons, 1, 0);
            pending_delete = true;
        }
        return true;
    case mtroom_copy_view:
        if (!global_room && current >= 0) copy_to_global();
        return true;
    case mtroom_exit_view:
        host->cmd_execute("exit");
        return true;
    default:
        return false;
    }
}
