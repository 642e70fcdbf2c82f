// The host's input: the trigger table, the game's impulses, the bindings of triggers to
// impulses or console commands, and the impulse values and edges the game polls.
//
// Headless: there is no keyboard or mouse; host_input_press (platform/host/input.h) reports
// trigger states as a device would. docs/formats/input.md lists the trigger codes and names.
//
// Bindings. A trigger is bound to at most one thing: an impulse or a console command. Binding
// it again replaces what it had. Every binding carries a sequence number that grows with each
// bind, so the triggers of an impulse (or command) are found in the order they were bound: the
// first is the primary key the controls screen shows, the second the secondary. Stored bindings
// keep that order and restore it.
//
// Values. An impulse's value is the largest value of the triggers bound to it; it reads 0 while
// impulses are not handled (inp_handle_impulses), input is frozen or the application inactive.
// A press that raises a trigger from 0 raises an edge on its impulse, which
// inp_impulse_is_activated reports for the whole next input frame (host_input_next_frame). A
// press that raises a command-bound trigger from 0 runs the command through the console.
#include "platform/host/input.h"

#include <strings.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "tolv/def_obj.h"
#include "tolv/def_pool.h"

namespace {

constexpr u32 nc = inp_trigger_nonchar;
constexpr u32 mouse_button = inp_trigger_mouse | inp_trigger_nonchar;
constexpr u32 mouse_motion = inp_trigger_mouse | inp_trigger_nonchar | inp_trigger_analog;
constexpr u32 joy_button = inp_trigger_joystick | inp_trigger_nonchar;
constexpr u32 joy_device = inp_trigger_joystick | inp_trigger_nonchar | inp_trigger_analog | inp_trigger_device;
constexpr i32 mouse_left_code = 256;    // the four movement directions: left, right, up, down
constexpr i32 mouse_up_code = 258;
constexpr i32 mouse_down_code = 259;

// The headless joysticks' axes, as the tests script them (host_input_joystick_axis); the
// joystick records of the table below point at their rows.
f32 joystick_axes[inp_joystick_count][inp_joystick_axes];

// Keys are keyboard scan codes (extended keys as 128 + their second byte); mouse triggers
// follow at 256, joystick buttons at 280, the joysticks themselves at 322 + their number.
constexpr inp_trigger_t trigger_table[] = {
    {1, "ESCAPE", "Escape", 0, nc}, {2, "1", "1", '1', 0}, {3, "2", "2", '2', 0}, {4, "3", "3", '3', 0},
    {5, "4", "4", '4', 0}, {6, "5", "5", '5', 0}, {7, "6", "6", '6', 0}, {8, "7", "7", '7', 0},
    {9, "8", "8", '8', 0}, {10, "9", "9", '9', 0}, {11, "0", "0", '0', 0}, {12, "MINUS", "Minus", '-', 0},
    {13, "EQUALS", "Equals", '=', 0}, {14, "BACKSPACE", "Backspace", 0, nc}, {15, "TAB", "Tab", 0, nc},
    {16, "Q", "Q", 'q', 0}, {17, "W", "W", 'w', 0}, {18, "E", "E", 'e', 0}, {19, "R", "R", 'r', 0},
    {20, "T", "T", 't', 0}, {21, "Y", "Y", 'y', 0}, {22, "U", "U", 'u', 0}, {23, "I", "I", 'i', 0},
    {24, "O", "O", 'o', 0}, {25, "P", "P", 'p', 0}, {26, "LBRACKET", "Left bracket", '[', 0},
    {27, "RBRACKET", "Right bracket", ']', 0}, {28, "ENTER", "Enter", 0, nc},
    {29, "LCTRL", "Left Ctrl", 0, nc}, {30, "A", "A", 'a', 0}, {31, "S", "S", 's', 0}, {32, "D", "D", 'd', 0},
    {33, "F", "F", 'f', 0}, {34, "G", "G", 'g', 0}, {35, "H", "H", 'h', 0}, {36, "J", "J", 'j', 0},
    {37, "K", "K", 'k', 0}, {38, "L", "L", 'l', 0}, {39, "SEMICOLON", "Semicolon", ';', 0},
    {40, "APOSTROPHE", "Apostrophe", '\'', 0}, {41, "GRAVE", "Backquote", '`', 0},
    {42, "LSHIFT", "Left Shift", 0, nc}, {43, "BACKSLASH", "Backslash", '\\', 0}, {44, "Z", "Z", 'z', 0},
    {45, "X", "X", 'x', 0}, {46, "C", "C", 'c', 0}, {47, "V", "V", 'v', 0}, {48, "B", "B", 'b', 0},
    {49, "N", "N", 'n', 0}, {50, "M", "M", 'm', 0}, {51, "COMMA", "Comma", ',', 0},
    {52, "PERIOD", "Period", '.', 0}, {53, "SLASH", "Slash", '/', 0}, {54, "RSHIFT", "Right Shift", 0, nc},
    {55, "NUMMULTIPLY", "Keypad *", '*', 0}, {56, "LALT", "Left Alt", 0, nc}, {57, "SPACE", "Space", ' ', 0},
    {58, "CAPS", "Caps Lock", 0, nc}, {59, "F1", "F1", 0, nc}, {60, "F2", "F2", 0, nc},
    {61, "F3", "F3", 0, nc}, {62, "F4", "F4", 0, nc}, {63, "F5", "F5", 0, nc}, {64, "F6", "F6", 0, nc},
    {65, "F7", "F7", 0, nc}, {66, "F8", "F8", 0, nc}, {67, "F9", "F9", 0, nc}, {68, "F10", "F10", 0, nc},
    {69, "PAUSE", "Pause", 0, nc}, {70, "SCROLL", "Scroll Lock", 0, nc}, {71, "NUM7", "Keypad 7", '7', 0},
    {72, "NUM8", "Keypad 8", '8', 0}, {73, "NUM9", "Keypad 9", '9', 0}, {74, "NUMMINUS", "Keypad -", '-', 0},
    {75, "NUM4", "Keypad 4", '4', 0}, {76, "NUM5", "Keypad 5", '5', 0}, {77, "NUM6", "Keypad 6", '6', 0},
    {78, "NUMPLUS", "Keypad +", '+', 0}, {79, "NUM1", "Keypad 1", '1', 0}, {80, "NUM2", "Keypad 2", '2', 0},
    {81, "NUM3", "Keypad 3", '3', 0}, {82, "NUM0", "Keypad 0", '0', 0}, {83, "NUMPERIOD", "Keypad .", '.', 0},
    {87, "F11", "F11", 0, nc}, {88, "F12", "F12", 0, nc}, {156, "NUMENTER", "Keypad Enter", 0, nc},
    {157, "RCTRL", "Right Ctrl", 0, nc}, {181, "NUMSLASH", "Keypad /", '/', 0},
    {183, "PRINT", "Print Screen", 0, nc}, {184, "RALT", "Right Alt", 0, nc}, {199, "HOME", "Home", 0, nc},
    {200, "UARROW", "Up arrow", 0, nc}, {201, "PGUP", "Page up", 0, nc}, {203, "LARROW", "Left arrow", 0, nc},
    {205, "RARROW", "Right arrow", 0, nc}, {207, "END", "End", 0, nc}, {208, "DARROW", "Down arrow", 0, nc},
    {209, "PGDN", "Page down", 0, nc}, {210, "INSERT", "Insert", 0, nc}, {211, "DELETE", "Delete", 0, nc},
    {219, "LWIN", "Left Windows", 0, nc}, {220, "RWIN", "Right Windows", 0, nc}, {221, "APPS", "Menu", 0, nc},
    {256, "MOUSELEFT", "Mouse left", 0, mouse_motion}, {257, "MOUSERIGHT", "Mouse right", 0, mouse_motion},
    {258, "MOUSEUP", "Mouse towards you", 0, mouse_motion},
    {259, "MOUSEDOWN", "Mouse away from you", 0, mouse_motion},
    {262, "MOUSE1", "Left mouse button", 0, mouse_button},
    {263, "MOUSE2", "Right mouse button", 0, mouse_button},
    {264, "MOUSE3", "Middle mouse button", 0, mouse_button},
    {265, "MOUSE4", "Mouse button 4", 0, mouse_button}, {266, "MOUSE5", "Mouse button 5", 0, mouse_button},
    {267, "MOUSE6", "Mouse button 6", 0, mouse_button}, {268, "MOUSE7", "Mouse button 7", 0, mouse_button},
    {269, "MOUSE8", "Mouse button 8", 0, mouse_button},
    {270, "MOUSEWHEELUP", "Mouse wheel up", 0, mouse_button},
    {271, "MOUSEWHEELDOWN", "Mouse wheel down", 0, mouse_button},
    {280, "JOY1", "Joystick button 1", 0, joy_button}, {281, "JOY2", "Joystick button 2", 0, joy_button},
    {282, "JOY3", "Joystick button 3", 0, joy_button}, {283, "JOY4", "Joystick button 4", 0, joy_button},
    {284, "JOY5", "Joystick button 5", 0, joy_button}, {285, "JOY6", "Joystick button 6", 0, joy_button},
    {286, "JOY7", "Joystick button 7", 0, joy_button}, {287, "JOY8", "Joystick button 8", 0, joy_button},
    {288, "JOY9", "Joystick button 9", 0, joy_button}, {289, "JOY10", "Joystick button 10", 0, joy_button},
    {290, "JOY11", "Joystick button 11", 0, joy_button}, {291, "JOY12", "Joystick button 12", 0, joy_button},
    {292, "JOY13", "Joystick button 13", 0, joy_button}, {293, "JOY14", "Joystick button 14", 0, joy_button},
    {294, "JOY15", "Joystick button 15", 0, joy_button}, {295, "JOY16", "Joystick button 16", 0, joy_button},
    {296, "JOY17", "Joystick button 17", 0, joy_button}, {297, "JOY18", "Joystick button 18", 0, joy_button},
    {298, "JOY19", "Joystick button 19", 0, joy_button}, {299, "JOY20", "Joystick button 20", 0, joy_button},
    {300, "JOY21", "Joystick button 21", 0, joy_button}, {301, "JOY22", "Joystick button 22", 0, joy_button},
    {302, "JOY23", "Joystick button 23", 0, joy_button}, {303, "JOY24", "Joystick button 24", 0, joy_button},
    {304, "JOY25", "Joystick button 25", 0, joy_button}, {305, "JOY26", "Joystick button 26", 0, joy_button},
    {306, "JOY27", "Joystick button 27", 0, joy_button}, {307, "JOY28", "Joystick button 28", 0, joy_button},
    {308, "JOY29", "Joystick button 29", 0, joy_button}, {309, "JOY30", "Joystick button 30", 0, joy_button},
    {310, "JOY31", "Joystick button 31", 0, joy_button}, {311, "JOY32", "Joystick button 32", 0, joy_button},
    {inp_joystick_code + 1, "JOYSTICK1", "Joystick 1", 0, joy_device, joystick_axes[0]},
    {inp_joystick_code + 2, "JOYSTICK2", "Joystick 2", 0, joy_device, joystick_axes[1]},
    {inp_joystick_code + 3, "JOYSTICK3", "Joystick 3", 0, joy_device, joystick_axes[2]},
    {inp_joystick_code + 4, "JOYSTICK4", "Joystick 4", 0, joy_device, joystick_axes[3]},
};
static_assert(inp_joystick_code + inp_joystick_count < inp_trigger_codes, "the joysticks fit the code range");
constexpr i32 trigger_count = static_cast<i32>(sizeof trigger_table / sizeof trigger_table[0]);
static_assert(trigger_table[trigger_count - 1].code < inp_trigger_codes, "codes fit the binding table");

// Position of each code in trigger_table, -1 for a code without a trigger.
struct code_index_t {
    i16 at[inp_trigger_codes];
    constexpr code_index_t() : at{}
    {
        for (i16& a : at) a = -1;
        for (i32 i = 0; i < trigger_count; ++i) at[trigger_table[i].code] = static_cast<i16>(i);
    }
};
constexpr code_index_t code_index;

constexpr i32 max_impulses = 256;   // impulses the game may register
constexpr i32 max_ui_events = 64;   // events the UI has not taken yet; older ones are dropped
constexpr i32 mouse1_code = 262;
constexpr i32 mouse2_code = 263;
constexpr i32 mouse3_code = 264;
constexpr i32 joy1_code = 280;    // joystick button n is joy1_code + n
constexpr i32 caps_lock_code = 58;

// The UI's bit of a mouse button trigger (left 1, middle 2, right 4), 0 for the others.
u8 ui_button_of(i32 code)
{
    return code == mouse1_code ? ui_mouse_first : code == mouse2_code ? ui_mouse_second : code == mouse3_code ? ui_mouse_third : 0;
}

enum class bound_t : u8 { nothing, impulse, command };

struct binding_t {
    bound_t kind;                     // what the trigger is bound to
    bool privileged;                  // command bindings: run even where the console is closed
    i32 impulse;                      // impulse number when kind is impulse
    u32 sequence;                     // bind order, for primary and secondary triggers
    char command[inp_command_size];   // command text when kind is command
};

struct impulse_state_t {
    inp_impulse_t record;   // what the look-ups hand out
    f32 value;              // largest value of its triggers
    bool pending_edge;      // raised since the input frame began
    bool activated;         // raised during the previous input frame
};

struct input_t {
    bool devices = false;                    // inp_init_devices ran
    bool active = true;                      // the application is active
    bool frozen = false;                     // inp_freeze_input without inp_thaw_input
    bool handle_impulses = true;             // inp_handle_impulses
    bool mouse_delta = true;                 // the mouse reports relative movement (looking
                                             //   around); off while a window takes the pointer
    u32 next_sequence = 1;
    f32 trigger_value[inp_trigger_codes];    // by code
    f32 last_motion[4];                      // last raw movement of each mouse direction (m_filter)
    bool motion_taken[4];                    // by direction: a frame has begun since its movement
                                             //   came, so the next movement starts a new sum
    binding_t bindings[inp_trigger_codes];   // by code
    impulse_state_t impulses[max_impulses];
    i32 impulse_count = 0;
    ui_event_t events[max_ui_events];        // waiting for the UI, oldest at event_head
    i32 event_head = 0;
    i32 event_count = 0;
    f32 dead_zone[inp_joystick_count][inp_joystick_axes] = {};   // by joystick (from 0) and axis,
                                             //   the share of the travel around rest read as 0
    f32 cursor_x = ui_ref_width / 2;         // the pointer, reference coordinates (y upward)
    f32 cursor_y = ui_ref_height / 2;
    bool caps_lock = false;                  // Caps Lock is on: letters type as capitals
};

input_t input{};

bool same_text(const char* a, const char* b)
{
    return strcasecmp(a, b) == 0;
}

const inp_trigger_t* trigger_by_code(i32 code)
{
    if (code < 0 || code >= inp_trigger_codes) return nullptr;
    const i16 at = code_index.at[code];
    return at < 0 ? nullptr : &trigger_table[at];
}

const inp_trigger_t* trigger_by_name(const char* name)
{
    if (!name) return nullptr;
    for (const inp_trigger_t& t : trigger_table)
        if (same_text(t.name, name)) return &t;
    return nullptr;
}

// A record of the table, or null for a pointer that is not one (a stale or foreign record).
const inp_trigger_t* own_trigger(const inp_trigger_t* trigger)
{
    if (!trigger) return nullptr;
    const inp_trigger_t* mine = trigger_by_code(trigger->code);
    return mine == trigger ? mine : nullptr;
}

impulse_state_t* impulse_by_number(i32 number)
{
    for (i32 i = 0; i < input.impulse_count; ++i)
        if (input.impulses[i].record.number == number) return &input.impulses[i];
    return nullptr;
}

impulse_state_t* impulse_by_name(const char* name)
{
    if (!name) return nullptr;
    for (i32 i = 0; i < input.impulse_count; ++i)
        if (same_text(input.impulses[i].record.name, name)) return &input.impulses[i];
    return nullptr;
}

impulse_state_t* own_impulse(const inp_impulse_t* impulse)
{
    if (!impulse) return nullptr;
    impulse_state_t* mine = impulse_by_number(impulse->number);
    return mine && &mine->record == impulse ? mine : nullptr;
}

void update_impulse_value(impulse_state_t* impulse)
{
    f32 value = 0.0f;
    for (i32 code = 0; code < inp_trigger_codes; ++code) {
        const binding_t& b = input.bindings[code];
        if (b.kind == bound_t::impulse && b.impulse == impulse->record.number && input.trigger_value[code] > value)
            value = input.trigger_value[code];
    }
    impulse->value = value;
}

void unbind_trigger(i32 code)
{
    binding_t& b = input.bindings[code];
    const bound_t kind = b.kind;
    const i32 number = b.impulse;
    b = binding_t{};
    if (kind != bound_t::impulse) return;
    if (impulse_state_t* impulse = impulse_by_number(number)) update_impulse_value(impulse);
}

void unbind_all()
{
    for (i32 code = 0; code < inp_trigger_codes; ++code) input.bindings[code] = binding_t{};
    for (i32 i = 0; i < input.impulse_count; ++i) input.impulses[i].value = 0.0f;
}

// Every trigger let go, as when the devices are lost; no edges are raised.
void queue_ui_event(const inp_trigger_t* trigger, i32 code, f32 before, f32 value);

// Every trigger goes back to 0; the UI sees the keys and buttons that were held go up.
void release_all()
{
    for (i32 code = 0; code < inp_trigger_codes; ++code) {
        const f32 before = input.trigger_value[code];
        input.trigger_value[code] = 0.0f;
        const inp_trigger_t* trigger = trigger_by_code(code);
        if (before > 0.0f && trigger && !(trigger->flags & inp_trigger_analog)) queue_ui_event(trigger, code, before, 0.0f);
    }
    for (i32 i = 0; i < input.impulse_count; ++i) {
        input.impulses[i].value = 0.0f;
        input.impulses[i].pending_edge = false;
        input.impulses[i].activated = false;
    }
}

bool taking_input()
{
    return input.devices && input.active && !input.frozen;
}

// The bound trigger that follows `after` in bind order (the first with no `after`) among the
// triggers for which matches(binding) holds.
template <typename match_t>
const inp_trigger_t* next_bound(const inp_trigger_t* after, match_t matches)
{
    u32 from = 0;
    if (after) {
        const inp_trigger_t* mine = own_trigger(after);
        if (!mine || !matches(input.bindings[mine->code])) return nullptr;
        from = input.bindings[mine->code].sequence;
    }
    const inp_trigger_t* best = nullptr;
    u32 best_sequence = 0;
    for (const inp_trigger_t& t : trigger_table) {
        const binding_t& b = input.bindings[t.code];
        if (!matches(b) || b.sequence <= from) continue;
        if (!best || b.sequence < best_sequence) {
            best = &t;
            best_sequence = b.sequence;
        }
    }
    return best;
}

// A joystick as a whole is read through its axes, never bound.
bool bindable(const inp_trigger_t* trigger)
{
    if (!(trigger->flags & inp_trigger_device)) return true;
    tw_warning("[input] %s is a joystick, not a key or button: it cannot be bound", trigger->name);
    return false;
}

bool bind_impulse(const inp_trigger_t* trigger, impulse_state_t* impulse)
{
    if (!bindable(trigger)) return false;
    unbind_trigger(trigger->code);
    binding_t& b = input.bindings[trigger->code];
    b.kind = bound_t::impulse;
    b.impulse = impulse->record.number;
    b.sequence = input.next_sequence++;
    update_impulse_value(impulse);
    return true;
}

bool bind_command(const inp_trigger_t* trigger, const char* command, bool privileged)
{
    if (!command || !command[0]) {
        tw_warning("[input] no command to bind to %s", trigger->name);
        return false;
    }
    if (std::strlen(command) >= static_cast<size_t>(inp_command_size)) {
        tw_warning("[input] command for %s longer than %d characters", trigger->name, inp_command_size - 1);
        return false;
    }
    if (!bindable(trigger)) return false;
    unbind_trigger(trigger->code);
    binding_t& b = input.bindings[trigger->code];
    b.kind = bound_t::command;
    b.privileged = privileged;
    b.sequence = input.next_sequence++;
    std::snprintf(b.command, sizeof b.command, "%s", command);
    return true;
}

i32 unbind_command(const char* command)
{
    i32 count = 0;
    for (i32 code = 0; code < inp_trigger_codes; ++code) {
        if (input.bindings[code].kind == bound_t::command && same_text(input.bindings[code].command, command)) {
            unbind_trigger(code);
            ++count;
        }
    }
    return count;
}

i32 unbind_impulse(i32 number)
{
    i32 count = 0;
    for (i32 code = 0; code < inp_trigger_codes; ++code) {
        if (input.bindings[code].kind == bound_t::impulse && input.bindings[code].impulse == number) {
            unbind_trigger(code);
            ++count;
        }
    }
    return count;
}

// Names of bindings objects.
constexpr const char* impulses_object = "impulses";
constexpr const char* commands_object = "commands";
constexpr const char* unbound_object = "unbound";

// Drops what a stored set of bindings decides about: every impulse and command it names loses
// the triggers the defaults gave it.
void clear_named(const def_pool_t* bindings)
{
    if (const def_obj_t* impulses = bindings->find(impulses_object)) {
        for (const def_obj_t* entry : impulses->objects) {
            const char* name = entry->get_value("impulse");
            if (const impulse_state_t* impulse = impulse_by_name(name)) unbind_impulse(impulse->record.number);
        }
    }
    if (const def_obj_t* unbound = bindings->find(unbound_object)) {
        for (const def_key_t& key : unbound->keys)
            if (const impulse_state_t* impulse = impulse_by_name(key.name.c_str())) unbind_impulse(impulse->record.number);
    }
    if (const def_obj_t* commands = bindings->find(commands_object)) {
        for (const def_obj_t* entry : commands->objects) {
            const char* command = entry->get_value("command");
            if (command) unbind_command(command);
        }
    }
}

// Binds every entry of a bindings pool in its order; false when an entry was skipped.
bool apply_bindings(const def_pool_t* pool, const char* what)
{
    bool all = true;
    if (const def_obj_t* impulses = pool->find(impulses_object)) {
        for (const def_obj_t* entry : impulses->objects) {
            const inp_trigger_t* trigger = trigger_by_name(entry->get_name());
            const char* name = entry->get_value("impulse");
            impulse_state_t* impulse = impulse_by_name(name);
            if (!trigger || !impulse) {
                tw_warning("[input] %s: cannot bind %s to impulse %s", what, entry->get_name(), name ? name : "(none)");
                all = false;
                continue;
            }
            if (!bind_impulse(trigger, impulse)) all = false;
        }
    }
    if (const def_obj_t* commands = pool->find(commands_object)) {
        for (const def_obj_t* entry : commands->objects) {
            const inp_trigger_t* trigger = trigger_by_name(entry->get_name());
            const char* command = entry->get_value("command");
            if (!trigger || !command) {
                tw_warning("[input] %s: cannot bind %s to command %s", what, entry->get_name(), command ? command : "(none)");
                all = false;
                continue;
            }
            if (!bind_command(trigger, command, entry->get_int("privileged") != 0)) all = false;
        }
    }
    return all;
}

// Triggers of one kind in bind order, for storing.
i32 bound_in_order(bound_t kind, const inp_trigger_t** out)
{
    i32 count = 0;
    for (const inp_trigger_t* t = nullptr;;) {
        t = next_bound(t, [kind](const binding_t& b) { return b.kind == kind; });
        if (!t) break;
        out[count++] = t;
    }
    return count;
}

}  // namespace

