// libFuzzer target of "/defs/game.def": the bytes take the place of the shipped game definitions,
// from which a level is loaded as a hunt starts (fuzz/fuzz_level.h): the mission's area and its
// weather, the avatar's script, the animals' species and genders (animal_t::load_definition,
// the trophy record's species names), the goals' species, the ambient animals' kinds and the
// area's settings for them (ambient_animals_server_t), the hunter's map item's picture of the
// area (equip_imap_t). In the level, the map window shows the area's window of the world
// ("map_lim", gmaphdl_t), the score window names the species of the empty slot
// (level_ctrl_t::goal_text), and the stag and the doe are killed and bagged, the doe into the
// slot of any species with its species' full icon (level_ctrl_t::any_species_icon). After the
// hunt the menus read the file (fuzz/fuzz_screens.h): the animal and map databases, the free
// hunt's areas with their starts on the area's map (mfreehunthdl_t::place_starts_on_map), and the
// trophy room posing a buck of the profile with its species' model (mtroomhdl_t). The shipped
// file is the seed.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_level.h"
#include "fuzz/fuzz_screens.h"
#include "tolv/entity_item.h"
#include "rules/rules.h"
#include "ui/ingame/ingame.h"
#include "ui/menus/menus.h"

namespace {

constexpr const char* room_trophy =
    "trophy { species = \"deer\" type = \"buck\" species_name = \"Deer\" type_name = \"buck\" kill_time = 3725 "
    "weight = 90 score = 120 pose = 0 }";

// The map window shown for a frame, the score window opened, the animals killed and bagged, and
// the score window opened again, as the hunt has them.
void in_level(game_world_proc* world)
{
    if (c_item_t* map = ui_wget("map", "game_map")) {
        (void)ui_wshow(map, 0);
        host_process_frame();
        (void)ui_whide(map);
    }
    ghudhdl_t* hud = ghudhdl_of(world->bridge);
    if (hud) hud->open_score(true, true);
    auto* level = dynamic_cast<level_ctrl_t*>(entity_of(world->bridge->get(slot_level_ctrl)));
    for (i32 animal = 0; level && animal < level->animal_count; ++animal) {
        level->animal_died(animal, true);
        (void)level->animal_bagged(animal);
    }
    if (hud) hud->open_score(true, true);
    host_process_frame();
}

// The window system's frames, as the client runs them: the trophy room's screen poses its first
// trophy in its per-frame operation.
void ui_frames(game_world_proc*)
{
    for (int frame = 0; frame < 2; ++frame) {
        ui_windows_process();
        host_process_frame();
    }
}

// The trophy room of the main menu, its map script spawned with one buck in the profile.
void trophy_room()
{
    def_obj_t* trophies = game_get_profile()->get_object("trophies");
    def_pool_t read;
    def_obj_t* trophy = def_pool_t::new_object("trophy", 0);
    if (!trophies || !trophy || !read.read_from(room_trophy, -1, "trophy") || !trophy->clone(read.get(0)) ||
        !trophies->add_object(trophy))
        std::abort();
    (void)game_get_context()->set_int("game_type", 9);
    (void)fuzz_world_run("/maps/trophy_room", "/maps/trophy_room/world.esc", 1, fuzz_spawn_t::map_script, &ui_frames);
    trophies->clear();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)fuzz_level_input("/defs/game.def", data, size, {"cannot load /defs/game.def"}, &in_level);
    fuzz_screens_run({
        {"animaldb", "main", "/ui/manimaldb.esc", {manimaldb_kind1_view, manimaldb_kind2_view, manimaldb_kind3_view}},
        {"menu", "mapdb", "/ui/mmapdb.esc", {mmapdb_next_view, mmapdb_next_view, mmapdb_previous_view}},
        {"menu", "free_hunt", "/ui/mfreehunt.esc", {freehunt_areas_view, freehunt_weathers_view}},
    });
    trophy_room();
    fuzz_forget_messages();
    return 0;
}
