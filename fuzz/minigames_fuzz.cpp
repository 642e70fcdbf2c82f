// libFuzzer target of the mini games screen's reading: the bytes are "/defs/minigames.def". Each
// run opens the screen afresh (so the file is read again), shows each of the five games and
// starts it. Whatever the text holds, every game it has shows five result rows, its weapon is one
// record of the equipment at most, exactly one of the weapons and fixed-weapon views is active,
// and a start queues "map" with the game's map as one quoted word.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

constexpr const char* equipment_def =
    "weapon_base { } eqitem_base { }\n"
    "rifle : weapon_base { category = \"rifles\" icon = \"r\" short = \"R\" }\n"
    "bow : weapon_base { category = \"bows\" icon = \"b\" short = \"B\" }\n";

constexpr const char* layout =
    "entity \"ui.handler.menu.minigames\" { }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 100 50\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"10\" \"area\" : \"0 100 700 650\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"20\" \"area\" : \"0 100 650 600\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"30\" \"area\" : \"0 100 600 550\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"31\" \"area\" : \"0 100 550 500\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"32\" \"area\" : \"0 100 500 450\" } }\n"
    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"40\" \"area\" : \"200 1000 700 600\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"60\" \"area\" : \"200 1000 600 400\" } }\n"
    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"70\" \"area\" : \"100 200 700 600\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"80\" \"area\" : \"200 400 300 250\" \"button_type\" : \"check\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"100\" \"area\" : \"400 600 300 250\" } }\n"
    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"110\" \"area\" : \"600 800 300 250\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"210\" \"area\" : \"200 600 400 300\" } }\n";

const entity_reg_t screen_classes[] = {
    tk_entity_reg<mminigameshdl_t>("ui.handler.menu.minigames"), tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
    tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),     tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
    tk_entity_reg<ui_group_e>("ui.comp.group"),
};

host_api_t table;            // the module's host table, its command queue recorded
std::string last_command;    // what the screen queued last

void record_command(const char* text)
{
    last_command = text ? text : "";
}

std::string folder;          // host folder mounted at "/defs"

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
    folder = fuzz_mount_texts("/defs", {{"equipment.def", equipment_def}});
    (void)fuzz_mount_texts("/ui", {{"mminigames.esc", layout}});
    (void)game_module_data_init();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    FILE* out = std::fopen((folder + "/minigames.def").c_str(), "wb");
    if (!out) std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    def_pool_t games;
    const bool read = games.read_from(reinterpret_cast<const char*>(data), static_cast<i32>(size), "minigames.def");
    if (read) fuzz_accept();
    // A remembered weapon for the archery range, from the input's first byte.
    def_obj_t* remembered = game_get_profile()->get_object("minigames");
    (void)remembered->set_value("last_weapon", size > 0 && data[0] % 2 ? "bow" : "", 0);

    c_item_t* item = ui_winsert("menu", "minigames", 0, "/ui/mminigames.esc", false);
    const ui_window_t* window = ui_window_of(item);
    auto* screen = window ? dynamic_cast<mminigameshdl_t*>(window->get_handler()) : nullptr;
    if (!screen) __builtin_trap();
    (void)ui_wshow(item, 0);
    ui_view_t* start = window->root->find_component(minigames_start_view, false);
    const auto* results = dynamic_cast<const ui_list_t*>(window->root->find_component(minigames_results_view, false));
    const ui_view_t* weapons = window->root->find_component(minigames_weapons_view, false);
    const ui_view_t* fixed = window->root->find_component(minigames_fixed_view, false);
    if (!start || !results || !weapons || !fixed) __builtin_trap();
    for (const minigame_entry_t& game : minigame_table) {
        ui_view_t* button = window->root->find_component(game.view, false);
        ui_act_param_t param{};
        if (!button) __builtin_trap();
        (void)screen->handle(button, ui_act_activate, &param);
        // A game the file lacks is reported and shows nothing new; one it has shows five rows.
        const bool present = read && games.find(game.object);
        if (present && (results->item_count() != minigames_rows || game_get_profile()->gear.count() > 1 ||
                        weapons->is_active() == fixed->is_active()))
            __builtin_trap();
        last_command.clear();
        (void)screen->handle(start, ui_act_activate, &param);
        if (!last_command.empty() && (last_command.rfind("map \"", 0) != 0 || last_command.back() != '"'))
            __builtin_trap();
    }
    (void)ui_wremove(item);
    fuzz_forget_messages();
    return 0;
}
