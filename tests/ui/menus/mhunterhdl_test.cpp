// The hunter profiles screen and its dialog in a booted client, on their shipped layouts: the
// listing of "/saves", the statistics panel, creating a hunter from a typed name, deleting with
// the next entry selected, and a profile that fails to load at its selection, which must never
// be saved over its file.
#include "ui/menus/gear/meq_camoshdl.h"
#include "ui/menus/mhunterhdl.h"
#include "ui/menus/mmainhdl.h"
#include "ui/menus/mnewhunterhdl.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "module/module.h"
#include "platform/host/gfx_devices.h"
#include "testkit/screen_kit.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/console.h"
#include "tolv/def_obj.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_window.h"

namespace {

std::string mhunter_shipped(const char* path)
{
    std::ifstream in(std::string(TW_SOURCE_DIR) + "/data" + path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Two hunter models, the first with three hats.
const char* const mhunter_player_def =
    "hunters {\n"
    "  models {\n"
    "    model00 { model = \"/models/hunter.pba\" hat_parts = \"1, 2, 3\" }\n"
    "    model01 { model = \"/models/hunter.pba\" }\n"
    "  }\n"
    "}\n";

class mhunter_screen_t : public game_client_test_t {
protected:
    void SetUp() override
    {
        game_client_test_t::SetUp();
        for (const char* layout : {"/ui/mhunter.esc", "/ui/mnewhunter.esc", "/ui/msgbox.esc"})
            write_file(layout, mhunter_shipped(layout));
        write_file("/defs/player.def", mhunter_player_def);
        write_file("/scripts/local.def", screen_local_def({{"g_ht_deletequestion", "Delete %s?"}}));
        hunter_handover = {};
        boot();
        run_frames(2);
        saves = documents_dir + "/Tarnwold 3/saves";
        // The start-up made the default hunter's file; the tests choose their own profiles.
        std::filesystem::remove(saves + "/unnamed.def");
    }

    // A profile file of a hunter of that name, with the hunter's keys given ("key = value" text
    // read as definitions).
    static void make_profile(const char* file, const char* name, const char* keys = "")
    {
        pprofile_t p;
        ASSERT_TRUE(p.set_file_name(file, false));
        def_obj_t* hunter = p.get_hunter();
        ASSERT_TRUE(hunter->set_value("name", name));
        def_pool_t extra;
        ASSERT_TRUE(extra.read_from((std::string("x { ") + keys + " }").c_str(), -1, "keys"));
        for (const def_key_t& key : extra.get(0)->keys) ASSERT_TRUE(hunter->set_value(key.name.c_str(), key.value.c_str()));
        ASSERT_TRUE(p.save());
    }
    // Makes the profile of that file current, as the start-up would.
    static void make_current(const char* file)
    {
        pprofile_t* profile = game_get_profile();
        ASSERT_TRUE(profile->set_file_name(file, false));
        ASSERT_TRUE(profile->load());
    }
    std::string bytes_of(const char* file) const
    {
        std::ifstream in(saves + "/" + file, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    void write_raw(const char* file, const std::string& bytes) const
    {
        std::ofstream(saves + "/" + file, std::ios::binary) << bytes;
    }
    bool saved(const char* file) const { return std::filesystem::exists(saves + "/" + file); }

    ui_window_t* open()
    {
        game_bridge_t* bridge = game_get_bridge();
        c_item_t* item = bridge ? bridge->insert_window("menu", "hunter", 0, "/ui/mhunter.esc") : nullptr;
        window = ui_window_of(item);
        hdl = window ? dynamic_cast<mhunterhdl_t*>(window->get_handler()) : nullptr;
        return hdl ? window : nullptr;
    }
    void select(i32 row)
    {
        auto* list = dynamic_cast<ui_list_t*>(window->root->find_component(mhunter_list_view, false));
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->select_item(row, true));
    }
    static ui_window_t* dialog() { return ui_window_of(ui_wget("menu", "new_hunter")); }
    // Types a name into the dialog's line as the player would: the text proposed, then committed.
    static void type_name(const char* name)
    {
        ASSERT_TRUE(screen_propose_text(dialog(), mnewhunter_name_view, name));
        auto* line = dynamic_cast<ui_inputline_t*>(dialog()->root->find_component(mnewhunter_name_view, false));
        ASSERT_NE(line, nullptr);
        line->set_text(name, false);
        ui_act_param_t param{};
        param.text = {name, true};
        (void)screen_act(dialog(), mnewhunter_name_view, ui_act_text_changed, &param);
    }
    // Opens the dialog from the screen's New, types the name and presses OK.
    void create(const char* name)
    {
        ASSERT_TRUE(screen_activate(window, mhunter_new_view));
        ASSERT_NE(dialog(), nullptr);
        ASSERT_TRUE(dialog()->visible);
        type_name(name);
        ASSERT_TRUE(screen_activate(dialog(), mnewhunter_ok_view));
    }
    static std::string last_profile()
    {
        const cvar_t* variable = host->cvar_get("g_last_profile");
        return variable ? cvar_t::get_value(variable) : "";
    }
    static std::string current_file() { return game_get_profile()->file_name; }

    std::string saves;
    ui_window_t* window = nullptr;
    mhunterhdl_t* hdl = nullptr;
};

// ---- Listing -----------------------------------------------------------------------------------

TEST_F(mhunter_screen_t, lists_the_profiles_that_load_by_name_and_selects_the_current_one)
{
    make_profile("zed.def", "Anna");
    make_profile("ann.def", "bob");
    write_raw("bad.def", "hunter { name = \"unterminated");
    std::filesystem::create_directories(saves + "/folder.def");
    make_current("ann.def");
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(screen_rows(window, mhunter_list_view), (std::vector<std::string>{"zed.def", "ann.def"}));
    EXPECT_EQ(screen_selected_row(window, mhunter_list_view), 1);
    EXPECT_EQ(log_count_containing(msg_error, "[pprofile_t] cannot read /saves/bad.def"), 1);
    // Reading the others left the current hunter alone.
    EXPECT_EQ(current_file(), "ann.def");
    EXPECT_STREQ(game_get_profile()->get_hunter()->get_dvalue("name", ""), "bob");
    EXPECT_EQ(screen_value(window, mhunter_name_view), "bob");
}

// ---- Statistics --------------------------------------------------------------------------------

TEST_F(mhunter_screen_t, hits_and_bags_are_shares_of_shots_and_kills_never_divided_by_0)
{
    struct stats_case_t { const char* name; const char* keys; const char* hits; const char* bags; };
    const stats_case_t cases[] = {
        {"no_shots", "", "0 (0%)", "0 (0%)"},
        {"a_quarter_and_all", "total_shots = 8 total_hits = 2 total_kills = 3 total_bags = 3", "2 (25%)", "3 (100%)"},
        {"hits_without_shots", "total_hits = 2", "2 (200%)", "0 (0%)"},
    };
    ASSERT_NE(open(), nullptr);
    for (const stats_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        make_profile("stats.def", "Stats", c.keys);
        make_current("stats.def");
        hdl->show_hunter();
        EXPECT_EQ(screen_value(window, mhunter_hits_view), c.hits);
        EXPECT_EQ(screen_value(window, mhunter_bags_view), c.bags);
    }
    EXPECT_EQ(screen_value(window, mhunter_shots_view), "0");
    EXPECT_EQ(screen_value(window, mhunter_trophies_view), "0");
    EXPECT_EQ(screen_value(window, mhunter_medals_view), " ");
}

// ---- Creating ----------------------------------------------------------------------------------

TEST_F(mhunter_screen_t, a_new_hunter_gets_the_file_its_name_makes_and_the_same_file_is_refused_after)
{
    make_profile("ann.def", "Ann");
    make_current("ann.def");
    ASSERT_NE(open(), nullptr);
    create("Bob Smith");
    EXPECT_TRUE(window->visible);
    EXPECT_FALSE(dialog()->visible);
    ASSERT_TRUE(saved("bob_smith.def"));
    EXPECT_EQ(current_file(), "bob_smith.def");
    EXPECT_EQ(last_profile(), "bob_smith.def");
    EXPECT_STREQ(game_get_profile()->get_hunter()->get_dvalue("name", ""), "Bob Smith");
    EXPECT_EQ(screen_rows(window, mhunter_list_view), (std::vector<std::string>{"ann.def", "bob_smith.def"}));
    EXPECT_EQ(screen_selected_row(window, mhunter_list_view), 1);
    EXPECT_EQ(screen_value(window, mhunter_name_view), "Bob Smith");
    const std::string first = bytes_of("bob_smith.def");

    // Another case and a blank for '_' make the same file: refused, nothing changes.
    create("bob smith");
    ASSERT_TRUE(screen_box_open("messagebox"));
    EXPECT_EQ(screen_value(ui_window_of(ui_wget("modal", "messagebox")), 11), "@@g_ht_cannotcreate@@");
    EXPECT_EQ(current_file(), "bob_smith.def");
    EXPECT_EQ(bytes_of("bob_smith.def"), first);
    EXPECT_EQ(screen_rows(window, mhunter_list_view).size(), 2u);
}

// The hunter a fresh game starts with ("Unnamed hunter", never in a hunt) stands in until the
// player makes his own: the first one made takes his place, with the keys he had bound, and no
// stray "Unnamed hunter" is left in the list. One who has hunted keeps his file; so does the
// stand-in when the new hunter's name makes his own file name.
TEST_F(mhunter_screen_t, the_first_hunter_made_takes_the_place_of_the_stand_in)
{
    struct stand_in_case_t { const char* name; const char* keys; const char* typed; std::vector<std::string> listed; };
    const stand_in_case_t cases[] = {
        {"never_hunted", "", "Anna", {"anna.def"}},
        {"has_hunted", "total_hunts = 1", "Anna", {"unnamed.def", "anna.def"}},
        {"of_the_same_file_name", "", "Unnamed", {"unnamed.def"}},
    };
    const inp_trigger_t* key_h = tw__inp_get_trigger_name("H");
    const inp_impulse_t* crouch = tw__inp_get_impulse_name("cam_crouch");
    ASSERT_NE(key_h, nullptr);
    ASSERT_NE(crouch, nullptr);
    for (const stand_in_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* file : {"anna.def", "unnamed.def"}) std::filesystem::remove(saves + "/" + file);
        make_profile("unnamed.def", "@@g_pp_unnamed@@", c.keys);
        make_current("unnamed.def");
        game_get_profile()->restore_bindings(game_get_default_controls());
        ASSERT_TRUE(tw__inp_bind_impulse(key_h, crouch));
        ASSERT_NE(open(), nullptr);
        ASSERT_EQ(screen_rows(window, mhunter_list_view), std::vector<std::string>{"unnamed.def"});
        create(c.typed);
        EXPECT_FALSE(screen_box_open("messagebox"));
        EXPECT_EQ(screen_rows(window, mhunter_list_view), c.listed);
        EXPECT_EQ(screen_value(window, mhunter_name_view), c.typed);
        // The key stays bound in the game, and in the new hunter's file: read back into the
        // defaults, it binds the key again.
        const auto h_crouches = [&] {
            for (const inp_trigger_t* t = tw__inp_search_trigger_impulse(crouch, nullptr); t; t = tw__inp_search_trigger_impulse(crouch, t))
                if (t == key_h) return true;
            return false;
        };
        const bool replaced = std::string(c.keys).empty();
        EXPECT_EQ(h_crouches(), replaced);
        pprofile_t stored;
        ASSERT_TRUE(stored.set_file_name(current_file().c_str(), false));
        ASSERT_TRUE(stored.load());
        ASSERT_TRUE(tw__inp_restore_bindings(game_get_default_controls(), nullptr, 0));
        ASSERT_FALSE(h_crouches());
        stored.restore_bindings(game_get_default_controls());
        EXPECT_EQ(h_crouches(), replaced);
        ASSERT_TRUE(game_get_bridge()->remove_window(window->item));
    }
}

TEST_F(mhunter_screen_t, the_dialog_takes_letters_digits_underscores_and_blanks_and_needs_a_name)
{
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(screen_activate(window, mhunter_new_view));
    ASSERT_NE(dialog(), nullptr);
    struct name_case_t { const char* text; bool taken; };
    for (const name_case_t& c : {name_case_t{"Bob_Smith 2", true}, {"", true}, {"Bob-Smith", false}, {"a\"b", false},
                                 {"Jörg", false}, {"a/b", false}, {"x.def", false}}) {
        EXPECT_EQ(screen_propose_text(dialog(), mnewhunter_name_view, c.text), c.taken) << c.text;
    }
    EXPECT_FALSE(screen_active(dialog(), mnewhunter_ok_view));
    type_name("Al");
    EXPECT_TRUE(screen_active(dialog(), mnewhunter_ok_view));
    type_name("");
    EXPECT_FALSE(screen_active(dialog(), mnewhunter_ok_view));
    // OK without a name creates nothing and keeps the dialog.
    EXPECT_TRUE(screen_activate(dialog(), mnewhunter_ok_view));
    EXPECT_TRUE(dialog()->visible);
    EXPECT_FALSE(hunter_handover.confirmed);
}

TEST_F(mhunter_screen_t, editing_keeps_the_name_and_a_model_step_wraps_and_puts_the_hat_back_to_0)
{
    make_profile("ann.def", "Ann", "model = 0 hat = 2");
    make_current("ann.def");
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(screen_activate(window, mhunter_edit_view));
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(screen_value(dialog(), mnewhunter_caption_view), "@@mm_edithunter@@");
    EXPECT_FALSE(screen_active(dialog(), mnewhunter_name_view));
    EXPECT_EQ(hunter_handover.hat, 2);
    ASSERT_TRUE(screen_activate(dialog(), mnewhunter_previous_view));
    EXPECT_EQ(hunter_handover.model, 1);   // from the first model to the last
    EXPECT_EQ(hunter_handover.hat, 0);
    ASSERT_TRUE(screen_activate(dialog(), mnewhunter_next_view));
    EXPECT_EQ(hunter_handover.model, 0);   // past the last to the first
    ASSERT_TRUE(screen_activate(dialog(), mnewhunter_next_view));
    ASSERT_TRUE(screen_activate(dialog(), mnewhunter_ok_view));
    EXPECT_TRUE(window->visible);
    const def_obj_t* hunter = game_get_profile()->get_hunter();
    EXPECT_EQ(hunter->get_int("model", -1), 1);
    EXPECT_EQ(hunter->get_int("hat", -1), 0);
    EXPECT_STREQ(hunter->get_dvalue("name", ""), "Ann");
    pprofile_t stored;
    ASSERT_TRUE(stored.set_file_name("ann.def", false));
    ASSERT_TRUE(stored.load());
    EXPECT_EQ(stored.get_hunter()->get_int("model", -1), 1);

    // Shown again without the dialog, the screen acts on nothing.
    ASSERT_TRUE(game_get_profile()->get_hunter()->set_int("model", 0));
    (void)ui_whide(window->item);
    (void)ui_wshow(window->item, 0);
    EXPECT_EQ(game_get_profile()->get_hunter()->get_int("model", -1), 0);
}

// ---- Deleting ----------------------------------------------------------------------------------

TEST_F(mhunter_screen_t, deleting_the_last_of_three_selects_the_second)
{
    make_profile("a.def", "Al");
    make_profile("b.def", "Bo");
    make_profile("c.def", "Cy");
    make_current("c.def");
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(screen_selected_row(window, mhunter_list_view), 2);
    ASSERT_TRUE(screen_activate(window, mhunter_delete_view));
    ASSERT_TRUE(screen_box_open("messagebox"));
    EXPECT_EQ(screen_value(ui_window_of(ui_wget("modal", "messagebox")), 11), "Delete Cy?");
    ASSERT_TRUE(screen_answer_box("messagebox", 1));
    run_frames(1);
    EXPECT_FALSE(saved("c.def"));
    EXPECT_EQ(screen_rows(window, mhunter_list_view), (std::vector<std::string>{"a.def", "b.def"}));
    EXPECT_EQ(screen_selected_row(window, mhunter_list_view), 1);
    EXPECT_EQ(current_file(), "b.def");
    EXPECT_EQ(last_profile(), "b.def");
    EXPECT_EQ(screen_value(window, mhunter_name_view), "Bo");
}

TEST_F(mhunter_screen_t, no_answers_no_and_the_profile_stays)
{
    make_profile("a.def", "Al");
    make_current("a.def");
    ASSERT_NE(open(), nullptr);
    ASSERT_TRUE(screen_activate(window, mhunter_delete_view));
    ASSERT_TRUE(screen_answer_box("messagebox", 2));
    run_frames(2);
    EXPECT_TRUE(saved("a.def"));
    EXPECT_FALSE(hdl->pending_delete);
}

// The last name the variable holds comes with or without the extension: the file is named once.
TEST_F(mhunter_screen_t, deleting_the_only_profile_empties_the_list_and_names_it_after_g_last_profile)
{
    for (const char* last : {"solo.def", "solo"}) {
        SCOPED_TRACE(last);
        make_profile("solo.def", "Solo");
        make_current("solo.def");
        exec(std::string("set g_last_profile ") + last);
        ASSERT_NE(open(), nullptr);
        ASSERT_EQ(screen_rows(window, mhunter_list_view).size(), 1u);
        ASSERT_TRUE(screen_activate(window, mhunter_delete_view));
        ASSERT_TRUE(screen_answer_box("messagebox", 1));
        run_frames(1);
        EXPECT_FALSE(saved("solo.def"));
        EXPECT_TRUE(screen_rows(window, mhunter_list_view).empty());
        EXPECT_EQ(current_file(), "solo.def");
        EXPECT_STREQ(game_get_profile()->get_hunter()->get_dvalue("name", ""), "@@g_pp_unnamed@@");
        ASSERT_TRUE(game_get_bridge()->remove_window(window->item));
    }
}

// ---- A profile that does not load --------------------------------------------------------------

// The file went bad after the listing: its selection reports it and leaves the defaults current,
// and neither the next selection nor the end of the program writes them over it.
TEST_F(mhunter_screen_t, a_profile_that_fails_to_load_is_never_saved_over_its_file)
{
    make_profile("good.def", "Good");
    make_profile("bad.def", "Bad");
    make_current("good.def");
    ASSERT_NE(open(), nullptr);
    ASSERT_EQ(screen_rows(window, mhunter_list_view), (std::vector<std::string>{"bad.def", "good.def"}));
    const std::string damaged = "hunter { name = \"unterminated";
    write_raw("bad.def", damaged);

    select(0);
    EXPECT_EQ(log_count_containing(msg_error, "cannot load bad.def ("), 1);
    EXPECT_EQ(current_file(), "bad.def");
    select(1);
    EXPECT_EQ(current_file(), "good.def");
    EXPECT_STREQ(game_get_profile()->get_hunter()->get_dvalue("name", ""), "Good");
    EXPECT_EQ(bytes_of("bad.def"), damaged);

    select(0);
    exec("quit");
    run_frames(2);
    ASSERT_EQ(host_process_count(), 0);
    EXPECT_EQ(bytes_of("bad.def"), damaged);
    EXPECT_GE(log_count_containing(msg_error, "[pprofile_t] cannot save bad.def"), 1);
}

}  // namespace

namespace {

// The shipped files: the main menu opens the screen, the screen its dialog, and each leads back.
class mhunter_shipped_t : public game_client_test_t {};

// The quads a frame drew before the view's 3D pass (the frame's call log: "draw_ui(<context>,
// <quads>)" before "draw_ui_scene(<context>, <view id>)"); -1 when the view drew no scene.
i32 quads_before_scene(u32 view_id)
{
    const std::string pass = ", " + std::to_string(view_id) + ")";
    i32 quads = 0;
    for (i32 i = 0; i < host_gfx_call_count(); ++i) {
        const std::string call = host_gfx_call(i);
        if (call.rfind("draw_ui_scene(", 0) == 0 && call.size() > pass.size() && call.compare(call.size() - pass.size(), pass.size(), pass) == 0)
            return quads;
        unsigned count = 0;
        if (call.rfind("draw_ui(", 0) == 0 && std::sscanf(call.c_str(), "draw_ui(%*[^,], %u)", &count) == 1) quads += static_cast<i32>(count);
    }
    return -1;
}

// The hunter previews stand on a stage of their own, not on whatever part of the front end's
// scene lies behind them (the boulder of the valley): every point of the preview's rectangle lies
// under an opaque picture drawn before the hunter.
TEST_F(mhunter_shipped_t, the_hunter_previews_stand_on_a_stage_of_their_own)
{
    struct preview_case_t { const char* name; const char* layout; u32 preview; };
    const preview_case_t cases[] = {
        {"hunter", "/ui/mhunter.esc", mhunter_preview_view},
        {"eq_camos", "/ui/meq_camos.esc", meq_camos_preview_view},
        {"new_hunter", "/ui/mnewhunter.esc", mnewhunter_preview_view},
    };
    boot_shipped_front_end();
    for (const preview_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        c_item_t* item = game_get_bridge()->insert_window("menu", c.name, 0, c.layout);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(ui_wshow(item, 0));
        run_frames(3);
        host_gfx_clear_calls();
        run_frames(1);
        const ui_view_t* preview = ui_window_of(item)->find_view(c.preview);
        ASSERT_NE(preview, nullptr);
        const i32 before = quads_before_scene(c.preview);
        ASSERT_GE(before, 0) << "the preview drew no scene";
        const ui_rect_t& r = preview->rect;
        for (int gx = 0; gx <= 4; ++gx)
            for (int gy = 0; gy <= 4; ++gy) {
                const f32 x = r.left + (r.right - r.left) * (0.05f + 0.225f * gx), y = r.bottom + (r.top - r.bottom) * (0.05f + 0.225f * gy);
                bool covered = false;
                for (i32 i = 0; i < before && !covered; ++i) {
                    const ui_draw_item_t* q = host_gfx_ui_item(i);
                    covered = q->quad.glyph < 0 && !q->quad.hidden && (q->quad.color >> 24) == 0xff && q->quad.box.left <= x &&
                              q->quad.box.right >= x && q->quad.box.bottom <= y && q->quad.box.top >= y;
                }
                EXPECT_TRUE(covered) << "the scene shows behind the hunter at (" << x << ", " << y << ")";
            }
        (void)ui_whide(item);
    }
}

TEST_F(mhunter_shipped_t, the_main_menu_opens_the_screen_on_the_current_hunter_and_back_leads_home)
{
    boot_shipped_front_end();
    host_messages_reset();
    click_view("menu", "main", mmain_hunter_button);
    ASSERT_TRUE(window_shown("menu", "hunter"));
    ui_window_t* screen = ui_window_of(ui_wget("menu", "hunter"));
    EXPECT_EQ(screen_rows(screen, mhunter_list_view), std::vector<std::string>{"unnamed.def"});
    EXPECT_EQ(screen_selected_row(screen, mhunter_list_view), 0);
    EXPECT_EQ(screen_value(screen, mhunter_hits_view), "0 (0%)");
    click_view("menu", "hunter", mhunter_new_view);
    ASSERT_TRUE(window_shown("menu", "new_hunter"));
    EXPECT_EQ(screen_value(ui_window_of(ui_wget("menu", "new_hunter")), mnewhunter_caption_view), "@@mm_newhunter@@");
    click_view("menu", "new_hunter", mnewhunter_cancel_view);
    ASSERT_TRUE(window_shown("menu", "hunter"));
    click_view("menu", "hunter", mhunter_back_view);
    EXPECT_TRUE(window_shown("menu", "main"));
    for (const log_line_t& line : log_lines()) EXPECT_NE(line.level, msg_error) << line.text;
}

}  // namespace
