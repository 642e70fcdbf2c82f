/*
 * Connects the game's classes to the engine's entity registry through a constant table of records,
 * each pairing a class name and size with functions that make and end its instances. The create
 * functions come from one template, while a single destroy function serves every record because
 * the virtual destructor finds the real type. Both sides share the lifetime process's reference
 * count: a create takes a reference before constructing, and the matching destroy drops it last.
 * At start the world classes register first, then the table, then the shader library. Removal is
 * split in two calls, one for entity classes and one for loaders, and both come before the module
 * is unloaded.
 */
#include "module/entry/entity_registry.h"

#include <new>

#include "module/entry/game_module.h"
#include "module/base/host_table.h"
#include "tolv/entity_base.h"
#include "tolv/vprocess.h"

#include "actors/actors.h"
#include "ai/ai.h"
#include "editor/editor.h"
#include "environment/environment.h"
#include "render/render.h"
#include "rules/rules.h"
#include "ui/ingame/ingame.h"
#include "ui/menus/menus.h"
#include "ui/toolkit/toolkit.h"
#include "world/entities/entities.h"
#include "world/world.h"

namespace {

// Name of the class whose record has this create function, for messages.
const char* class_of(entity_create_fn create)
{
    // A linear scan is enough, since only the failure messages of entity_create ask. The function
    // pointer can serve as the key because each T instantiates its own entity_create; were a class
    // listed under two names, the first one would be reported.
    for (const entity_reg_t& record : game_entity_regs)
        if (record.create == create) return record.name;
    // Reached when a create function has no record in the table; the text keeps the %s of the
    // messages supplied with a real string.
    return "(unknown class)";
}

// The create function of every record: takes the instance's reference on the lifetime process
// first, then constructs in place or in host memory of the class's size. Without a lifetime
// process nothing could keep the module loaded under the instance, so the create is refused.
// A failed allocation gives the reference back, so that the module can still be unloaded.
template <class T>
entity_base_t* entity_create(void* place)
{
    // Tested before anything is acquired, so this return has no reference or memory to give back.
    if (!game_lifetime) {
        host->error("[entity_registry] cannot create %s without the lifetime process", class_of(&entity_create<T>));
        return nullptr;
    }
    // From here on each path must either hand out an instance, whose destroy drops this reference,
    // or drop it itself as the failed allocation does.
    lifetime_ref_take();
    // A place given by the caller is used unchecked: it must hold at least the record's size and
    // suit T's alignment. The matching destroy then needs a nonzero in_place, or it would pass the
    // caller's storage to the host's free.
    void* memory = place ? place : host->mem_sys_alloc(sizeof(T));
    if (!memory) {
        lifetime_ref_drop();
        host->error("[entity_registry] cannot allocate %s (%u bytes)", class_of(&entity_create<T>),
                    static_cast<u32>(sizeof(T)));
        return nullptr;
    }
    // The global placement form ignores any operator new that T declares, so the object goes
    // exactly into the chosen memory. The return converts T* to entity_base_t*, which can move the
    // address when that base is not at the start of T; entity_destroy_shared reverses this before
    // freeing.
    return ::new (memory) T();
}

// Builds one record from constants alone (literal, flag, sizeof, function addresses), so the table
// is filled in before any run-time initialiser executes. Naming a T here also instantiates
// entity_create<T>, which compiles only if T has a default constructor and converts to
// entity_base_t.
template <class T>
constexpr entity_reg_t game_class(const char* name, u32 flag)
{
    // The values follow the field order of entity_reg_t and must move with it. For example,
    // game_class<hunter_t>("actors.hunter", 0) yields "actors.hunter", 0, 0, two nulls,
    // sizeof(hunter_t), &entity_create<hunter_t> and &entity_destroy_shared.
    return {name, flag, 0, nullptr, nullptr, static_cast<u32>(sizeof(T)), &entity_create<T>, &entity_destroy_shared};
}

// Handles count from 0, so a negative value means there is nothing to take out. Set by
// register_world_classes, then read and reset by entity_registry_unregister_loaders.
i32 pba_loader = -1;   // the .pba loader's handle in the host's cache; -1 when not registered

// The map folder's resource types, the .btr loader, the draw-profiling variable, the
// engine-level world classes and the .pba loader register here, ahead of the game's classes.
// Each refusal is reported where it happens; start-up goes on without what was refused.
void register_world_classes()
{
    (void)world_entities_register();
    (void)world_classes_register();
    // A negative result is kept as it is, which later makes the unregistering skip this loader.
    pba_loader = pba_register_loader();
    if (pba_loader < 0) host->error("[entity_registry] cannot register the .pba loader");
}

// The material shader library registers here, after the game's classes, with the render hooks
// it draws through; the lifetime process's end takes both down. The procedural water-noise
// texture is made by start once the lifetime process that releases it exists (a start that
// fails there would otherwise leave it behind).
void register_render_setup()
{
    // A refusal is only reported; it does not change the count that entity_registry_register
    // returns.
    if (!shader_backend_install()) host->error("[entity_registry] cannot register the shader library");
}

}  // namespace

