/*
 * Fills the type drop-down with the kinds found in the container definitions, once, when the
 * window is created. Showing and editing stay with the inherited ambient dialog, which works on
 * the list filled here.
 */
#include "editor/econtainerhdl.h"

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "ui/toolkit/toolkit.h"

namespace {

constexpr const char* containers_def_path = "/defs/containers.def";
constexpr u32 def_flags = 0xa00;   // mapping flags of a definition file

}  // namespace

econtainerhdl_t::econtainerhdl_t() = default;

// The kinds replace the ambient animals' list: the base's fill is skipped, not undone.
void econtainerhdl_t::on_wcreate()
{
    eprophdl_t::on_wcreate();
    (void)set_accept_id(close_view);
    ui_dropdown_t* types = type_dropdown();
    ui_list_t* list = types ? types->get_list() : nullptr;
    if (!list) {
        host->error("[econtainerhdl_t] view %u is no drop-down with a list", type_view);
        return;
    }
    list->clear();
    res_lock_t kinds(containers_def_path, def_flags);
    const auto* pool = kinds.get<def_pool_t>();
    // A definition file that gives no pool leaves the list empty.
    for (i32 i = 0; pool && i < pool->count(); ++i) {
        const def_obj_t* kind = pool->get(i);
        const char* shown = kind->get_dvalue("name", "");
        ui_list_item_t item;
        // The list shows the kind's "name", or its object name when that is empty; text carries
        // the object name in both cases.
        item.pml = *shown ? shown : kind->get_name();
        item.text = kind->get_name();
        item.mask = ui_item_pml | ui_item_active | ui_item_text;
        (void)list->insert_item(&item, list->item_count());
    }
}
