// The module's entity class records: their table, their registration at start, creating and
// destroying every class through its record, and the references they hold on the lifetime
// process, including a failed allocation.
#include "module/entry/entity_registry.h"

#include <cstdlib>
#include <string>

#include "module/entry/game_dl_ops.h"
#include "module/entry/game_module.h"
#include "testkit/testkit.h"
#include "world/entities/entities.h"
#include "world/world.h"
#include "tests/support/module_host.h"
#include "tolv/c_item.h"
#include "tolv/entity_base.h"
#include "tolv/entity_item.h"
#include "tolv/vprocess.h"

namespace {

// Holds the records in game_entity_regs to a list written out by hand, first as plain data, then
// through a module started on the test host. The list and the records are matched by index, so
// both must keep the same order. Tests that create entities normally call start() first, because a
// create is refused while game_lifetime is null. They note the references and live blocks before
// acting and compare afterwards, so a leak or a double release shows up as a difference from that
// baseline.
struct class_row_t {
    const char* name;
    u32 flag;
};

// The module's classes in the order the engine gets them, with their flags.
const class_row_t class_table[] = {
    {"actors.hunter", 0},
    {"actors.projectile", 0},
    {"actors.ui_starter", 0},
    {"actors.animaldb_starter", 0},
    {"actors.demo_starter", 0},
    {"actors.trophy_starter", 0},
    {"actors.edit_starter", 0},
    {"player_start", 1},
    {"actors.atv", 1},
    {"actors.horse", 1},
    {"logic.level_ctrl", 0},
    {"ui.handler.system.console", 0},
    {"ui.handler.system.bugreport", 0},
    {"ui.handler.system.shortcut_manager", 0},
    {"ui.handler.generic.messagebox", 0},
    {"ui.handler.generic.inputbox", 0},
    {"ui.handler.ingame.hud", 0},
    {"ui.handler.ingame.demo_hud", 0},
    {"ui.handler.ingame.map", 0},
    {"ui.handler.ingame.score", 0},
    {"ui.handler.ingame.mini_score", 0},
    {"ui.handler.ingame.pause", 0},
    {"ui.handler.ingame.scope", 0},
    {"ui.handler.ingame.irons", 0},
    {"ui.handler.sun_colors", 0},
    {"ui.handler.options.informer", 0},
    {"ui.handler.options.confirm", 0},
    {"ui.handler.options.controls", 0},
    {"ui.handler.options.gfx", 0},
    {"ui.handler.options.sfx", 0},
    {"ui.handler.menu.credits", 0},
    {"ui.handler.menu.teaser", 0},
    {"ui.handler.menu.free_hunt", 0},
    {"ui.handler.menu.missions", 0},
    {"ui.handler.menu.userwarn", 0},
    {"ui.handler.menu.tournaments", 0},
    {"ui.handler.menu.challenges", 0},
    {"ui.handler.menu.hunter", 0},
    {"ui.handler.menu.new_hunter", 0},
    {"ui.handler.menu.main", 0},
    {"ui.handler.menu.info", 0},
    {"ui.handler.menu.minigames", 0},
    {"ui.handler.menu.animaldb", 0},
    {"ui.handler.menu.trophy_room", 0},
    {"ui.handler.menu.options", 0},
    {"ui.handler.menu.weapon", 0},
    {"ui.handler.menu.mapdb", 0},
    {"ui.handler.menu.help", 0},
    {"ui.handler.menu.eq_weapons", 0},
    {"ui.handler.menu.eq_items", 0},
    {"ui.handler.menu.eq_camos", 0},
    {"ui.handler.edit.main", 0},
    {"ui.handler.edit.select", 0},
    {"ui.handler.edit.animal_prop", 0},
    {"ui.handler.edit.animal_script", 0},
    {"ui.handler.edit.fact2fade_prop", 0},
    {"ui.handler.edit.ambient_prop", 0},
    {"ui.handler.edit.scriptpoint_prop", 0},
    {"ui.handler.edit.trail_prop", 0},
    {"ui.handler.edit.checkpoint_prop", 0},
    {"ui.handler.edit.container_prop", 0},
    {"ui.handler.edit.playerstart_prop", 0},
    {"ui.handler.edit.general_prop", 0},
    {"ui.handler.edit.goal_prop", 0},
    {"ui.handler.edit.gear_prop", 0},
    {"ui.handler.edit.weaponscope_pop", 0},
    {"ui.window", 0},
    {"ui.comp.historyline", 0},
    {"ui.comp.logview", 0},
    {"ui.comp.text", 0},
    {"ui.comp.portal", 0},
    {"ui.comp.tooltip", 0},
    {"ui.comp.group", 0},
    {"ui.comp.weapon", 0},
    {"ui.comp.hunter", 0},
    {"ui.comp.drag", 0},
    {"ui.comp.arrow", 0},
    {"ui.comp.common.button", 0},
    {"ui.comp.common.text", 0},
    {"ui.comp.common.slider", 0},
    {"ui.comp.common.frame", 0},
    {"ui.comp.common.list", 0},
    {"ui.comp.common.dropdown", 0},
    {"ui.comp.common.inputline", 0},
    {"ui.comp.sun_grid", 0},
    {"equip.bait", 0},
    {"equip.call", 0},
    {"equip.scent", 0},
    {"equip.blind", 0},
    {"equip.treestand", 0},
    {"equip.scope", 0},
    {"equip.imap", 0},
    {"equip.weapon.bow", 0},
    {"equip.weapon.rifle", 0},
    {"plants.curve_gen", 1},
    {"plants.server", 1},
    {"psm.container", 1},
    {"psm.server", 1},
    {"psm.static", 1},
    {"psm.bits", 1},
    {"utility.ladder", 1},
    {"utility.edit_container", 0},
    {"utils.ambient_server", 0},
    {"utility.water", 1},
    {"utility.map_icon", 1},
    {"utility.grass_point", 1},
    {"particles.water_ripple", 1},
    {"env.processor", 0},
    {"env.grass", 0},
    {"env.snow", 0},
    {"env.rain", 0},
    {"env.no_weather_area", 1},
    {"ai.environment", 0},
    {"ai.animal", 0},
    {"ai.deer", 0},
    {"ai.editor_animal", 0},
    {"ai.trophy_animal", 0},
    {"ai.polygon", 1},
    {"ai.area_editor", 1},
    {"ai.ambient.ambient_animals_server", 0},
    {"test_ranges.test_range", 1},
    {"mini_games.squirrel_bash", 1},
    {"mini_games.archery_range", 1},
    {"mini_games.simple_path_target", 1},
    {"mini_games.deer_path_target", 1},
    {"mini_games.bounce_target", 1},
    {"mini_games.archery_target", 1},
    {"test_ranges.static_target", 1},
    {"mini_games.eagle_flak", 1},
    {"mini_games.deer_drive", 1},
    {"scoring.antler_server", 1},
    {"helpers.shootables_manager", 1},
};
// A class added or removed on one side only stops the build here, so the loops that run to
// game_entity_class_count cannot read past the end of class_table.
static_assert(sizeof class_table / sizeof class_table[0] == game_entity_class_count);

// Gives -1 when there is no lifetime process, so a test that compares counts fails with a readable
// number instead of dereferencing null.
i32 lifetime_refs()
{
    return game_lifetime ? game_lifetime->refs : -1;
}

// Uses no fixture and starts nothing, so the records must already be filled in before the module
// runs.
TEST(entity_registry_table, records_follow_the_class_table_in_order)
{
    for (i32 i = 0; i < game_entity_class_count; ++i) {
        const entity_reg_t& r = game_entity_regs[i];
        SCOPED_TRACE(class_table[i].name);
        EXPECT_STREQ(r.name, class_table[i].name);
        EXPECT_EQ(r.flag, class_table[i].flag);
        EXPECT_EQ(r.second_size, 0u);
        EXPECT_EQ(r.second_create, nullptr);
        EXPECT_EQ(r.second_destroy, nullptr);
        // Every class derives from entity_base_t, so a smaller size means a wrong record. The
        // in-place test below also allocates by this size, and a value too small would let the
        // constructor write past the block.
        EXPECT_GE(r.size, sizeof(entity_base_t));
        EXPECT_NE(r.create, nullptr);
        // One destroy function serves all the records; a class given its own would fail here.
        EXPECT_EQ(r.destroy, &entity_destroy_shared);
    }
}

// The module's code linked into the test, started as the host starts it.
class entity_registry_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        // Taken before any start, so the tests count relative to whatever is registered already
        // and do not depend on an empty registry.
        classes_before = entity_class_count();
    }
    // Runs after every test, including those whose records were never registered or are already
    // gone, so entity_registry_unregister has to accept that. game_stage is a global that outlives
    // the fixture; without the reset the next test would begin at the stage this one reached.
    void TearDown() override
    {
        host_fixture_t::TearDown();
        entity_registry_unregister();
        game_stage = {stage_none, 0};
    }
    // Binding comes before starting, and the final check guarantees callers a lifetime process
    // whose references they can read. It returns void because the ASSERT macros leave the function
    // with a plain return.
    void start()
    {
        ASSERT_TRUE(game_get_dl_ops()->bind(host_module()));
        ASSERT_TRUE(game_get_dl_ops()->start());
        ASSERT_NE(game_lifetime, nullptr);
    }

    i32 classes_before = 0;
};