// The array's size comes from game_entity_class_count in the header, so the two must change
// together: a record too many does not compile, but one too few does, leaving a zeroed record with
// null name and create function that the loops below would still pass to the engine. Names must be
// unique, as the engine refuses one already registered.
const entity_reg_t game_entity_regs[game_entity_class_count] = {
    game_class<hunter_t>("actors.hunter", 0),
    game_class<projectile_t>("actors.projectile", 0),
    game_class<ui_starter_t>("actors.ui_starter", 0),
    game_class<animaldb_starter_t>("actors.animaldb_starter", 0),
    game_class<demo_starter_t>("actors.demo_starter", 0),
    game_class<trophy_starter_t>("actors.trophy_starter", 0),
    game_class<edit_starter_t>("actors.edit_starter", 0),
    game_class<player_start_t>("player_start", 1),
    game_class<atv_t>("actors.atv", 1),
    game_class<horse_t>("actors.horse", 1),
    game_class<level_ctrl_t>("logic.level_ctrl", 0),
    game_class<consolehdl_t>("ui.handler.system.console", 0),
    game_class<bugreporthdl_t>("ui.handler.system.bugreport", 0),
    game_class<shortcut_managerhdl_t>("ui.handler.system.shortcut_manager", 0),
    game_class<msgboxhdl_t>("ui.handler.generic.messagebox", 0),
    game_class<inpboxhdl_t>("ui.handler.generic.inputbox", 0),
    game_class<ghudhdl_t>("ui.handler.ingame.hud", 0),
    game_class<gdemohudhdl_t>("ui.handler.ingame.demo_hud", 0),
    game_class<gmaphdl_t>("ui.handler.ingame.map", 0),
    game_class<gscorehdl_t>("ui.handler.ingame.score", 0),
    game_class<gminiscorehdl_t>("ui.handler.ingame.mini_score", 0),
    game_class<gpausehdl_t>("ui.handler.ingame.pause", 0),
    game_class<gscopehdl_t>("ui.handler.ingame.scope", 0),
    game_class<gironshdl_t>("ui.handler.ingame.irons", 0),
    game_class<sun_colors_hdl_t>("ui.handler.sun_colors", 0),
    game_class<minformerhdl_t>("ui.handler.options.informer", 0),
    game_class<mconfirmhdl_t>("ui.handler.options.confirm", 0),
    game_class<mcontrolshdl_t>("ui.handler.options.controls", 0),
    game_class<mgraphicshdl_t>("ui.handler.options.gfx", 0),
    game_class<msoundhdl_t>("ui.handler.options.sfx", 0),
    game_class<mcreditshdl_t>("ui.handler.menu.credits", 0),
    game_class<mteaserhdl_t>("ui.handler.menu.teaser", 0),
    game_class<mfreehunthdl_t>("ui.handler.menu.free_hunt", 0),
    game_class<mmissionshdl_t>("ui.handler.menu.missions", 0),
    game_class<muserwarnhdl_t>("ui.handler.menu.userwarn", 0),
    game_class<mtournamentshdl_t>("ui.handler.menu.tournaments", 0),
    game_class<mchallengeshdl_t>("ui.handler.menu.challenges", 0),
    game_class<mhunterhdl_t>("ui.handler.menu.hunter", 0),
    game_class<mnewhunterhdl_t>("ui.handler.menu.new_hunter", 0),
    game_class<mmainhdl_t>("ui.handler.menu.main", 0),
    game_class<minfohdl_t>("ui.handler.menu.info", 0),
    game_class<mminigameshdl_t>("ui.handler.menu.minigames", 0),
    game_class<manimaldbhdl_t>("ui.handler.menu.animaldb", 0),
    game_class<mtroomhdl_t>("ui.handler.menu.trophy_room", 0),
    game_class<moptionshdl_t>("ui.handler.menu.options", 0),
    game_class<mweaponhdl_t>("ui.handler.menu.weapon", 0),
    game_class<mmapdbhdl_t>("ui.handler.menu.mapdb", 0),
    game_class<mhelphdl_t>("ui.handler.menu.help", 0),
    game_class<meq_weaponshdl_t>("ui.handler.menu.eq_weapons", 0),
    game_class<meq_itemshdl_t>("ui.handler.menu.eq_items", 0),
    game_class<meq_camoshdl_t>("ui.handler.menu.eq_camos", 0),
    game_class<emainhdl_t>("ui.handler.edit.main", 0),
    game_class<eselecthdl_t>("ui.handler.edit.select", 0),
    game_class<eanimalhdl_t>("ui.handler.edit.animal_prop", 0),
    game_class<escripthdl_t>("ui.handler.edit.animal_script", 0),
    game_class<efactfadehdl_t>("ui.handler.edit.fact2fade_prop", 0),
    game_class<eambienthdl_t>("ui.handler.edit.ambient_prop", 0),
    game_class<escriptpointhdl_t>("ui.handler.edit.scriptpoint_prop", 0),
    game_class<etrailhdl_t>("ui.handler.edit.trail_prop", 0),
    game_class<echpointhdl_t>("ui.handler.edit.checkpoint_prop", 0),
    game_class<econtainerhdl_t>("ui.handler.edit.container_prop", 0),
    game_class<eplayerstarthdl_t>("ui.handler.edit.playerstart_prop", 0),
    game_class<egeneralhdl_t>("ui.handler.edit.general_prop", 0),
    game_class<egoalhdl_t>("ui.handler.edit.goal_prop", 0),
    game_class<egearhdl_t>("ui.handler.edit.gear_prop", 0),
    game_class<eweaponscopehdl_t>("ui.handler.edit.weaponscope_pop", 0),
    game_class<ui_window_e>("ui.window", 0),
    game_class<ui_historyline_t>("ui.comp.historyline", 0),
    game_class<ui_logview_t>("ui.comp.logview", 0),
    game_class<ui_text_t>("ui.comp.text", 0),
    game_class<ui_portal_t>("ui.comp.portal", 0),
    game_class<ui_tooltip_t>("ui.comp.tooltip", 0),
    game_class<ui_group_e>("ui.comp.group", 0),
    game_class<ui_weapon_t>("ui.comp.weapon", 0),
    game_class<ui_hunter_t>("ui.comp.hunter", 0),
    game_class<ui_drag_t>("ui.comp.drag", 0),
    game_class<ui_arrow_t>("ui.comp.arrow", 0),
    game_class<ui_common_button_t>("ui.comp.common.button", 0),
    game_class<ui_common_text_t>("ui.comp.common.text", 0),
    game_class<ui_common_slider_t>("ui.comp.common.slider", 0),
    game_class<ui_common_frame_t>("ui.comp.common.frame", 0),
    game_class<ui_common_list_t>("ui.comp.common.list", 0),
    game_class<ui_common_dropdown_t>("ui.comp.common.dropdown", 0),
    game_class<ui_common_inputline_t>("ui.comp.common.inputline", 0),
    game_class<sun_grid_view_t>("ui.comp.sun_grid", 0),
    game_class<equip_bait_t>("equip.bait", 0),
    game_class<equip_call_t>("equip.call", 0),
    game_class<equip_scent_t>("equip.scent", 0),
    game_class<equip_blind_t>("equip.blind", 0),
    game_class<equip_treestand_t>("equip.treestand", 0),
    game_class<equip_scope_t>("equip.scope", 0),
    game_class<equip_imap_t>("equip.imap", 0),
    game_class<weapon_bow_t>("equip.weapon.bow", 0),
    game_class<weapon_rifle_t>("equip.weapon.rifle", 0),
    game_class<plant_curve_gen_t>("plants.curve_gen", 1),
    game_class<plant_server_t>("plants.server", 1),
    game_class<psm_container_t>("psm.container", 1),
    game_class<psm_server_t>("psm.server", 1),
    game_class<psm_static_t>("psm.static", 1),
    game_class<bits_server_t>("psm.bits", 1),
    game_class<ladder_t>("utility.ladder", 1),
    game_class<edit_container_t>("utility.edit_container", 0),
    game_class<ambient_server_t>("utils.ambient_server", 0),
    game_class<water_t>("utility.water", 1),
    game_class<map_icon_t>("utility.map_icon", 1),
    game_class<grass_point_t>("utility.grass_point", 1),
    game_class<water_ripple_t>("particles.water_ripple", 1),
    game_class<env_processor_t>("env.processor", 0),
    game_class<env_grass_t>("env.grass", 0),
    game_class<env_snow_t>("env.snow", 0),
    game_class<env_rain_t>("env.rain", 0),
    game_class<no_weather_area_t>("env.no_weather_area", 1),
    game_class<ai_environment_t>("ai.environment", 0),
    game_class<ai_animal_t>("ai.animal", 0),
    game_class<ai_deer_t>("ai.deer", 0),
    game_class<ai_editor_animal_t>("ai.editor_animal", 0),
    game_class<ai_trophy_animal_t>("ai.trophy_animal", 0),
    game_class<ai_polygon_t>("ai.polygon", 1),
    game_class<ai_area_editor_t>("ai.area_editor", 1),
    game_class<ambient_animals_server_t>("ai.ambient.ambient_animals_server", 0),
    game_class<test_range_t>("test_ranges.test_range", 1),
    game_class<squirrel_bash_t>("mini_games.squirrel_bash", 1),
    game_class<archery_range_t>("mini_games.archery_range", 1),
    game_class<simple_path_target_t>("mini_games.simple_path_target", 1),
    game_class<deer_path_target_t>("mini_games.deer_path_target", 1),
    game_class<bounce_target_t>("mini_games.bounce_target", 1),
    game_class<archery_target_t>("mini_games.archery_target", 1),
    game_class<static_target_t>("test_ranges.static_target", 1),
    game_class<eagle_flak_t>("mini_games.eagle_flak", 1),
    game_class<deer_drive_t>("mini_games.deer_drive", 1),
    game_class<antler_server_t>("scoring.antler_server", 1),
    game_class<shootables_manager_t>("helpers.shootables_manager", 1),
};

