// The UI's frame: set-up and end of the UI, the processing and drawing of the windows once a
// frame, and the mouse pointer layer: up to ui_max_pointers pointer windows made from layout
// scripts, of which at most one is shown.
#pragma once

#include "tolv/gfx_types.h"
#include "tolv/types.h"
#include "tolv/ui_types.h"

struct c_item_t;
class ui_draw_list_t;

constexpr i32 ui_max_pointers = 8;            // pointer slots, 0 to 7
constexpr const char* ui_pointer_group = "__pointer";   // group of the pointer windows
constexpr const char* ui_font_path = "/fonts/default.font";   // the layout's font, read at ui_init
constexpr u32 ui_frame_quads = 8192;          // quads one frame draws; more are dropped and counted

// What the host lends the UI's frame, set once by the host: the input events that came since the
// last frame, and the recording of what the UI drew. Either may be null.
struct ui_host_hooks_t {
    bool (*next_event)(ui_event_t* out);   // takes the oldest waiting event; false when none is left
    void (*draw)(gfx_fbuffer_t* context, const ui_draw_list_t* list);   // the frame's quads, in order
};
TOLV_API void ui_set_host_hooks(const ui_host_hooks_t* hooks);

// Sets the UI up (counted: the first call only): reads the font, sizes the frame's draw list once.
// False when it was already set up or the draw list gets no memory.
TOLV_API bool ui_init();
// Removes every window and pointer; the UI is no longer set up.
TOLV_API void ui_shutdown();
TOLV_API bool ui_is_initialised();
// Processes the UI for one frame into the context: routes the host's waiting input events to the
// windows, runs the windows' per-frame operations, draws every visible window (layers, splash)
// into the frame's list and hands the list to the host. Returns the number of windows inserted.
TOLV_API i32 ui_process(gfx_fbuffer_t* context);

// The render context of the UI: the frame buffer context the last ui_process drew into (null
// before the first) and, while the windows draw, the frame's draw list, into which a handler's
// pre_wdraw may add its own quads (they lie below the window's views); null at other times.
struct ui_context_t {
    gfx_fbuffer_t* fbuffer;   // borrowed from the host: the context of ui_process
    ui_draw_list_t* list;     // borrowed: the frame's draw list while the windows draw, else null
};
TOLV_API const ui_context_t* ui_context();
// The reference screen the layouts and screen positions are written for, in UI units (1024 x
// 768): what the screens measure their placements against, whatever the window's pixels are.
TOLV_API void ui_get_reference_mode(f32* width, f32* height);
// Frames processed since ui_init.
TOLV_API i32 ui_frames();
// What the last ui_process drew (empty before the first), borrowed.
TOLV_API const ui_draw_list_t* ui_frame_list();
// Asks every window to reload what it drew with after a video change.
TOLV_API void ui_recache();
TOLV_API i32 ui_recaches();

// Inserts the pointer of a slot from a layout script, hidden. Returns the pointer window's
// item (borrowed), or null with a message for a bad slot, a slot taken or a layout that
// cannot be loaded.
[[nodiscard]] TOLV_API c_item_t* ui_pinsert(i32 slot, const char* path);
// Shows the slot's pointer and hides any other; slot -1 hides the shown pointer and shows
// none. The pointer's window takes neither the keys nor the clicks. False for an empty slot or
// one out of range.
TOLV_API bool ui_pshow(i32 slot);
// Removes the slot's pointer; false for an empty slot.
TOLV_API bool ui_premove(i32 slot);
// The slot of the shown pointer, or -1.
TOLV_API i32 ui_pindex();
TOLV_API c_item_t* ui_pget(i32 slot);