TEST_F(entity_registry_t, start_registers_every_record_under_its_name)
{
    start();
    // The engine-level world classes come first, then the game's in the table's order.
    const i32 first = classes_before + world_class_count();
    // For example, with 2 classes before and 3 world classes, first is 5: actors.hunter (row 0)
    // must sit at 5 and player_start (row 7) at 12.
    EXPECT_EQ(entity_class_count(), first + game_entity_class_count);
    EXPECT_NE(entity_find_class("world.map"), nullptr);
    for (i32 i = 0; i < game_entity_class_count; ++i) {
        SCOPED_TRACE(class_table[i].name);
        // Compares addresses, so the registry must hand back the module's own record and not a
        // copy. It also requires unique names, since a lookup by a repeated name could match only
        // one of its rows.
        EXPECT_EQ(entity_find_class(class_table[i].name), &game_entity_regs[i]);
        EXPECT_EQ(entity_class_at(first + i), &game_entity_regs[i]);
    }
}

TEST_F(entity_registry_t, ending_the_lifetime_process_takes_every_record_out)
{
    start();
    // No entity is alive here, so nothing delays the end of the lifetime process, and the world's
    // classes must leave together with the game's.
    tw_process_terminate_all();
    EXPECT_EQ(game_lifetime, nullptr);
    EXPECT_EQ(entity_class_count(), classes_before);
    EXPECT_EQ(entity_find_class("actors.hunter"), nullptr);
    EXPECT_EQ(entity_find_class("world.map"), nullptr);
}

