// The UI handler base from which every screen's handler derives: the interface sounds by view
// id, the hint line (the text view 999 of the window) and the drop-down list helpers.
#pragma once

#include "tolv/ui_view.h"

class def_obj_t;
class ui_list_t;

constexpr u32 basehdl_max_ids = 16;       // ids in each sound list
constexpr u32 basehdl_hint_size = 256;    // hint text, terminator included
constexpr u32 basehdl_hint_view = 999;    // the hint line's view id

// The sounds the handlers play, set once at start-up by whoever owns sound (the client); while
// unset the handlers play nothing.
struct ui_sound_ops_t {
    intptr_t (*create)(const char* path);   // a sound handle, 0 when it cannot be made
    void (*play)(intptr_t sound);
    void (*destroy)(intptr_t sound);
};
void basehdl_set_sound_ops(const ui_sound_ops_t* ops);

class basehdl_t : public ui_handler_t {
public:
    bool mute = false;                       // while set, activation and selection play nothing
    u32 silent_count = 0;
    u32 accept_count = 0;
    u32 close_count = 0;
    u32 silent_ids[basehdl_max_ids];         // activation plays no click
    u32 accept_ids[basehdl_max_ids];         // activation plays the accept sound
    u32 close_ids[basehdl_max_ids];          // activation plays the close sound
    const ui_view_t* hint_view = nullptr;    // compared only: the view whose hint is pending or shown
    bool hint_shown = false;                 // the pending hint was written to the hint line
    char hint_text[basehdl_hint_size];       // the pending hint, copied (the view's text may go)

    basehdl_t();

    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    // Writes the text into the hint line (exposed value "value" of view 999), when there is one.
    virtual void show_hint(const char* text);
    // The hint of a hovered list item (action 20); the base has none.
    virtual const char* get_hint_text(ui_view_t* view, ui_act_param_t* param);
    // Plays the shared click sound, for presses the handler answers without an action 2 (a
    // mouse-up on a button); nothing while muted or when the sound is not loaded.
    void play_click() const;
    // Plays the shared close sound, for refusals the handler answers without an action 2 (a
    // key the capture pop-up does not take); nothing while muted or when the sound is not loaded.
    void play_close() const;

    // The id lists; a 17th distinct id is refused with a message. False when refused.
    bool set_silent_id(u32 view_id);
    bool set_accept_id(u32 view_id);
    bool set_close_id(u32 view_id);
    // Fills the list of drop-down view_id from the children of parent that pass filter (null:
    // all): mark-up the child's "name" (its own name without one), text its own name.
    bool fill_list_from_def(u32 view_id, const def_obj_t* parent, bool (*filter)(const def_obj_t* child));
    // Selects, with notification, the first item of drop-down view_id whose text is text; when
    // none, the current selection or item 0. Answers whether the text was found.
    bool select_list_text(u32 view_id, const char* text);
    // Selects item index of list (null: nothing) with notification but without the selection's
    // sound, as a screen does when it puts back or moves a selection itself. The list's answer.
    bool select_muted(ui_list_t* list, i32 index);
};
