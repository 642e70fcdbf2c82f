// The toolkit's drop-down: a group of a drop button (a check button it makes) and a list the
// layout places inside it. The button opens the list; choosing an item stores it, shows its
// mark-up on the button, closes the list and reports action 22.
#pragma once

#include "tolv/ui_view.h"
#include "ui/toolkit/ui_button.h"
#include "ui/toolkit/ui_list.h"

constexpr u32 ui_mark_dropdown_pml = 0x4;

// The first record of the class's exposed values, for derived classes' chains.
const evalue_def_t* ui_dropdown_values();

class ui_dropdown_t : public ui_group_t {
public:
    c_item_t* button = nullptr;        // counted: the drop button
    bool button_made = false;
    c_item_t* list = nullptr;          // counted: the list found among the children
    bool open = false;
    bool needs_layout = false;
    char selected_pml[ui_item_size];   // copy of the chosen item
    char selected_text[ui_item_size];
    u32 selected_data = 0;
    bool selected_active = false;
    bool has_selection = false;
    bool selecting = false;            // a selection from code is running
    bool list_management = false;
    char n_pml[ui_pml_size];           // "%s" takes the item's mark-up
    char s_pml[ui_pml_size];
    char p_pml[ui_pml_size];
    char d_pml[ui_pml_size];

    ui_dropdown_t();
    ~ui_dropdown_t() override;
    const evalue_def_t* get_evalue_root() const override;
    const char* get_default_name() const override { return "dropdown"; }

    ui_list_t* get_list() const;
    ui_button_t* get_button() const;
    bool select_item(u32 index);
    // Copies the selected item into out (mask 15); false without a selection.
    bool get_selected_item(ui_list_item_t* out) const;
    virtual void clear();
    virtual void set_open(bool on);
    // Closes the open list and gives the pointer's capture back.
    void close_list();
    virtual c_item_t* make_button();
    virtual void set_button_text(ui_button_t* target, const char* text);

    void lay_out();
    void handler() override;
    void destroy(i32 stage) override;
    void ui_setup() override;
    bool handle_event(ui_event_t* event) override;
    bool action(ui_view_t* source, i32 code, ui_act_param_t* param) override;
    void notify(i32 code) override;
    void changed(u32 bits) override;
    bool public_component(const ui_view_t* child) const override;
};
