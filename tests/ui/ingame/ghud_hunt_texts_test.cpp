// What the hunt's screens say on the data the build ships, read from the frame the UI drew: a
// hit's message with its bonus pictures above the zone it struck stays inside its box and clear
// of the scope's cross hairs; the score window's bonus rows show pictures of their own, one for
// each bonus of the table, and the penalty is named once.
#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "actors/actors.h"
#include "ai/ai.h"
#include "module/base/level_goals.h"
#include "tests/support/gcc_bounds_warnings.h"
#include "world/world.h"
#include "module/module.h"
#include "rules/rules.h"
#include "testkit/hunt_driver.h"
#include "tests/module/entry/client_fixture.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_frame.h"
#include "tolv/ui_window.h"
#include "ui/ingame/ingame.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr f32 slack = 1.0f;              // reference units a quad may pass an edge by
constexpr f32 stealth_range = 400.0f;   // world units: 8.7 yards, a stealth bonus of +5
constexpr i32 lungs_part = 3;            // the deer's hit part "c_lungs"
constexpr f32 yards_per_unit = 0.021872265f;

// The texture a material of the built data folder names ("texture0"), or "" for a material of
// one colour.
std::string material_texture(const std::string& material)
{
    std::ifstream in(std::string(TW_BIN_DIR) + "/data" + material);
    std::stringstream text;
    text << in.rdbuf();
    const std::string body = text.str();
    const size_t key = body.find("texture0");
    if (key == std::string::npos) return "";
    const size_t open = body.find('"', key), close = open == std::string::npos ? open : body.find('"', open + 1);
    return close == std::string::npos ? "" : body.substr(open + 1, close - open - 1);
}

bool inside(const ui_rect_t& box, const ui_rect_t& area)
{
    return box.left >= area.left - slack && box.right <= area.right + slack && box.bottom >= area.bottom - slack &&
           box.top <= area.top + slack;
}

bool overlap(const ui_rect_t& a, const ui_rect_t& b)
{
    return std::min(a.right, b.right) > std::max(a.left, b.left) && std::min(a.top, b.top) > std::max(a.bottom, b.bottom);
}

// The rectangle of a view, left below right and bottom below top.
ui_rect_t area_of(const ui_view_t* view)
{
    ui_rect_t r = view->rect;
    if (r.left > r.right) std::swap(r.left, r.right);
    if (r.bottom > r.top) std::swap(r.bottom, r.top);
    return r;
}

class ghud_hunt_texts_t : public game_client_test_t {
protected:
    game_world_proc* w = nullptr;
    level_ctrl_t* level = nullptr;
    ghudhdl_t* hud = nullptr;

