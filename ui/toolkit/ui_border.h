// The toolkit's border frame: a frame around the view's area from up to four tinted material
// images (corner quadrants, horizontal and vertical lines, inside) and an optional text on top,
// all built as one mark-up text rendered into one buffer.
#pragma once

#include "tolv/pml.h"
#include "tolv/ui_view.h"

constexpr u32 ui_path_size = 64;      // material paths, terminator included
constexpr u32 ui_mark_border = 0x4;   // the text or an image changed
constexpr u32 ui_border_part_size = 1024;

// Half the size of one image of the frame.
struct ui_border_image_t {
    bool present;   // the material loaded
    u32 w;          // half its width in texels
    u32 h;          // half its height
};

// The first record of the border's exposed values, for derived classes' chains.
const evalue_def_t* ui_border_values();

class ui_border_t : public ui_view_t {
public:
    bool built = false;
    pml_buffer_t frame;              // rendered frame and text
    ui_border_image_t corner_image{};
    ui_border_image_t vline_image{};
    ui_border_image_t hline_image{};
    ui_border_image_t inside_image{};
    bool rebuild = true;
    bool was_shown = false;
    u32 color = 0xFFFFFFFFu;         // ARGB tint
    char corner[ui_path_size];
    char inside[ui_path_size];
    bool inside_tile = false;        // repeat (true) or stretch the inside
    bool inside_inset = true;        // keep the inside clear of the edges
    char vline[ui_path_size];
    char hline[ui_path_size];
    bool tile = true;                // repeat (true) or stretch the edge lines
    char text[ui_border_part_size * 2];   // mark-up drawn last

    ui_border_t();
    const evalue_def_t* get_evalue_root() const override;
    const char* get_default_name() const override { return "border"; }

    // The mark-up of the frame's images, one part after another; the text is not in it.
    void build_parts(char* out, u32 size) const;
    void build();
    i32 init(i32 stage) override;
    void handler() override;
    void changed(u32 bits) override;
    void notify(i32 code) override;
    void offset(f32 dx, f32 dy, u32 flags) override;
    bool deposits() const override { return true; }
    void draw_view(ui_draw_list_t* list) override;

private:
    void measure();
};