TEST_F(entity_registry_t, a_start_whose_lifetime_process_fails_leaves_no_record)
{
    ASSERT_TRUE(game_get_dl_ops()->bind(host_module()));
    // Armed after the bind, so the failure falls on the first allocation made by the start itself.
    host_memory_fail_nth(1);
    EXPECT_FALSE(game_get_dl_ops()->start());
    EXPECT_EQ(entity_class_count(), classes_before);
    EXPECT_EQ(entity_find_class("helpers.shootables_manager"), nullptr);
}

TEST_F(entity_registry_t, every_class_is_created_and_destroyed_through_its_record)
{
    start();
    // Both baselines are taken after the start, which leaves the start's own references and blocks
    // out of the comparison.
    const i32 refs = lifetime_refs();
    const i64 blocks = host_memory_live_blocks();
    for (const entity_reg_t& r : game_entity_regs) {
        SCOPED_TRACE(r.name);
        // In host memory.
        entity_base_t* e = r.create(nullptr);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(lifetime_refs(), refs + 1);
        // Exactly one block per entity: a constructor that allocated more host memory would fail
        // here.
        EXPECT_EQ(host_memory_live_blocks(), blocks + 1);
        // The second argument tells who owns the memory: 0 gives the block back to the host, 1
        // leaves it to the caller.
        r.destroy(e, 0);
        EXPECT_EQ(lifetime_refs(), refs);
        EXPECT_EQ(host_memory_live_blocks(), blocks);
        // In memory the caller owns: constructed there, destroyed there, never freed by us.
        void* place = std::aligned_alloc(16, (r.size + 15) / 16 * 16);
        // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding up:
        // 100 bytes become 112, while 96 stay 96.
        ASSERT_NE(place, nullptr);
        e = r.create(place);
        ASSERT_NE(e, nullptr);
        // The cast to void* yields the start of the complete object. Comparing e itself could fail
        // for a class whose entity_base_t part does not lie at offset 0.
        EXPECT_EQ(dynamic_cast<void*>(e), place);
        EXPECT_EQ(lifetime_refs(), refs + 1);
        EXPECT_EQ(host_memory_live_blocks(), blocks);
        r.destroy(e, 1);
        EXPECT_EQ(lifetime_refs(), refs);
        EXPECT_EQ(host_memory_live_blocks(), blocks);
        std::free(place);
    }
}

