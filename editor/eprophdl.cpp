/*
 * Binds one mission object and its opener to a dialog by borrowed pointers, beside one counted
 * definitions item. Hiding drops the pointers but keeps that item, which goes when the window is
 * destroyed.
 */
#include "editor/eprophdl.h"

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "tolv/entity_item.h"

namespace {

constexpr const char* game_def_path = "/defs/game.def";

}  // namespace

eprophdl_t::eprophdl_t() = default;

void eprophdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    // Gives back a reference left from an earlier creation before the next line overwrites the
    // pointer.
    item_ref_reset(&game_defs);
    game_defs = host->mm_precache(game_def_path);
}

void eprophdl_t::on_wdestroy()
{
    basehdl_t::on_wdestroy();
    bound = nullptr;
    owner = nullptr;
    item_ref_reset(&game_defs);
}

void eprophdl_t::on_whide()
{
    ui_handler_t::on_whide();
    bound = nullptr;
    owner = nullptr;
}

void eprophdl_t::show_hint(const char* text)
{
    if (!owner) return;
    if (auto* opener = dynamic_cast<basehdl_t*>(entity_of(owner))) opener->show_hint(text);
}

void eprophdl_t::bind(def_obj_t* object, c_item_t* owner_item)
{
    bound = object;
    owner = owner_item;
}