void host_input_reset()
{
    input = input_t{};
    for (auto& joystick : joystick_axes)
        for (f32& axis : joystick) axis = 0.0f;
}

bool host_input_joystick_axis(i32 joystick, i32 axis, f32 value)
{
    if (joystick < 1 || joystick > inp_joystick_count || axis < 0 || axis >= inp_joystick_axes || !(value >= -1.0f && value <= 1.0f))
        return false;
    joystick_axes[joystick - 1][axis] = value;
    return true;
}

const inp_trigger_t* host_input_triggers(i32* count)
{
    if (count) *count = trigger_count;
    return trigger_table;
}

namespace {

// Whether a movement report, scaled, filtered and added to what its direction holds this
// frame, stays finite; nothing is changed.
bool mouse_motion_fits(i32 code, f32 value)
{
    const host_settings_t* s = host_settings();
    if (s->mouse_invert && (code == mouse_up_code || code == mouse_down_code))
        code = code == mouse_up_code ? mouse_down_code : mouse_up_code;
    const i32 direction = code - mouse_left_code;
    f32 moved = value * s->mouse_scale;
    if (s->mouse_filter) moved = 0.5f * moved + 0.5f * input.last_motion[direction];
    const f32 before = input.motion_taken[direction] ? 0.0f : input.trigger_value[code];
    return std::isfinite(moved) && std::isfinite(before + moved);
}

}  // namespace

