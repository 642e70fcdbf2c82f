#include "ui/menus/gear/meq_camoshdl.h"

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr const char* player_def_path = "/defs/player.def";
constexpr u32 def_flags = 0xa00;   // mapping flags of a definition file

// Where the back button goes for each return code; other codes keep the screen open.
struct camos_return_t {
    int code;
    const char* name;   // window of the group "menu"
};
constexpr camos_return_t camos_returns[] = {
    {1, "free_hunt"},
    {2, "challenges"},
    {3, "user_missions"},
    {4, "tournaments"},
};

// The entries of a comma-separated list that hold anything but blanks.
i32 count_list_entries(const char* list)
{
    i32 n = 0;
    bool filled = false;
    for (const char* c = list ? list : ""; ; ++c) {
        if (*c == ',' || *c == '\0') {
            if (filled) ++n;
            filled = false;
            if (*c == '\0') break;
        } else if (*c != ' ' && *c != '\t') {
            filled = true;
        }
    }
    return n;
}

}  // namespace

meq_camoshdl_t::meq_camoshdl_t() = default;

meq_camoshdl_t::~meq_camoshdl_t()
{
    item_ref_reset(&player_def);
}

int meq_camoshdl_t::return_code = 0;

void meq_camoshdl_t::on_wcreate()
{
    basehdl_t::on_wcreate();
    // Back takes the choice along, as on the other equipment screens: the accept sound.
    (void)set_accept_id(meq_camos_back_view);
    if (!player_def) player_def = host->mm_map(player_def_path, def_flags);
    count_hats();
}

void meq_camoshdl_t::on_wdestroy()
{
    item_ref_reset(&player_def);
    basehdl_t::on_wdestroy();
}

// The hunter may have changed since the window was made (another profile, a new hunter): the
// hats are counted again for the model shown now.
void meq_camoshdl_t::on_wshow()
{
    basehdl_t::on_wshow();
    count_hats();
    refresh();
}

void meq_camoshdl_t::on_whide()
{
    hide_and_save_profile(this);
}

void meq_camoshdl_t::hide_and_save_profile(ui_handler_t* handler)
{
    if (handler) handler->ui_handler_t::on_whide();
    pprofile_t* profile = game_get_profile();
    // A profile without a file (none chosen yet) has nowhere to go; its choices stay in memory.
    if (profile && profile->file_name[0]) (void)profile->save();
}

def_obj_t* meq_camoshdl_t::hunter() const
{
    pprofile_t* profile = game_get_profile();
    def_obj_t* object = profile ? profile->get_hunter() : nullptr;
    return object;
}

void meq_camoshdl_t::count_hats()
{
    hat_count = 0;
    res_lock_t lock(player_def);
    const auto* pool = player_def ? lock.get<def_pool_t>() : nullptr;
    const def_obj_t* who = hunter();
    const def_obj_t* model = pool && who ? pool->find("hunters.models.model", who->get_int("model", 0)) : nullptr;
    if (!model) {
        error("cannot find hat defs");
        return;
    }
    hat_count = count_list_entries(model->get_dvalue("hat_parts", ""));
}

void meq_camoshdl_t::set_view_text(u32 view_id, const char* text)
{
    ui_view_t* view = window && window->root ? window->root->find_component(view_id, false) : nullptr;
    if (!view) return;
    if (!view->set_value("value", text ? text : "")) (void)view->set_value("text", text ? text : "");
}

void meq_camoshdl_t::refresh()
{
    res_lock_t lock(player_def);
    const auto* pool = player_def ? lock.get<def_pool_t>() : nullptr;
    const def_obj_t* types = pool ? pool->find("hunters.camo_types") : nullptr;
    if (!types) {
        error("cannot find camo types");
        return;
    }
    const def_obj_t* who = hunter();
    const i32 camo = who ? who->get_int("camo", 0) : 0;
    const def_obj_t* entry = camo >= 0 ? types->find("camo", camo) : nullptr;
    if (!entry) {
        error("cannot find camo %d", camo);
        return;
    }
    camo_count = types->count();
    if (camo_count == 0) {
        error("no camos found");
        camo_count = 1;
        return;
    }
    set_view_text(meq_camos_desc_view, entry->get_dvalue("desc", ""));
    set_view_text(meq_camos_icon_view, entry->get_dvalue("icon", ""));
    ui_view_t* view = window && window->root ? window->root->find_component(meq_camos_preview_view, false) : nullptr;
    if (auto* preview = dynamic_cast<ui_hunter_t*>(view); preview && who)
        preview->set_hunter(who->get_int("model", 0), who->get_int("hat", 0), camo);
}

// A stored value outside 0 .. count - 1 (an older file, a shorter list) steps forward to 0
// and back to the last, as a value at the ends does.
bool meq_camoshdl_t::step(const char* key, i32 count, bool forward)
{
    if (count < 1) return false;   // a model without hats: there is nothing to step through
    def_obj_t* who = hunter();
    if (!who) return false;
    const i32 value = who->get_int(key, 0);
    i32 next = 0;
    if (forward) next = value >= 0 && value < count - 1 ? value + 1 : 0;
    else next = value > 0 && value < count ? value - 1 : count - 1;
    return who->set_int(key, next);
}

void meq_camoshdl_t::go_back()
{
    for (const camos_return_t& r : camos_returns) {
        if (r.code != return_code) continue;
        c_item_t* target = ui_wget("menu", r.name);
        if (!target) {
            error("cannot find the window %s to return to", r.name);
            return;
        }
        if (window_item) (void)ui_whide(window_item);
        (void)ui_wshow(target, 0);
        return;
    }
}

bool meq_camoshdl_t::handle(ui_view_t* view, i32 code, ui_act_param_t* param)
{
    (void)basehdl_t::handle(view, code, param);
    if (!view || !window) return false;
    if (code == ui_act_key_up && param && param->key.key == ui_key_escape && view == window->root) {
        ui_view_t* back = window->root->find_component(meq_camos_back_view, false);
        if (auto* button = dynamic_cast<ui_button_t*>(back)) button->press();
        else go_back();
        return true;
    }
    if (code != ui_act_activate) return false;
    bool changed = false;
    switch (view->id) {
    case meq_camos_back_view:
        go_back();
        return true;
    case meq_camos_next_view: changed = step("camo", camo_count, true); break;
    case meq_camos_prev_view: changed = step("camo", camo_count, false); break;
    case meq_camos_next_hat_view: changed = step("hat", hat_count, true); break;
    case meq_camos_prev_hat_view: changed = step("hat", hat_count, false); break;
    default: return false;
    }
    if (changed) refresh();
    return true;
}
