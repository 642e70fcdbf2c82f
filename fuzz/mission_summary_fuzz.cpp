// libFuzzer target of the missions screen's reading: the bytes are a mission file in the
// folder "/missions", which the screen lists; the text read as a definition pool is then
// summarised (area, time of day, weather, briefing, species slots, bonuses with their zero ranges
// and time limit), its gear section copied and preselected into the hunter's gear pool, and the
// gear summarised. Whatever the text holds, the lists stay within their rows: the gear summary
// keeps its two weapon and eight item rows filled, and a listed mission is one with "general".
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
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
#include "ui/menus/gear/gear_readers.h"
#include "ui/menus/menus.h"

namespace {

constexpr const char* game_def =
    "map_areas { valley { name = \"Valley\" weather { fog { name = \"Fog\" } rain { name = \"Rain\" } } } }\n"
    "species { deer { name = \"Deer\" slot_full = \"/d.mat\" } boar { name = \"%s%n\" slot_full = \"/b.mat\" } }\n";

constexpr const char* equipment_def =
    "weapon_base { } eqitem_base { }\n"
    "rifle : weapon_base { category = \"rifles\" zero_range = 200 icon = \"r\" short = \"R\" }\n"
    "bow : weapon_base { category = \"bows\" zero_range = 30 icon = \"b\" short = \"B\" }\n"
    "scope_4x { short = \"4x\" }\n"
    "calls : eqitem_base { category = \"calls\" icon = \"c\" glow = \"g\" }\n";

constexpr const char* player_def = "hunters { camo_types { camo00 { icon = \"/camo.mat\" } } }\n";

constexpr const char* layout =
    "entity \"ui.handler.menu.missions\" { }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"20\" \"area\" : \"0 400 700 300\" } }\n"
    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"200\" \"area\" : \"400 1000 700 680\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"210\" \"area\" : \"400 700 600 500\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"220\" \"area\" : \"700 1000 600 500\" } }\n"
    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"225\" \"area\" : \"400 500 500 400\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"230\" \"area\" : \"500 700 500 400\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"240\" \"area\" : \"700 1000 500 400\" } }\n"
    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"260\" \"area\" : \"400 1000 400 300\" } }\n"
    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"280\" \"area\" : \"400 1000 300 280\" } }\n";

const entity_reg_t screen_classes[] = {
    tk_entity_reg<mmissionshdl_t>("ui.handler.menu.missions"), tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
    tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),    tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
    tk_entity_reg<ui_group_e>("ui.comp.group"),
};

struct summary_fuzz_t {
    std::string missions;          // host folder mounted at "/missions"
    c_item_t* window = nullptr;    // the missions screen's window; lives for the run
    mmissionshdl_t* screen = nullptr;
    def_pool_t defs;               // the game definitions above
};

summary_fuzz_t& setup()
{
    static summary_fuzz_t* fuzz = nullptr;
    if (fuzz) return *fuzz;
    map_fuzz_bind();
    fuzz = new summary_fuzz_t;   // lives for the whole run
    for (const entity_reg_t& record : screen_classes) (void)entity_register(&record);
    if (esc_register_loader() == 0) __builtin_trap();
    fuzz_mount_texts("/defs", {{"game.def", game_def}, {"equipment.def", equipment_def}, {"player.def", player_def}});
    fuzz_mount_texts("/ui", {{"mmissions.esc", layout}});
    fuzz->missions = fuzz_temp_folder("fuzz-missions");
    if (tw__vfs_mount_device("/missions", fuzz->missions.c_str(), 0, 0) < 0) std::abort();
    (void)game_module_data_init();
    fuzz->window = ui_winsert("menu", "user_missions", 0, "/ui/mmissions.esc", false);
    const ui_window_t* window = ui_window_of(fuzz->window);
    fuzz->screen = window ? dynamic_cast<mmissionshdl_t*>(window->get_handler()) : nullptr;
    if (!fuzz->screen || !fuzz->defs.read_from(game_def, -1, "game.def")) __builtin_trap();
    return *fuzz;
}

u32 rows_of(c_item_t* window, u32 id)
{
    const ui_window_t* w = ui_window_of(window);
    const auto* list = w && w->root ? dynamic_cast<ui_list_t*>(w->root->find_component(id, false)) : nullptr;
    return list ? list->item_count() : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    summary_fuzz_t& fuzz = setup();
    const std::string file = fuzz.missions + "/fuzz.def";
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out) std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    def_pool_t mission;
    const bool read = mission.read_from(reinterpret_cast<const char*>(data), static_cast<i32>(size), "fuzz.def");
    const i32 listed = fuzz.screen->list_missions();
    if (listed < 0 || listed > 1) __builtin_trap();
    if (read) {
        fuzz_accept();
        mmissionshdl_t::show_summary(fuzz.window, &fuzz.defs, &mission);
        (void)take_file_gear(&mission);
        mmissionshdl_t::show_gear_summary(fuzz.window);
        if (rows_of(fuzz.window, summary_weapons_view) < summary_weapon_rows ||
            rows_of(fuzz.window, summary_items_view) < summary_item_rows || rows_of(fuzz.window, summary_species_view) > 3)
            __builtin_trap();
    }
    fuzz_forget_messages();
    return 0;
}
