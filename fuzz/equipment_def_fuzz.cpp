// libFuzzer target of "/defs/equipment.def" in play and in the menus: the bytes take the place of
// the shipped equipment, from which the hunter's profile takes the mission's gear (take_file_gear:
// the weapons and items it preselects, the rifle with the scope it mounts) and a level is loaded
// as a hunt starts (fuzz/fuzz_level.h), where the hunter takes his first weapon in hand, mounts its
// scope from the file (weapon_base_t::set_up_sights) and the HUD shows the weapon with its
// scope's short name (ghudhdl_t::set_weapon). Then the menus read it (fuzz/fuzz_screens.h): the
// weapon catalogue lists the weapons and scopes and shows the first ones (mweaponhdl_t), the
// weapons and items screens list the gear (meq_gearhdl_t), and the hunter dialog's preview holds
// the rifle "30-06_bolt" attaches (ui_hunter_t); and the "map" command's gear, every weapon and
// item of the file (take_every_gear). The shipped file is the seed.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_level.h"
#include "fuzz/fuzz_screens.h"
#include "ui/menus/menus.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)fuzz_level_input("/defs/equipment.def", data, size, {"cannot find scope"});
    fuzz_screens_run({
        {"menu", "weapon", "/ui/mweapon.esc", {mweapon_list_view, mweapon_scope_view}},
        {"menu", "eq_weapons", "/ui/meq_weapons.esc", {meq_list_view}},
        {"menu", "eq_items", "/ui/meq_items.esc", {meq_list_view}},
        {"menu", "new_hunter", "/ui/mnewhunter.esc", {}},
    });
    (void)take_every_gear();
    fuzz_forget_messages();
    return 0;
}