// Mouse movement through the player's settings: inverted up and down, scaled by the
// sensitivity, averaged with the previous movement of the direction when filtered.
f32 mouse_motion_value(i32* code, f32 value)
{
    const host_settings_t* s = host_settings();
    if (s->mouse_invert && (*code == mouse_up_code || *code == mouse_down_code))
        *code = *code == mouse_up_code ? mouse_down_code : mouse_up_code;
    value *= s->mouse_scale;
    if (s->mouse_filter) {
        const f32 raw = value;
        value = 0.5f * value + 0.5f * input.last_motion[*code - mouse_left_code];
        input.last_motion[*code - mouse_left_code] = raw;
    }
    return value;
}

namespace {

// Queues an event for the UI; when the queue is full the oldest waiting event goes.
void push_ui_event(ui_event_t event)
{
    if (input.event_count == max_ui_events) {
        input.event_head = (input.event_head + 1) % max_ui_events;
        --input.event_count;
    }
    input.events[(input.event_head + input.event_count) % max_ui_events] = event;
    ++input.event_count;
}

u8 held_modifiers()
{
    u8 bits = 0;
    if (input.trigger_value[42] > 0.0f || input.trigger_value[54] > 0.0f) bits |= ui_mod_shift;     // shift keys
    if (input.trigger_value[29] > 0.0f || input.trigger_value[157] > 0.0f) bits |= ui_mod_control;  // control keys
    return bits;
}

// The character a key of the main block types with Shift held, on the US layout the trigger
// table's characters follow; letters are the caller's, keys without a shifted sign keep theirs.
char shifted_sign(char c)
{
    static constexpr char plain[] = "1234567890-=[];'`\\,./";
    static constexpr char shifted[] = "!@#$%^&*()_+{}:\"~|<>?";
    static_assert(sizeof plain == sizeof shifted, "one sign each");
    const char* at = c ? std::strchr(plain, c) : nullptr;
    return at ? shifted[at - plain] : c;
}

// The numeric pad's keys type their own character whatever Shift says.
bool keypad_key(i32 code)
{
    return code == 55 || (code >= 71 && code <= 83) || code == 181;
}

// What a key types now: its character as Shift and Caps Lock change it (Caps Lock only turns
// letters, and Shift with it types them small again); 0 for a key without one.
u8 typed_character(const inp_trigger_t* trigger)
{
    const char c = trigger->character;
    if (!c || keypad_key(trigger->code)) return static_cast<u8>(c);
    const bool shift = (held_modifiers() & ui_mod_shift) != 0;
    if (c >= 'a' && c <= 'z') return static_cast<u8>(shift != input.caps_lock ? c - 'a' + 'A' : c);
    return static_cast<u8>(shift ? shifted_sign(c) : c);
}

u8 held_buttons()
{
    u8 bits = 0;
    for (i32 code : {mouse1_code, mouse2_code, mouse3_code})
        if (input.trigger_value[code] > 0.0f) bits |= ui_button_of(code);
    return bits;
}

ui_event_t pointer_event(u32 type, u8 buttons)
{
    ui_event_t event;
    event.type = type;
    event.x = input.cursor_x;
    event.y = input.cursor_y;
    event.buttons = buttons;
    event.modifiers = held_modifiers();
    return event;
}

void move_cursor(f32 x, f32 y)
{
    input.cursor_x = x < 0.0f ? 0.0f : x > ui_ref_width ? ui_ref_width : x;
    input.cursor_y = y < 0.0f ? 0.0f : y > ui_ref_height ? ui_ref_height : y;
    push_ui_event(pointer_event(ui_ev_mouse_move, held_buttons()));
}

// The UI's view of a trigger that changed: keys go down and up, the first three mouse buttons
// press and release at the pointer (each with its own bit), joystick buttons go down and up,
// mouse movement moves the pointer.
void queue_ui_event(const inp_trigger_t* trigger, i32 code, f32 before, f32 value)
{
    if (code >= mouse_left_code && code <= mouse_down_code) {
        // value is the distance of this movement; MOUSEUP is the mouse drawn towards the player,
        // which moves the pointer down the screen (the reference screen's y points up).
        const f32 dx = code == mouse_left_code ? -value : code == mouse_left_code + 1 ? value : 0.0f;
        const f32 dy = code == mouse_up_code ? -value : code == mouse_down_code ? value : 0.0f;
        if (value > 0.0f) move_cursor(input.cursor_x + dx, input.cursor_y + dy);
        return;
    }
    const bool down = before == 0.0f && value > 0.0f;
    const bool up = before > 0.0f && value == 0.0f;
    if (!down && !up) return;
    if (const u8 button = ui_button_of(code)) {
        push_ui_event(pointer_event(down ? ui_ev_mouse_down : ui_ev_mouse_up, button));
        return;
    }
    if (trigger->flags & inp_trigger_joystick) {
        ui_event_t event;
        event.type = down ? ui_ev_joy_down : ui_ev_joy_up;
        event.joy_buttons = 1u << (code - joy1_code);
        push_ui_event(event);
        return;
    }
    if (trigger->flags & inp_trigger_mouse) return;
    ui_event_t event;
    event.type = down ? ui_ev_key_down : ui_ev_key_up;
    event.key = static_cast<u16>(code);
    event.modifiers = held_modifiers();
    event.character = down ? typed_character(trigger) : 0;
    push_ui_event(event);
}

}  // namespace

