// The toolkit's input line: one line of plain text with a cursor, insert and overwrite modes,
// word jumps, key repeat, a length limit, clipboard copy and paste and a handler veto on every
// change; the text is shown verbatim inside a PML style and never grows beyond one line.
#pragma once

#include "tolv/pml.h"
#include "tolv/ui_view.h"
#include "ui/toolkit/ui_button.h"

constexpr u32 ui_edit_size = 2048;            // texts built while editing, terminator included
constexpr f32 ui_blink_period = 0.35f;        // s
constexpr f32 ui_repeat_delay = 0.75f;        // s before a held key repeats
constexpr f32 ui_repeat_period = 0.05f;       // s between repeats
constexpr u32 ui_mark_input_limit = 0x1;

// The first record of the class's exposed values, for derived classes' chains.
const evalue_def_t* ui_inputline_values();

class ui_inputline_t : public ui_view_t {
public:
    bool built[3] = {};            // text, cursor, measuring line
    pml_buffer_t buffers[3];
    char* text = nullptr;          // capacity bytes: short_text, or a host block we own once grown
    u32 capacity = 0;
    char short_text[32];           // the text's first block, so that construction allocates nothing
    bool cursor_visible = true;
    u32 cursor_pos = 0;
    f64 blink_timer = 0.0;
    f32 blink_period = ui_blink_period;
    f64 repeat_timer = 0.0;
    bool repeating = false;
    ui_event_t repeat_event;       // the held key
    bool insert_mode = true;
    i32 shown_state = -1;
    char style[ui_pml_size];       // "%s" takes the verbatim text
    char cursor_text[ui_pml_size]; // exposed "cursor"
    u32 limit = 0;                 // maximum length; 0 none
    bool keep_input = true;
    bool full = false;             // a typed character did not fit on the line: no character is
                                   //   typed in until the text changes otherwise, so that a
                                   //   narrower one typed after it cannot slip in

    ui_inputline_t();
    ~ui_inputline_t() override;
    const evalue_def_t* get_evalue_root() const override;
    const char* get_default_name() const override { return "inputline"; }

    u32 length() const;
    const char* get_text() const { return text ? text : ""; }
    void set_text(const char* new_text, bool keep_cursor);
    void clear();
    [[nodiscard]] bool reserve(u32 n);
    void set_cursor(u32 n, bool from_end);

    i32 init(i32 stage) override;
    void handler() override;
    bool handle_event(ui_event_t* event) override;
    void changed(u32 bits) override;
    void notify(i32 code) override;
    bool deposits() const override { return true; }
    void draw_view(ui_draw_list_t* list) override;

protected:
    // Offers a proposed text to the handler (action 3); false when vetoed.
    bool validate(const char* proposed);
    void commit();   // action 4 with the new text
    bool edit(const ui_event_t* event);
    // Whether the text, in the style, lays out on one line of the view. Lays it out into the
    // text's buffer, which the next frame builds again.
    bool fits(const char* candidate);
    // Cuts the text to its longest prefix that lays out on one line of the view, as the line
    // cuts a text too wide for it when it is drawn. Lays it out into the text's buffer.
    void cut_to_line(char* candidate);
    void render();
};