    // The demo mission, its stealth and heart-shot bonuses on, once play has begun. Armed, the
    // valley is entered first with "map", which hands the hunter every weapon and item, the
    // .30-06 with its 4x scope first, as the missions screen hands him the mission's gear.
    void start_mission(bool armed = false)
    {
        if (armed) {
            // As the program starts with the built data folder for its project.
            ASSERT_GE(tw__vfs_mount_device("/", TW_BIN_DIR "/data", 0, 0), 0);
            boot({"-project", TW_BIN_DIR "/data"});
            run_frames(2);
            exec("set g_bullet_time 0");
            host_messages_reset();
            for (const char* command : {"map demo_hunt", "start /missions/demo_stag.def"}) {
                exec(command);
                run_frames(2);
                for (int i = 0; i < 600 && !(world() && world()->bridge && world()->bridge->scene_ready); ++i) run_frames(1);
            }
            w = world() && world()->bridge && world()->bridge->scene_ready ? world() : nullptr;
        } else {
            w = enter_shipped_demo("start /missions/demo_stag.def");
        }
        ASSERT_NE(w, nullptr);
        run_frames(30);
        level = dynamic_cast<level_ctrl_t*>(static_cast<entity_base_t*>(w->bridge->get(slot_level_ctrl)->data));
        hud = ghudhdl_of(w->bridge);
        ASSERT_NE(level, nullptr);
        ASSERT_NE(hud, nullptr);
        ASSERT_GE(level->animal_count, 2) << "the demo mission's animals";
    }
    // A lung shot as a player fires it: the stag stalked to within reach units, the recurve bow
    // taken with the weapon key (G), up from the crouch (F1) and a step to the right (D) while a
    // trunk or a rock stands between him and the stag's lungs, the bow raised (Space) and its
    // sights taken (the middle button), the sights held on the lungs behind the stag's shoulder,
    // where a bow is aimed, and the arrow loosed (the left button), which stops in the first part
    // it meets; done once the level has taken the hit.
    void fire_lung_shot(f32 reach)
    {
        hunt_driver_t hunt;   // plays the game booted here through the host's input
        ai_simple_t* stag = hunt.animal("stag");
        ASSERT_NE(stag, nullptr);
        ASSERT_TRUE(hunt.stalk_to(stag, reach, 60 * 60 * 2)) << hunt.failure;
        const auto bow = [&hunt] { return hunt.weapon() && hunt.weapon()->weapon_kind == weapon_kind_bow; };
        for (int step = 0; step < 8 && !bow(); ++step) {
            hunt.tap("G");
            (void)hunt.run_until(bow, 60);
        }
        ASSERT_TRUE(bow()) << "the weapon key never brought the bow";
        hunt.tap("F1");
        hunt.run(60);
        const auto in_the_open = [&] {
            placement_t eye;
            vec3 lungs;
            hunt.hunter()->get_camera(&eye);
            if (!hunt.aim_point(stag, &lungs)) return false;
            // The arrow's own trace: it passes through grass and leaves.
            constexpr u16 passed[] = {10, 14};
            const cd_filter_t filter{&cd_filter_by_mode, 5};
            return phys_trace(w->physics(), &eye.position, &lungs, &filter, passed, 2, 0) == nullptr;
        };
        for (int step = 0; step < 8 && !in_the_open(); ++step) {
            hunt.give("in_press D");
            hunt.run(20);
            hunt.give("in_release D");
            hunt.run(10);
        }
        ASSERT_TRUE(in_the_open()) << "the stag's lungs stand behind cover";
        hunt.tap("SPACE");
        const auto raised = [&hunt] { return hunt.weapon() && hunt.weapon()->hand_state == hand_raised; };
        ASSERT_TRUE(hunt.run_until(raised, 240)) << "the bow raised";
        hunt.tap("MOUSE3");
        ASSERT_TRUE(hunt.run_until([&] { return raised() && hunt.weapon()->aiming; }, 240)) << "the sights taken";
        ASSERT_TRUE(hunt.aim_at(stag, 300)) << hunt.failure;
        const f32 range = hunt_flat_distance(hunt.hunter()->position, stag->position);
        hunt.tap("MOUSE1");
        ASSERT_TRUE(hunt.run_until([&] { return level->shots > 0 && level->hit_code != level_hit_none; }, 240))
            << "the arrow struck nothing, " << range << " units off";
        EXPECT_EQ(stag->hit_part_mask & ~((1u << lungs_part) | 1u), 0u) << "parts struck besides the lungs and the body";
        ASSERT_NE(stag->hit_part_mask & (1u << lungs_part), 0u) << "the lungs were not struck";
        ASSERT_LT(range * yards_per_unit, 15.0f) << "the shot from " << range << " units earns no stealth bonus";
    }
    // The hit on an animal from stealth_range that the animal reports for the part struck.
    void hit(i32 animal, i32 part)
    {
        f32 values[hunt_part_count] = {};
        values[part] = 1.0f;
        level->eval_hit(1.0f, stealth_range, animal, 1u << part, true, values);
    }
    // The quads the last frame drew for a view of a window layer, in drawing order.
    static std::vector<const ui_draw_item_t*> drawn(u32 view_id, i32 layer)
    {
        std::vector<const ui_draw_item_t*> out;
        const ui_draw_list_t* list = ui_frame_list();
        for (u32 i = 0; list && i < list->count; ++i)
            if (list->items[i].view_id == view_id && list->items[i].window_layer == layer && !list->items[i].quad.hidden)
                out.push_back(&list->items[i]);
        return out;
    }
};

