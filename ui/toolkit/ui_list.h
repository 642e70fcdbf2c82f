// The toolkit's scrolling list: a group holding items (mark-up, active flag, text, user word) in
// four parallel arrays and showing a window of them as a grid of radio item buttons, with an
// optional slider beside it. Item buttons carry the view id 100000 + the item index.
#pragma once

#include "tolv/evalue.h"
#include "tolv/ui_view.h"

class ui_button_t;

constexpr u32 ui_item_size = 256;          // item mark-up and text, terminator included (the
                                           //   largest array element the exposed values take)
constexpr u32 ui_list_button_base = 100000;

// Mask bits of ui_list_item_t.
constexpr u8 ui_item_pml = 0x1;
constexpr u8 ui_item_active = 0x2;
constexpr u8 ui_item_text = 0x4;
constexpr u8 ui_item_data = 0x8;

// An item as callers read and write it; only the fields the mask names are used. Strings are
// borrowed for the call.
struct ui_list_item_t {
    const char* pml = "";
    const char* text = "";
    u32 data = 0;
    bool active = true;
    u8 mask = 0;
};

// Search key of find_item: the lowest bit of fields names the field compared.
struct ui_list_key_t {
    const char* value;   // strings; for the active field "true"/"false"; for data a decimal
    bool prefix;         // strings: an item that begins with the value matches
    u8 fields;
};

constexpr u32 ui_mark_list_slider = 0x1;
constexpr u32 ui_mark_list_layout = 0x2;
constexpr u32 ui_mark_list_items = 0x4;

// The first record of the class's exposed values, for derived classes' chains.
const evalue_def_t* ui_list_values();

class ui_list_t : public ui_group_t {
public:
    u32 rows = 0;                       // visible rows
    u32 columns = 1;                    // visible columns
    c_item_t** buttons = nullptr;       // owned array of counted item-button items
    u32 button_count = 0;
    u32 button_capacity = 0;
    i32 first_visible = -1;             // item shown by the first button; -1 no layout
    i32 built_count = -1;               // item count at the last build
    i32 selection = -1;
    i32 hover = -1;
    c_item_t* item_group = nullptr;     // counted: "_list group" holding the buttons
    c_item_t* slider = nullptr;         // counted: the adopted slider, or null
    bool slider_pending = false;
    ev_array_t item_pml;                // char[ui_item_size] each
    ev_array_t item_active;             // bool each
    ev_array_t item_text;               // char[ui_item_size] each
    ev_array_t item_data;               // u32 each
    bool multi_column = false;
    bool slider_management = false;
    bool fitting = false;
    f32 item_height = 32.0f;
    f32 item_width = 32.0f;
    f32 item_gap = 0.0f;
    char n_pml[ui_item_size];           // state formats; "%s" takes the item's mark-up
    char s_pml[ui_item_size];
    char p_pml[ui_item_size];
    char d_pml[ui_item_size];

    ui_list_t();
    ~ui_list_t() override;
    const evalue_def_t* get_evalue_root() const override;
    const char* get_default_name() const override { return "ui.comp.list"; }

    u32 item_count() const { return item_pml.count; }
    i32 insert_item(const ui_list_item_t* item, u32 index);
    i32 insert_item_after(const ui_list_item_t* item, u32 index);
    bool get_item(u32 index, ui_list_item_t* out) const;
    bool set_item(u32 index, const ui_list_item_t* item);
    void clear();
    i32 find_item(const ui_list_key_t* key, u32 start) const;
    bool select_item(i32 index, bool notify);
    bool scroll_to(u32 index);
    using compare_fn = i32 (*)(const ui_list_t* list, u32 a, u32 b);
    void sort(compare_fn compare);
    static i32 compare_pml(const ui_list_t* list, u32 a, u32 b);

    // The button of slot n's item, or null.
    ui_button_t* button_at(u32 slot) const;
    // Ids of the visible item buttons' items, in slot order (tests and screens read the window).
    virtual c_item_t* spawn_item_button();
    virtual void style_item_button(ui_button_t* button, const char* text);
    // Empties an item button as the list is cleared: the next item styled into it is drawn anew,
    // even when it reads as the one before.
    virtual void blank_item_button(ui_button_t* button);

    void build_items(bool relayout);
    void attach_slider();
    void handler() override;
    void destroy(i32 stage) override;
    void ui_setup() override;
    bool action(ui_view_t* source, i32 code, ui_act_param_t* param) override;
    void changed(u32 bits) override;
    bool public_component(const ui_view_t* child) const override;

private:
    void send(i32 code, u32 index);
    void place(ui_button_t* button, u32 slot);
    const char* pml_of(u32 i) const;
    const char* text_of(u32 i) const;
};
