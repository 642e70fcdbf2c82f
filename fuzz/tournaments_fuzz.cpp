// libFuzzer target of the tournaments screen's reading: the bytes are "/tournaments/fuzz.def",
// beside one readable tournament. Each run opens the screen afresh (so the folder is listed and
// the first row selected), selects every listed row and presses start on it. Whatever the text
// holds, the list shows at most the two files, the selected path is one the list shows, the
// slots' densities stay within none to high, an authored start queues "start" with the path as
// one quoted word and a generated one "start" alone with exactly one drawn start position.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "actors/actors.h"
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
    "map_areas { valley { name = \"Valley\" path = \"/maps/valley\" } open { name = \"Open\" path = \"/maps/open\" } }\n"
    "species { deer { name = \"Deer\" slot_full = \"/d.mat\" } elk { name = \"Elk\" slot_full = \"/e.mat\" } }\n";

constexpr const char* equipment_def =
    "weapon_base { } eqitem_base { }\n"
    "rifle : weapon_base { category = \"rifles\" icon = \"r\" short = \"R\" }\n";

constexpr const char* valley_world =
    "entity \"player_start\" { evalues { \"position\" : \"500 10 500\" } }\n"
    "entity \"player_start\" { evalues { \"position\" : \"500 10 -19500\" } }\n";

constexpr const char* readable =
    "general { area = \"valley\" name = \"Cup\" tournament_id = 3 random_seed = 5 deadline = 2082758400 }\n"
    "gear { rifles = \"*\" } goals { slot0 = \"deer\" } tournament { a { type = \"deer\" density = 2 } }\n";

constexpr const char* layout =
    "entity \"ui.handler.menu.tournaments\" { }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1\" \"area\" : \"0 100 50 0\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"2\" \"area\" : \"0 100 100 50\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"20\" \"area\" : \"0 400 700 300\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"30\" \"area\" : \"100 200 100 50\" } }\n"
    "entity \"ui.comp.common.text\" { evalues { \"id\" : \"400\" \"area\" : \"0 400 300 280\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"510\" \"area\" : \"400 500 700 680\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"511\" \"area\" : \"500 700 700 680\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1010\" \"area\" : \"400 500 600 580\" } }\n"
    "entity \"ui.comp.common.button\" { evalues { \"id\" : \"1011\" \"area\" : \"500 700 600 580\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"210\" \"area\" : \"400 700 500 450\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"230\" \"area\" : \"500 700 450 400\" } }\n"
    "entity \"ui.comp.common.list\" { evalues { \"id\" : \"240\" \"area\" : \"700 1000 450 400\" } }\n";

const entity_reg_t screen_classes[] = {
    tk_entity_reg<mtournamentshdl_t>("ui.handler.menu.tournaments"), tk_entity_reg<ui_common_list_t>("ui.comp.common.list"),
    tk_entity_reg<ui_common_text_t>("ui.comp.common.text"),         tk_entity_reg<ui_common_button_t>("ui.comp.common.button"),
    tk_entity_reg<ui_group_e>("ui.comp.group"),                     tk_entity_reg<player_start_t>("player_start"),
};

host_api_t table;            // the module's host table, its command queue recorded
std::string last_command;    // what the screen queued last

void record_command(const char* text)
{
    last_command = text ? text : "";
}

std::string folder;          // host folder mounted at "/tournaments"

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
    (void)fuzz_mount_texts("/defs", {{"game.def", game_def}, {"equipment.def", equipment_def}});
    (void)fuzz_mount_texts("/maps/valley", {{"world.esc", valley_world}});
    folder = fuzz_mount_texts("/tournaments", {{"cup.def", readable}});
    (void)fuzz_mount_texts("/ui", {{"mtournaments.esc", layout}});
    (void)game_module_data_init();
}

const ui_list_t* list_of(const ui_window_t* window, u32 id)
{
    return window && window->root ? dynamic_cast<ui_list_t*>(window->root->find_component(id, false)) : nullptr;
}

// The screen's state after a selection or a start holds whatever the file said.
void check_screen(const mtournamentshdl_t* screen, const ui_list_t* list)
{
    bool listed = screen->selected_path[0] == '\0';
    ui_list_item_t row;
    row.mask = ui_item_text;
    for (u32 i = 0; i < list->item_count(); ++i)
        if (list->get_item(i, &row) && std::strcmp(row.text, screen->selected_path) == 0) listed = true;
    if (!listed) __builtin_trap();
    for (i32 density : screen->slot_density)
        if (density < 0 || density > tournament_max_density) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    setup();
    FILE* out = std::fopen((folder + "/fuzz.def").c_str(), "wb");
    if (!out) std::abort();
    std::fwrite(data, 1, size, out);
    std::fclose(out);

    def_pool_t file;
    if (file.read_from(reinterpret_cast<const char*>(data), static_cast<i32>(size), "fuzz.def") && file.find("general"))
        fuzz_accept();

    c_item_t* item = ui_winsert("menu", "tournaments", 0, "/ui/mtournaments.esc", false);
    const ui_window_t* window = ui_window_of(item);
    auto* screen = window ? dynamic_cast<mtournamentshdl_t*>(window->get_handler()) : nullptr;
    if (!screen) __builtin_trap();
    (void)ui_wshow(item, 0);
    auto* list = const_cast<ui_list_t*>(list_of(window, tournaments_list_view));
    if (!list || list->item_count() > 2) __builtin_trap();
    check_screen(screen, list);
    ui_view_t* start = window->root->find_component(tournaments_start_view, false);
    if (!start) __builtin_trap();
    for (u32 i = 0; i < list->item_count(); ++i) {
        (void)list->select_item(static_cast<i32>(i), true);
        check_screen(screen, list);
        last_command.clear();
        ui_act_param_t param{};
        (void)screen->handle(start, ui_act_activate, &param);
        if (last_command == "start") {
            const def_obj_t* positions = game_get_dpool()->find("start_positions");
            if (!positions || positions->count() != 1) __builtin_trap();
        } else if (!last_command.empty() && (last_command.rfind("start \"", 0) != 0 || last_command.back() != '"')) {
            __builtin_trap();
        }
        game_hide_splash();
    }
    (void)ui_wremove(item);
    fuzz_forget_messages();
    return 0;
}