// An arrow loosed into the stag's lungs from within 15 yards earns the stealth bonus: the message
// line shows the bonus's picture and, below it, "Lung shot!", both inside the line's box; with a
// rifle's scope up no cross hair lies over either.
TEST_F(ghud_hunt_texts_t, a_lung_shots_message_keeps_its_two_lines_in_its_box_clear_of_the_scope)
{
    ASSERT_NO_FATAL_FAILURE(start_mission(true));
    ASSERT_NO_FATAL_FAILURE(fire_lung_shot(550.0f));
    run_frames(2);
    const ui_view_t* line = hud->window->find_view(ghud_message_view);
    ASSERT_NE(line, nullptr);
    const ui_rect_t box = area_of(line);
    const i32 layer = hud->window->layer;
    std::vector<const ui_draw_item_t*> said;   // the icon and the glyphs, not the box
    ui_rect_t icon{}, text{1e9f, -1e9f, -1e9f, 1e9f};
    bool has_icon = false;
    std::string words;
    for (const ui_draw_item_t* item : drawn(ghud_message_view, layer)) {
        const bool stealth = item->src && std::string(item->src) == level_goal_table[goal_row_stealth].icon;
        if (item->quad.glyph > ' ') {
            words += static_cast<char>(item->quad.glyph);
            text = {std::min(text.left, item->quad.box.left), std::max(text.right, item->quad.box.right),
                    std::max(text.top, item->quad.box.top), std::min(text.bottom, item->quad.box.bottom)};
        } else if (!stealth) {
            continue;
        } else {
            icon = item->quad.box;
            has_icon = true;
        }
        said.push_back(item);
        EXPECT_TRUE(inside(item->quad.box, box)) << (item->src ? item->src : std::string(1, static_cast<char>(item->quad.glyph)))
                                                 << " at " << item->quad.box.left << ", " << item->quad.box.bottom
                                                 << " outside " << box.left << " .. " << box.right << ", " << box.bottom
                                                 << " .. " << box.top;
    }
    EXPECT_EQ(words, "Lungshot!");
    ASSERT_TRUE(has_icon) << "the stealth bonus's picture";
    EXPECT_GE(icon.bottom, text.top - slack) << "the bonus's picture stands above the words";

    // The rifle's scope overlay as the weapon shows it, in place of the bow's sights: its cross
    // hairs lie above the HUD.
    if (c_item_t* sights = ui_wget("weapon", "scope")) { ASSERT_TRUE(w->bridge->remove_window(sights)); }
    c_item_t* scope = w->bridge->insert_window("weapon", "scope", 20, "/ui/weapons/scope.esc");
    ASSERT_NE(scope, nullptr);
    ASSERT_TRUE(ui_wshow(scope, 0));
    run_frames(2);
    const ui_draw_list_t* list = ui_frame_list();
    u32 cross_hairs = 0;
    for (u32 i = 0; i < list->count; ++i) {
        const ui_draw_item_t& cover = list->items[i];
        if (cover.window_layer != ui_window_of(scope)->layer || cover.quad.glyph >= 0 || cover.quad.hidden) continue;
        ++cross_hairs;
        for (const ui_draw_item_t* item : drawn(ghud_message_view, layer))
            if (std::find(said.begin(), said.end(), item) != said.end() || item->quad.glyph > ' ' ||
                (item->src && std::string(item->src) == level_goal_table[goal_row_stealth].icon)) {
                EXPECT_FALSE(overlap(cover.quad.box, item->quad.box))
                    << "a cross hair at " << cover.quad.box.left << ", " << cover.quad.box.bottom << " over the message";
            }
    }
    EXPECT_GE(cross_hairs, 6u);
}