TEST_F(entity_registry_t, every_class_lives_in_an_engine_entity_item)
{
    start();
    const i32 refs = lifetime_refs();
    const i32 live = entity_live_count();
    for (const class_row_t& row : class_table) {
        SCOPED_TRACE(row.name);
        c_item_t* item = entity_item_create(row.name);
        ASSERT_NE(item, nullptr);
        const entity_base_t* e = entity_of(item);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->reg, entity_find_class(row.name));
        EXPECT_EQ(lifetime_refs(), refs + 1);
        // Drops the item's only reference, which must destroy the entity at once; neither item nor
        // e may be used after this.
        tw_ci_dec_refs(item);
        EXPECT_EQ(lifetime_refs(), refs);
        EXPECT_EQ(entity_live_count(), live);
    }
}

TEST_F(entity_registry_t, a_failed_allocation_gives_null_and_keeps_no_reference)
{
    start();
    const i32 refs = lifetime_refs();
    // Indexes spread over the table's 132 rows, from actors.hunter at 0 to mini_games.eagle_flak
    // at 128; each must stay below game_entity_class_count.
    for (const i32 i : {0, 18, 31, 64, 128}) {
        const entity_reg_t& r = game_entity_regs[i];
        SCOPED_TRACE(r.name);
        // Armed again on each pass, because one call makes a single allocation fail.
        host_memory_fail_nth(1);
        EXPECT_EQ(r.create(nullptr), nullptr);
        EXPECT_EQ(lifetime_refs(), refs);
        EXPECT_EQ(log_count(msg_error, std::string("[entity_registry] cannot allocate ") + r.name + " (" +
                                           std::to_string(r.size) + " bytes)"),
                  1);
    }
    // Nothing holds the lifetime process but the host, so it ends with the host's reference.
    tw_process_terminate_all();
    // A reference kept by any of the failed creates would leave the process standing here and log
    // the warning about live objects.
    EXPECT_EQ(game_lifetime, nullptr);
    EXPECT_EQ(log_count_containing(msg_warning, "live objects"), 0);
}

TEST_F(entity_registry_t, destroy_of_null_only_drops_the_reference)
{
    start();
    const i32 refs = lifetime_refs();
    const i64 blocks = host_memory_live_blocks();
    for (const i32 in_place : {0, 1}) {
        SCOPED_TRACE(in_place);
        // Stands in for the reference a create would have taken. Without it, the destroy below
        // would drop one that belongs to the host.
        lifetime_ref_take();
        ASSERT_EQ(lifetime_refs(), refs + 1);
        entity_destroy_shared(nullptr, in_place);
        EXPECT_EQ(lifetime_refs(), refs);
        EXPECT_EQ(host_memory_live_blocks(), blocks);
    }
}

TEST_F(entity_registry_t, a_live_entity_keeps_the_lifetime_process_until_destroyed)
{
    start();
    const entity_reg_t& hunter = game_entity_regs[0];
    entity_base_t* e = hunter.create(nullptr);
    ASSERT_NE(e, nullptr);
    tw_process_terminate_all();
    // The warning counts the entity's reference alone; the host's own is not among the live
    // objects.
    EXPECT_EQ(log_count(msg_warning, "[process] game_dlguard still counts 1 live objects at its end"), 1);
    ASSERT_NE(game_lifetime, nullptr);
    EXPECT_EQ(lifetime_refs(), 1);
    // Releases the last reference, so the process ends inside this call and not at the earlier
    // terminate.
    hunter.destroy(e, 0);
    EXPECT_EQ(game_lifetime, nullptr);
}

TEST_F(entity_registry_t, a_create_without_the_lifetime_process_is_refused)
{
    const i64 blocks = host_memory_live_blocks();
    // This test leaves out start() on purpose: the fixture has bound the host, but no lifetime
    // process exists.
    ASSERT_EQ(game_lifetime, nullptr);
    EXPECT_EQ(game_entity_regs[0].create(nullptr), nullptr);
    // The refusal must leave no block behind, so the count is the same as before the call.
    EXPECT_EQ(host_memory_live_blocks(), blocks);
    EXPECT_EQ(log_count(msg_error, "[entity_registry] cannot create actors.hunter without the lifetime process"), 1);
}

}  // namespace
