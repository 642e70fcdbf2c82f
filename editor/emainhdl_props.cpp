// The editor main window's opening of the property dialogs: of placed objects and of the
// mission's general, goal and gear sections.
#include "editor/emainhdl.h"

#include "editor/eprophdl.h"
#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/ui_window.h"

namespace {

constexpr const char* dialog_group = "edit_dlg";
constexpr i32 dialog_layer = 1;             // above the main window

// The dialog of each kind of placed object. The animal dialog is shown without the modal flag:
// it opens the script editor and its pop-ups beside itself.
struct prop_kind_t {
    i32 kind;             // the object's kind
    const char* name;     // window name in dialog_group
    const char* layout;   // layout script
    u32 show_flags;       // flags of ui_wshow
};
constexpr prop_kind_t prop_kinds[] = {
    {0, "animal_props", "/ui/eanimal.esc", 0},
    {1, "scriptpoint_props", "/ui/escriptpoint.esc", ui_show_modal},
    {2, "playerstart_props", "/ui/eplayerstart.esc", ui_show_modal},
    {4, "container_props", "/ui/econtainer.esc", ui_show_modal},
    {5, "trail_props", "/ui/etrail.esc", ui_show_modal},
    {6, "checkpoint_props", "/ui/echpoint.esc", ui_show_modal},
    {7, "ambient_props", "/ui/eambient.esc", ui_show_modal},
};

const prop_kind_t* prop_kind_of(i32 kind)
{
    for (const prop_kind_t& row : prop_kinds)
        if (row.kind == kind) return &row;
    return nullptr;
}

// The mission's own dialogs, by their buttons 410, 420 and 430: the section each is bound to.
struct section_dialog_t {
    u32 view;             // the button
    const char* name;     // window name in dialog_group
    const char* layout;   // layout script
    const char* section;  // the mission section it edits
};
constexpr section_dialog_t section_dialogs[] = {
    {410, "general", "/ui/egeneral.esc", "general"},
    {420, "goal", "/ui/egoal.esc", "goals"},
    {430, "gear", "/ui/egear.esc", "gear"},
};

}  // namespace

c_item_t* emainhdl_t::open_props(def_obj_t* object, i32 kind)
{
    const prop_kind_t* row = prop_kind_of(kind);
    if (!row) {
        host->error("[emainhdl_t::open_props] no property dialog for kind %d", kind);
        return nullptr;
    }
    return show_dialog("emainhdl_t::open_props", row->name, row->layout, row->show_flags, object, kind);
}

c_item_t* emainhdl_t::open_section(u32 view_id)
{
    for (const section_dialog_t& row : section_dialogs) {
        if (row.view != view_id) continue;
        def_obj_t* section = mission ? mission->find(row.section) : nullptr;
        return show_dialog("emainhdl_t::open_section", row.name, row.layout, ui_show_modal, section, -1);
    }
    host->error("[emainhdl_t::open_section] no mission dialog for view %u", view_id);
    return nullptr;
}

c_item_t* emainhdl_t::show_dialog(const char* caller, const char* name, const char* layout, u32 show_flags,
                                  def_obj_t* object, i32 kind)
{
    game_bridge_t* bridge = game_get_bridge();
    if (!object || !bridge) {
        host->error("[%s] %s without %s", caller, name, object ? "a running world" : "an object");
        return nullptr;
    }
    const i32 previous_kind = open_kind;
    open_kind = kind;
    ui_view_t* panel = view_of(emain_tool_panel_view);
    if (panel) panel->show(false);

    // A window inserted now is shown by its insertion before it could be bound: hidden again, it
    // is shown below once bound, so that the dialog reads the object it edits.
    c_item_t* dialog = bridge->find_window(dialog_group, name);
    if (!dialog) dialog = bridge->insert_window(dialog_group, name, dialog_layer, layout, show_flags);
    const ui_window_t* dialog_window = ui_window_of(dialog);
    auto* props = dialog_window ? dynamic_cast<eprophdl_t*>(dialog_window->get_handler()) : nullptr;
    if (!props) {
        // Nothing opens: the editor stays as it was, its tool panel back unless a dialog is open.
        host->error("[%s] %s gives no property dialog", caller, layout);
        if (dialog) (void)ui_whide(dialog);
        if (panel && !open_dialog) panel->show(true);
        open_kind = previous_kind;
        return nullptr;
    }
    // A dialog open already is shown again, so that it reads its new object.
    (void)ui_whide(dialog);
    item_ref_reset(&open_dialog);   // the reference of a dialog opened before and not yet seen hidden
    props->bind(object, window ? window->handler : nullptr);
    (void)ui_wshow(dialog, show_flags);
    host->ci_inc_refs(dialog);
    open_dialog = dialog;
    return dialog;
}

void emainhdl_t::hand_over_dialog(c_item_t* dialog)
{
    if (dialog) host->ci_inc_refs(dialog);
    item_ref_reset(&open_dialog);
    open_dialog = dialog;
}