// The demo mission played to a bag and a lost animal: the first animal struck in the heart from
// 8.7 yards, killed and bagged, the second killed and left. The score window's bonus rows show a
// picture of each bonus earned, each its own, and the penalty is named once, with its points.
TEST_F(ghud_hunt_texts_t, the_score_window_pictures_each_bonus_and_names_the_penalty_once)
{
    start_mission();
    hit(0, 11);   // the heart
    level->end_shot();
    level->animal_died(0, true);
    ASSERT_TRUE(level->animal_bagged(0));
    level->animal_died(1, true);
    run_frames(2);
    hud->open_score(true, true);
    run_frames(3);
    ui_window_t* score = ui_window_of(ui_wget("game_dlg", "score"));
    ASSERT_TRUE(score && score->visible);

    // The bonus rows: each drawn picture a texture of its own.
    std::set<std::string> bonus_icons;
    for (const level_goal_def_t& row : level_goal_table) bonus_icons.insert(row.icon);
    std::map<std::string, std::string> pictures;   // icon -> texture
    const ui_draw_list_t* list = ui_frame_list();
    for (u32 i = 0; i < list->count; ++i) {
        const ui_draw_item_t& item = list->items[i];
        if (item.window_layer != score->layer || !item.src || !bonus_icons.count(item.src) || item.view_id == 230) continue;
        pictures.emplace(item.src, material_texture(item.src));
    }
    EXPECT_TRUE(pictures.count(level_goal_table[goal_row_stealth].icon)) << "the stealth bonus's row";
    EXPECT_TRUE(pictures.count(level_goal_table[goal_row_vitalheart].icon)) << "the heart-shot bonus's row";
    std::set<std::string> textures;
    for (const auto& [icon, texture] : pictures) {
        EXPECT_NE(texture, "") << icon << " is one colour, no picture";
        textures.insert(texture);
    }
    EXPECT_EQ(textures.size(), pictures.size()) << "two bonuses show the same picture";

    // Every text the window drew, one view after another: "Penalty" once, and its points.
    std::string said;
    u32 last_view = ~0u;
    for (u32 i = 0; i < list->count; ++i) {
        const ui_draw_item_t& item = list->items[i];
        if (item.window_layer != score->layer || item.quad.glyph <= ' ') continue;
        if (item.view_id != last_view) said += '|';
        last_view = item.view_id;
        said += static_cast<char>(item.quad.glyph);
    }
    size_t named = 0;
    for (size_t at = said.find("Penalty"); at != std::string::npos; at = said.find("Penalty", at + 1)) ++named;
    EXPECT_EQ(named, 1u) << said;
    char penalty[64] = {};
    (void)list->text_of(80, penalty, sizeof penalty);
    EXPECT_NE(std::string(penalty).find_first_of("0123456789"), std::string::npos) << penalty;
}

// Every bonus of the table is shown by a picture of its own: its icon's material names a texture
// the build drew, and no two bonuses share one.
TEST(ghud_bonus_icons, each_bonus_has_a_picture_of_its_own)
{
    std::set<std::string> textures;
    for (const level_goal_def_t& row : level_goal_table) {
        SCOPED_TRACE(row.icon);
        const std::string texture = material_texture(row.icon);
        ASSERT_NE(texture, "") << "one colour, no picture";
        std::string png = texture.substr(0, texture.rfind('.')) + ".png";
        TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
        EXPECT_TRUE(std::ifstream(std::string(TW_BIN_DIR) + "/data" + png).good()) << png;
        TW_GCC_BOUNDS_WARNINGS_ON
        EXPECT_TRUE(textures.insert(texture).second) << "shared with another bonus";
    }
}

}  // namespace