bool host_input_move_pointer(f32 x, f32 y)
{
    if (!taking_input()) return false;
    move_cursor(x, y);
    return true;
}

bool host_input_next_ui_event(ui_event_t* out)
{
    if (input.event_count == 0) return false;
    *out = input.events[input.event_head];
    input.event_head = (input.event_head + 1) % max_ui_events;
    --input.event_count;
    return true;
}

void host_input_set_caps_lock(bool on)
{
    input.caps_lock = on;
}

bool host_input_taken()
{
    return taking_input();
}

bool host_input_press(i32 code, f32 value)
{
    const inp_trigger_t* trigger = trigger_by_code(code);
    if (!trigger || (trigger->flags & inp_trigger_device) || !(value >= 0.0f) || std::isinf(value) || !taking_input())
        return false;
    if (!(trigger->flags & inp_trigger_analog) && value > 0.0f) value = 1.0f;
    f32 moved = value;   // what the UI sees of this report
    f32 before = input.trigger_value[code];
    if ((trigger->flags & inp_trigger_analog) && (trigger->flags & inp_trigger_mouse)) {
        // Movement adds up over the reports of a frame; once a frame has begun with it, it has
        // ended and the next report starts a new sum from 0. A report of 0 stops it at once.
        // A finite report can still overflow once scaled, filtered or added up: such a report is
        // refused before it changes anything, so no trigger ever holds an infinite movement.
        if (!mouse_motion_fits(code, value)) return false;
        moved = mouse_motion_value(&code, value);
        const i32 direction = code - mouse_left_code;
        before = input.motion_taken[direction] ? 0.0f : input.trigger_value[code];
        value = moved > 0.0f ? before + moved : 0.0f;
        input.motion_taken[direction] = false;
    }
    const bool raised = before == 0.0f && value > 0.0f;
    input.trigger_value[code] = value;
    if (code == caps_lock_code && raised) input.caps_lock = !input.caps_lock;
    queue_ui_event(trigger, code, before, moved);
    const binding_t& b = input.bindings[code];
    if (b.kind == bound_t::impulse) {
        impulse_state_t* impulse = impulse_by_number(b.impulse);
        if (impulse) {
            update_impulse_value(impulse);
            if (raised) impulse->pending_edge = true;
        }
    } else if (b.kind == bound_t::command && raised) {
        char command[inp_command_size];   // the command may rebind this very trigger
        std::snprintf(command, sizeof command, "%s", b.command);
        tw_cmd_execute(command);
    }
    return true;
}

