/*
 * Lets a test press, question and read a game screen without a player. Views are found by id below
 * the window's root; actions go straight to the window's handler, while values, rows and states
 * are read from the view itself. The box helpers look up the modal window first and then take the
 * same path. The recorder replaces two entries of the host table for as long as it lives, and the
 * def writers only return text, which the test has to store.
 */
#include "testkit/screen_kit.h"

#include "module/module.h"
#include "platform/host/input.h"
#include "tolv/ui_window.h"
#include "ui/toolkit/toolkit.h"

namespace {

// The table holds plain function pointers, so the replacement lambdas can capture nothing and find
// their recorder through this pointer.
screen_recorder_t* recording = nullptr;   // the installed recorder; one at a time

ui_view_t* view_of(ui_window_t* window, u32 view_id)
{
    return window && window->root ? window->root->find_component(view_id, false) : nullptr;
}

// A drop-down answers with the list inside it, so rows and selection are read the same way for
// both kinds of view.
ui_list_t* list_of(ui_window_t* window, u32 view_id)
{
    ui_view_t* view = view_of(window, view_id);
    if (auto* list = dynamic_cast<ui_list_t*>(view)) return list;
    if (auto* dropdown = dynamic_cast<ui_dropdown_t*>(view)) return dropdown->get_list();
    return nullptr;
}

// Nothing is escaped. After the head, {"a", "b", "x = 1"} is written as "a" : b, then the line x =
// 1 between braces; a null base drops the colon and a null body leaves a blank line.
std::string def_records(const char* head, std::initializer_list<screen_def_record_t> records)
{
    std::string text = head;
    for (const screen_def_record_t& r : records) {
        text += std::string("\"") + r.name + "\"";
        if (r.base) text += std::string(" : ") + r.base;
        text += std::string(" {\n") + (r.body ? r.body : "") + "\n}\n";
    }
    return text;
}

}  // namespace

bool screen_set_bridge_mode(i32 mode)
{
    game_bridge_t* bridge = game_get_bridge();
    if (!bridge) return false;
    bridge->mode = mode;
    return true;
}

screen_bridge_t::screen_bridge_t(i32 mode) : bridge(game_bridge_t::create(nullptr))
{
    if (bridge) bridge->mode = mode;
}

screen_bridge_t::~screen_bridge_t()
{
    game_bridge_t::destroy(bridge);
}

// The view and the handler are looked up afresh for each action, so an id stays usable when a
// screen rebuilds its views between two calls.
bool screen_act(ui_window_t* window, u32 view_id, i32 code, ui_act_param_t* param)
{
    ui_view_t* view = view_of(window, view_id);
    ui_handler_t* handler = window ? window->get_handler() : nullptr;
    if (!view || !handler) return false;
    return handler->handle(view, code, param);
}

bool screen_activate(ui_window_t* window, u32 view_id)
{
    return screen_act(window, view_id, ui_act_activate, nullptr);
}

bool screen_propose_text(ui_window_t* window, u32 view_id, const char* text)
{
    ui_act_param_t param{};
    param.text = {text, true};
    const bool handled = screen_act(window, view_id, ui_act_validate, &param);
    // Only a handled question with accept cleared counts as a refusal. The text starts out
    // accepted, so a missing view or a handler that ignores the question also gives true; check
    // that the view exists before relying on that answer.
    return !(handled && !param.text.accept);
}

std::string screen_value(ui_window_t* window, u32 view_id, const char* name)
{
    const ui_view_t* view = view_of(window, view_id);
    if (!view) return "";
    // A value has to fit this buffer with its ending zero. A negative answer means there is no
    // such value and reads as "", just like an empty one.
    char text[4096] = {};
    if (view->get_value(name, text, sizeof text) < 0) return "";
    return text;
}

std::string screen_bound_keys(const char* impulse_name)
{
    const inp_impulse_t* impulse = tw__inp_get_impulse_name(impulse_name);
    const inp_trigger_t* first = impulse ? tw__inp_search_trigger_impulse(impulse, nullptr) : nullptr;
    if (!first) return "";
    // The second search goes on from the first trigger, so at most two labels are named: "[A or
    // B]", or "[A]" when only one is bound.
    const inp_trigger_t* second = tw__inp_search_trigger_impulse(impulse, first);
    return std::string("[") + first->label + (second ? std::string(" or ") + second->label : "") + "]";
}

std::vector<std::string> screen_rows(ui_window_t* window, u32 view_id)
{
    std::vector<std::string> rows;
    const ui_list_t* list = list_of(window, view_id);
    if (!list) return rows;
    for (u32 i = 0; i < list->item_count(); ++i) {
        ui_list_item_t item;
        item.mask = ui_item_text;   // get_item fills only the fields the mask names
        if (list->get_item(i, &item)) rows.emplace_back(item.text ? item.text : "");
    }
    return rows;
}

i32 screen_selected_row(ui_window_t* window, u32 view_id)
{
    const ui_list_t* list = list_of(window, view_id);
    return list ? list->selection : -1;
}

bool screen_shown(ui_window_t* window, u32 view_id)
{
    const ui_view_t* view = view_of(window, view_id);
    return view && view->shown;
}

bool screen_active(ui_window_t* window, u32 view_id)
{
    const ui_view_t* view = view_of(window, view_id);
    return view && view->active;
}

// The old entries are saved by the initialisers, before the body overwrites them; otherwise the
// replacements would end up calling themselves. The table must outlive the recorder, whose
// destructor writes to it.
screen_recorder_t::screen_recorder_t(host_api_t* bound)
    : table(bound), old_cmd_execute(bound->cmd_execute), old_set_tag(bound->snd_set_current_tag)
{
    recording = this;
    table->cmd_execute = [](const char* text) {
        if (!recording) return;
        recording->commands.emplace_back(text ? text : "");
        if (recording->old_cmd_execute) recording->old_cmd_execute(text);
    };
    table->snd_set_current_tag = [](i32 tag) -> i32 {
        if (!recording) return 0;
        recording->sound_tags.push_back(tag);
        // The original's answer is passed on, so a screen that uses the returned tag behaves as it
        // does without a recorder.
        return recording->old_set_tag ? recording->old_set_tag(tag) : 0;
    };
}

screen_recorder_t::~screen_recorder_t()
{
    table->cmd_execute = old_cmd_execute;
    table->snd_set_current_tag = old_set_tag;
    recording = nullptr;
}

i32 screen_recorder_t::freeze_count()
{
    const game_bridge_t* bridge = game_get_bridge();
    // A world of another class fails the cast and counts as thawed.
    const auto* world = bridge ? dynamic_cast<const game_world_proc*>(bridge->world) : nullptr;
    return world ? world->freeze_count : 0;
}

bool screen_box_open(const char* box)
{
    const ui_window_t* window = ui_window_of(ui_wget("modal", box));
    return window && window->visible;
}

bool screen_answer_box(const char* box, u32 button_view)
{
    ui_window_t* window = ui_window_of(ui_wget("modal", box));
    if (!window || !window->visible) return false;
    return screen_activate(window, button_view);
}

std::string screen_local_def(std::initializer_list<std::pair<const char*, const char*>> texts)
{
    std::string text = "translate {\n";
    for (const auto& [key, value] : texts) text += std::string("    ") + key + " = \"" + value + "\"\n";
    return text + "}\n";
}

std::string screen_equipment_def(std::initializer_list<screen_def_record_t> records)
{
    return def_records("@extdefs \"/defs/equipment_bases.def\"\n", records);
}

std::string screen_player_def(std::initializer_list<screen_def_record_t> records)
{
    return def_records("", records);
}