// The result covers the table only: refusals among the world classes, the .pba loader or the
// shader library do not lower it. A caller can compare it with game_entity_class_count to learn
// whether the whole table was taken.
i32 entity_registry_register()
{
    register_world_classes();
    i32 taken = 0;
    // A refused record adds 0 and the loop carries on, so with 132 records and two refusals the
    // sum is 130 and the classes after a refused one are still registered.
    for (const entity_reg_t& record : game_entity_regs) taken += entity_register(&record) ? 1 : 0;
    register_render_setup();
    return taken;
}

// Walks the whole table without remembering which records were taken at start, relying on the
// engine to skip those it does not hold. Loaders and the shader library are not touched here.
void entity_registry_unregister()
{
    for (const entity_reg_t& record : game_entity_regs) entity_unregister(&record);
    // The world classes were registered ahead of the table, so they leave after it.
    world_classes_unregister();
}

void entity_registry_unregister_loaders()
{
    world_loaders_unregister();
    // Skipped when the registration failed at start or an earlier call has already taken the
    // loader out.
    if (pba_loader >= 0) pba_unregister_loader(pba_loader);
    // Forgetting the handle keeps a repeated call from unregistering it twice.
    pba_loader = -1;
}

// in_place must agree with how the instance was made: nonzero for storage the caller supplied, 0
// for memory entity_create got from the host.
void entity_destroy_shared(entity_base_t* instance, i32 in_place)
{
    // A null instance still costs a reference below, so the caller must hold one for it. An
    // entity_create that returned null holds none: it either never took the reference or has
    // already dropped it.
    if (instance) {
        // The most derived object starts the block the create allocated; with a second base
        // (an actor's owner interface) it need not be where entity_base_t starts.
        void* memory = dynamic_cast<void*>(instance);
        // The block's address had to be found before this call, because dynamic_cast needs the
        // object's dynamic type, which is gone once the destructor has run.
        instance->~entity_base_t();
        if (!in_place) host->mem_sys_free(memory);
    }
    // Dropped last because this reference keeps the module loaded, and the destructor that has
    // just run is the module's own code.
    lifetime_ref_drop();
}