void host_input_next_frame()
{
    // Movement a frame has taken is gone; what came since is this frame's.
    for (i32 direction = 0; direction < 4; ++direction) {
        const i32 code = mouse_left_code + direction;
        if (input.motion_taken[direction] && input.trigger_value[code] > 0.0f) {
            input.trigger_value[code] = 0.0f;
            const binding_t& b = input.bindings[code];
            if (impulse_state_t* impulse = b.kind == bound_t::impulse ? impulse_by_number(b.impulse) : nullptr)
                update_impulse_value(impulse);
        }
        input.motion_taken[direction] = input.trigger_value[code] > 0.0f;
    }
    for (i32 i = 0; i < input.impulse_count; ++i) {
        impulse_state_t& impulse = input.impulses[i];
        impulse.activated = impulse.pending_edge;
        impulse.pending_edge = false;
    }
}

extern "C" {

bool tw_inp_init_devices(void)
{
    host_input_vars_register();
    input.devices = true;   // the headless keyboard and mouse are always there
    return true;
}

void tw_inp_shutdown_devices(void)
{
    release_all();
    input.devices = false;
}

// Replaces the impulses by the table's rows up to {0, null}. Bindings to impulses that are no
// longer there are dropped. A row with a bad number or name, or beyond max_impulses, is
// reported and left out; the result says whether every row was taken.
bool tw_inp_init_input(const inp_impulse_def_t* table)
{
    if (!table) {
        tw_error("[input] inp_init_input without an impulse table");
        return false;
    }
    input.impulse_count = 0;
    bool all = true;
    for (const inp_impulse_def_t* row = table; row->number != 0 || row->name; ++row) {
        if (!tw__inp_name_impulse(row->number, row->name)) all = false;
    }
    for (i32 code = 0; code < inp_trigger_codes; ++code) {
        const binding_t& b = input.bindings[code];
        if (b.kind == bound_t::impulse && !impulse_by_number(b.impulse)) input.bindings[code] = binding_t{};
    }
    for (i32 i = 0; i < input.impulse_count; ++i) update_impulse_value(&input.impulses[i]);
    return all;
}

bool tw_inp_thaw_input(void)
{
    input.frozen = false;
    return input.devices;
}

void tw_inp_freeze_input(void)
{
    release_all();
    input.frozen = true;
}

bool tw_inp_is_active(void)
{
    return input.active;
}

void tw_inp_set_active(bool active)
{
    if (!active) release_all();
    input.active = active;
}

void tw_inp_handle_impulses(bool on)
{
    input.handle_impulses = on;
}

bool tw_inp_mouse_reports_delta(void)
{
    return input.mouse_delta;
}

void tw_inp_set_mouse_reports_delta(bool on)
{
    input.mouse_delta = on;
}

const inp_trigger_t* tw__inp_get_trigger_name(const char* name)
{
    return trigger_by_name(name);
}

const inp_trigger_t* tw__inp_get_trigger_code(i32 code)
{
    return trigger_by_code(code);
}

f32 tw_inp_impulse_value(i32 number)
{
    if (!input.handle_impulses || !taking_input()) return 0.0f;
    const impulse_state_t* impulse = impulse_by_number(number);
    return impulse ? impulse->value : 0.0f;
}

bool tw_inp_impulse_is_activated(i32 number)
{
    if (!input.handle_impulses || !taking_input()) return false;
    const impulse_state_t* impulse = impulse_by_number(number);
    return impulse && impulse->activated;
}

const inp_impulse_t* tw__inp_get_impulse_name(const char* name)
{
    const impulse_state_t* impulse = impulse_by_name(name);
    return impulse ? &impulse->record : nullptr;
}

const inp_impulse_t* tw__inp_get_impulse_code(i32 number, i32)
{
    const impulse_state_t* impulse = impulse_by_number(number);
    return impulse ? &impulse->record : nullptr;
}

// Gives an impulse number its binding name: renames a registered impulse, or registers a new
// one. Refused (null, reported) for a number below 1, a missing, empty or too long name, a name
// that another impulse has, or a full table.
const inp_impulse_t* tw__inp_name_impulse(i32 number, const char* name)
{
    if (number <= 0) {
        tw_error("[input] impulse number %d is not above 0", number);
        return nullptr;
    }
    if (!name || !name[0] || std::strlen(name) >= static_cast<size_t>(inp_name_size)) {
        tw_error("[input] impulse %d needs a name of 1 to %d characters", number, inp_name_size - 1);
        return nullptr;
    }
    const impulse_state_t* other = impulse_by_name(name);
    if (other && other->record.number != number) {
        tw_error("[input] impulse name %s is already used by impulse %d", name, other->record.number);
        return nullptr;
    }
    impulse_state_t* impulse = impulse_by_number(number);
    if (!impulse) {
        if (input.impulse_count == max_impulses) {
            tw_error("[input] no room for impulse %d %s (at most %d)", number, name, max_impulses);
            return nullptr;
        }
        impulse = &input.impulses[input.impulse_count++];
        *impulse = impulse_state_t{};
        impulse->record.number = number;
    }
    std::snprintf(impulse->record.name, sizeof impulse->record.name, "%s", name);
    return &impulse->record;
}

bool tw__inp_bind_command(const inp_trigger_t* trigger, const char* command, bool privileged)
{
    const inp_trigger_t* mine = own_trigger(trigger);
    return mine ? bind_command(mine, command, privileged) : false;
}

bool tw__inp_bind_impulse(const inp_trigger_t* trigger, const inp_impulse_t* impulse)
{
    const inp_trigger_t* mine = own_trigger(trigger);
    impulse_state_t* state = own_impulse(impulse);
    return mine && state ? bind_impulse(mine, state) : false;
}

i32 tw__inp_unbind_impulse(const inp_impulse_t* impulse)
{
    const impulse_state_t* state = own_impulse(impulse);
    return state ? unbind_impulse(state->record.number) : 0;
}

i32 tw_inp_unbind_command(const char* command)
{
    return command ? unbind_command(command) : 0;
}

const inp_trigger_t* tw__inp_search_trigger_impulse(const inp_impulse_t* impulse, const inp_trigger_t* after)
{
    const impulse_state_t* state = own_impulse(impulse);
    if (!state) return nullptr;
    const i32 number = state->record.number;
    return next_bound(after, [number](const binding_t& b) { return b.kind == bound_t::impulse && b.impulse == number; });
}

const inp_trigger_t* tw__inp_search_trigger_command(const char* command, const inp_trigger_t* after)
{
    if (!command) return nullptr;
    return next_bound(after, [command](const binding_t& b) { return b.kind == bound_t::command && same_text(b.command, command); });
}

// The dead zone of a joystick's axis; the device is the joystick's code (inp_joystick_code + n).
// 0, reported, for a device that is no joystick or an axis it does not have.
f32 tw_inp_joy_get_dead_zone(i32 device, i32 axis)
{
    const i32 joystick = device - inp_joystick_code;
    if (joystick < 1 || joystick > inp_joystick_count || axis < 0 || axis >= inp_joystick_axes) {
        tw_warning("[input] no joystick axis %d on device %d", axis, device);
        return 0.0f;
    }
    return input.dead_zone[joystick - 1][axis];
}

// Sets the dead zone (0 to 1) of a joystick's axis; false, reported, for a device that is no
// joystick, an axis it does not have or a zone outside 0 to 1.
bool tw__inp_joy_set_dead_zone(i32 device, f32 zone, i32 axis)
{
    const i32 joystick = device - inp_joystick_code;
    if (joystick < 1 || joystick > inp_joystick_count || axis < 0 || axis >= inp_joystick_axes || !(zone >= 0.0f && zone <= 1.0f)) {
        tw_warning("[input] cannot set the dead zone %g of axis %d on device %d", static_cast<double>(zone), axis, device);
        return false;
    }
    input.dead_zone[joystick - 1][axis] = zone;
    return true;
}

// Writes the bindings into the pool, replacing what it held (docs/formats/input.md). The set is
// built beside the pool and takes the pool's place only when it is whole: a store that cannot
// complete (the host has no memory) leaves the pool as it was and is reported (false).
bool tw_inp_store_bindings(def_pool_t* pool)
{
    if (!pool) {
        tw_error("[input] inp_store_bindings without a pool");
        return false;
    }
    def_pool_t made;
    const inp_trigger_t* order[trigger_count];
    def_obj_t* impulses = made.find(impulses_object, -1, true);
    def_obj_t* commands = made.find(commands_object, -1, true);
    def_obj_t* unbound = made.find(unbound_object, -1, true);
    bool all = impulses && commands && unbound;
    const i32 bound_impulses = all ? bound_in_order(bound_t::impulse, order) : 0;
    for (i32 i = 0; i < bound_impulses && all; ++i) {
        const impulse_state_t* impulse = impulse_by_number(input.bindings[order[i]->code].impulse);
        def_obj_t* entry = def_pool_t::new_object(order[i]->name);
        if (!entry || !entry->set_value("impulse", impulse->record.name) || !impulses->add_object(entry)) {
            delete entry;
            all = false;
        }
    }
    const i32 bound_commands = all ? bound_in_order(bound_t::command, order) : 0;
    for (i32 i = 0; i < bound_commands && all; ++i) {
        const binding_t& b = input.bindings[order[i]->code];
        def_obj_t* entry = def_pool_t::new_object(order[i]->name);
        if (!entry || !entry->set_value("command", b.command) || !entry->set_int("privileged", b.privileged ? 1 : 0) ||
            !commands->add_object(entry)) {
            delete entry;
            all = false;
        }
    }
    // Impulses without any trigger are stored too, so that the player's choice to leave one
    // unbound survives defaults that bind it.
    for (i32 i = 0; i < input.impulse_count && all; ++i) {
        const inp_impulse_t& record = input.impulses[i].record;
        if (!tw__inp_search_trigger_impulse(&record, nullptr) && !unbound->set_int(record.name, 1)) all = false;
    }
    if (!all) {
        tw_error("[input] cannot store the bindings (out of memory): the stored ones stay as they were");
        return false;
    }
    // Swapping lists takes no memory, so the change cannot stop half-way.
    pool->clear();
    pool->objects.swap(made.objects);
    for (def_obj_t* o : pool->objects) o->parent = pool;
    return true;
}

// Every binding dropped, then the defaults bound, then the stored bindings over them: an
// impulse or command the stored set names keeps only the stored triggers; one it does not name
// keeps the defaults. Either pool may be null. flags is reserved (0). False when an entry
// could not be bound (reported; the others are bound).
bool tw__inp_restore_bindings(const def_pool_t* defaults, const def_pool_t* bindings, i32)
{
    unbind_all();
    bool all = true;
    if (defaults && !apply_bindings(defaults, "default bindings")) all = false;
    if (bindings) {
        clear_named(bindings);
        if (!apply_bindings(bindings, "stored bindings")) all = false;
    }
    return all;
}

}  // extern "C"
