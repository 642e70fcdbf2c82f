// Handler of the help screen ("menu"/"help" from "/ui/mhelp.esc"), registered as
// "ui.handler.menu.help": one page at a time, chosen by its page buttons, each assembled from
// localised paragraphs into one text that scrolls in a portal.
#pragma once

#include "ui/toolkit/toolkit.h"

constexpr u32 mhelp_back_view = 1;          // back to the main menu (accept sound)
constexpr u32 mhelp_style_view = 22;        // takes the value "20" at creation
constexpr u32 mhelp_first_page_view = 100;  // page buttons: page = id - 100
constexpr u32 mhelp_text_view = 120;        // the page text, inside the portal's child window
constexpr u32 mhelp_portal_view = 140;      // the portal that scrolls the page text

constexpr u32 mhelp_page_size = 16384;      // the assembled page, terminator included
constexpr u32 mhelp_key_size = 64;          // a paragraph's localisation key, terminator included
constexpr i32 mhelp_max_paragraphs = 100;   // paragraphs a page may have: the key's two digits

class mhelphdl_t : public basehdl_t {
public:
    i32 page = -1;   // the page shown; -1 before the first is shown

    mhelphdl_t();

    // The text of the page shown last (shared by every help window), empty before any.
    static const char* page_text();

    // Shows page 0 by a muted press of its button while no page is shown yet.
    void handler() override;
    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;

    // Assembles page p into the page text and puts it into the text view, whose height follows
    // the text so that the portal scrolls over all of it.
    void show_page(i32 p);

private:
    ui_view_t* find(u32 view_id) const;
    bool press(u32 view_id);
    // Shows "menu"/"main", which hides this screen (one "menu" window is shown at a time).
    static void show_main_menu();
};
