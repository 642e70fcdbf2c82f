// libFuzzer target of the challenges screen's reading: the bytes are "/defs/challenges.def". Each
// run opens the screen afresh (so the file is read again), lists the tiers, fills the remembered
// tier and selects its challenge, then starts it. Whatever the text holds, the lists stay within
// the hundred tiers and challenges the keys can number, the selected path is one the list shows,
// and a start queues "start" with the path as one quoted word.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "fuzz/map_fuzz.h"
#include "module/module.h"
#include "testkit/entity_class.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/entity_reg.h"
#include "tolv/esc_block.h"
#include "tolv/ui_window.h"
#include "ui/menus/menus.h"

namespace {

constexpr const char* game_def =
    "map_areas { valley { name = \"Valley\" } }\n"
    "species { deer { name = \"Deer\" score_max = 200 slot_full = \"/d.mat\" } }\n";

constexpr const char* equipment_def =
    "weapon_base { } eqitem_base { }\n"
    "rifle : weapon_base { category = \"rifles\" icon = \"r\" short = \"R\" }\n";

// Two readable challenges (one with a blank and a quote in its name) and one without "general".
constexpr const char* mission =
    "general { area = \"valley\" name = \"%s%d\" } gear { rifles = \"*\" \"rifles(rifle)\" = \"*\" }\n"
    "checkpoints { cp00 { } } goals { slot0 = \"deer\" }\n"
    "animals { a00 { species = \"deer\" score = 200.0 bonus_tag = true } }\n";
constexpr const char* no_general = "goals { }\n";

constexpr const char* layout =
    "entity \"ui.handler.menu.challenges\" { }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"2\" \"area\" : \"0 100 100 50\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"5\" \"area\" : \"0 400 700 600\" } }\n"
    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"10\" \"area\" : \"0 400 600 580\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"20\" \"area\" : \"0 400 580 300\" } }\n"
    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"30\" \"area\" : \"0 400 300 280\" } }\n"
    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"40\" \"area\" : \"0 400 280 260\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"210\" \"area\" : \"400 700 600 500\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"230\" \"area\" : \"500 700 500 400\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"240\" \"area\" : \"700 1000 500 400\" } }\n";

const entity_reg_t screen_classes[] = {
    tk_entity_reg<mchallengeshdl_t>("ui.handler.menu.challenges"), tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
    tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),       tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
    tk_entity_reg<ui_group_e>("ui.comp.group"),
};

host_api_t table;            // the module's host table, its command queue recorded
std::string last_command;    // what the screen queued last

void record_command(const char* text)
{
    last_command = text ? text : "";
}

std::string folder;          // host folder mounted at "/defs"

std::string mission_text(const char* name, int n)
{
    char text[1024];
    std::snprintf(text, sizeof text, mission, name, n);
    return text;
}

void setup()
{
    static bool ready = false;
    if (ready) return;
    ready = true;
    map_fuzz_bind();
    (void)module_bind_host_table(&table);
    table.cmd_execute = &record_command;
    for (const entity_reg_t& record : screen_classes) (void)entity_register(&record);
    if (esc_register_loader() == 0) __builtin_trap();
    folder = fuzz_mount_texts("/defs", {{"game.def", game_def}, {"equipment.def", equipment_def}});
    (void)fuzz_mount_texts("/missions", {{"a.def", mission_text("Stag ", 1).c_str()},
                                         {"b b.def", mission_text("\\\"quoted\\\" ", 2).c_str()},
                                         {"c.def", no_general}});
    (void)fuzz_mount_texts("/ui", {{"mchallenges.esc", layout}});
    (void)game_module_data_init();
}

const ui_list_t* list_of(const ui_window_t* window, u32 id)
{
    return window && window->root ? dynamic_cast<ui_list_t*>(window->root->find_component(id, false)) : nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    FILE* out = std::fopen((folder + "/challenges.def").c_str(), "wb");
    if (!out) std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    def_pool_t tiers;
    if (tiers.read_from(reinterpret_cast<const char*>(data), static_cast<i32>(size), "challenges.def")) fuzz_accept();
    // The profile remembers a choice from the input's first bytes, so that other tiers and
    // challenges than the first are reached.
    def_obj_t* remembered = game_get_profile()->get_object("challenges");
    (void)remembered->set_int("last_tier", size > 0 ? data[0] % 4 : 0);
    (void)remembered->set_int("last_mission", size > 1 ? data[1] % 4 : 0);
    (void)remembered->set_int("tier_award", award_gold, 0);

    c_item_t* item = ui_winsert("menu", "challenges", 0, "/ui/mchallenges.esc", false);
    const ui_window_t* window = ui_window_of(item);
    auto* screen = window ? dynamic_cast<mchallengeshdl_t*>(window->get_handler()) : nullptr;
    if (!screen) __builtin_trap();
    (void)ui_wshow(item, 0);
    const ui_list_t* tier_list = list_of(window, challenges_tier_list_view);
    const ui_list_t* challenges = list_of(window, challenges_list_view);
    if (!tier_list || !challenges || tier_list->item_count() > profile_max_tiers ||
        challenges->item_count() > profile_max_tiers)
        __builtin_trap();
    bool listed = screen->selected_path[0] == '\0';
    ui_list_item_t row;
    row.mask = ui_item_text;
    for (u32 i = 0; i < challenges->item_count(); ++i)
        if (challenges->get_item(i, &row) && std::strcmp(row.text, screen->selected_path) == 0) listed = true;
    if (!listed) __builtin_trap();
    last_command.clear();
    ui_act_param_t param{};
    ui_view_t* start = window->root->find_component(challenges_start_view, false);
    if (!start) __builtin_trap();
    (void)screen->handle(start, ui_act_activate, &param);
    // A queued start is "start" and one quoted word.
    if (!last_command.empty() && (last_command.rfind("start \"", 0) != 0 || last_command.back() != '"'))
        __builtin_trap();
    (void)ui_wremove(item);
    fuzz_forget_messages();
    return 0;
}
