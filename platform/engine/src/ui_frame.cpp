/*
 * Drives the UI once per host frame: ui_process feeds the host's pending events to the windows,
 * lets them process, has them draw into one shared quad list and hands that list to the host's
 * draw hook. A small table of pointer windows shares the same state, with at most one slot
 * recorded as shown. Until ui_init has succeeded ui_process does nothing and returns 0, and after
 * ui_shutdown a new ui_init is needed. The host hooks lie outside that state, so neither call
 * clears them.
 */
#include "tolv/ui_frame.h"

#include <cstdio>

#include "engine_mem.h"
#include "tolv/pml.h"
#include "tolv/ui_draw.h"
#include "tolv/ui_window.h"

namespace {

struct ui_frame_state_t {
    bool initialised = false;
    i32 frames = 0;                           // ui_process calls since ui_init
    i32 recaches = 0;
    c_item_t* pointers[ui_max_pointers] = {}; // borrowed from the window registry
    i32 shown = -1;                           // slot of the shown pointer
};
ui_frame_state_t ui_state;
ui_host_hooks_t host_hooks{};
ui_context_t context_now{};   // the render context of the frame being processed
// Sized once at ui_init and cleared every frame, so a frame takes no memory.
ui_draw_list_t frame_list;

bool valid_slot(i32 slot)
{
    return slot >= 0 && slot < ui_max_pointers;
}

void slot_name(i32 slot, char* out, size_t size)
{
    std::snprintf(out, size, "%d", slot);
}

}  // namespace

void ui_set_host_hooks(const ui_host_hooks_t* hooks)
{
    host_hooks = hooks ? *hooks : ui_host_hooks_t{};
}

bool ui_init()
{
    if (ui_state.initialised) return false;
    // Reserving comes before the state is touched, so a failed ui_init leaves the UI uninitialised
    // and can be tried again.
    if (!frame_list.reserve(ui_frame_quads)) return false;
    frame_list.clear();
    ui_state = ui_frame_state_t{};
    ui_state.initialised = true;
    (void)pml_load_font(ui_font_path);   // reported when missing; the built-in metrics stay
    return true;
}

void ui_shutdown()
{
    // Pointer windows go first, through ui_premove, so that the slots let go of their borrowed
    // items before the registry is emptied.
    for (i32 slot = 0; slot < ui_max_pointers; ++slot) (void)ui_premove(slot);
    ui_wremove_all();
    ui_state = ui_frame_state_t{};
    context_now = ui_context_t{};
    engine_free(frame_list.items);   // the host's memory may be reset before the next ui_init
    frame_list.items = nullptr;
    frame_list.capacity = 0;
    frame_list.clear();
    pml_reset_font();                // its atlas is host memory too
}

bool ui_is_initialised()
{
    return ui_state.initialised;
}

i32 ui_process(gfx_fbuffer_t* context)
{
    if (!ui_state.initialised) return 0;
    ++ui_state.frames;
    // The queue is drained until the hook returns false, so the windows process with this frame's
    // input already applied.
    if (host_hooks.next_event) {
        ui_event_t event;
        while (host_hooks.next_event(&event)) (void)ui_windows_input(&event);
    }
    context_now.fbuffer = context;
    ui_windows_process();
    frame_list.clear();
    // The context names a list only while the windows draw; a caller of ui_context at other times
    // finds null there.
    context_now.list = &frame_list;
    ui_windows_draw(&frame_list);
    context_now.list = nullptr;
    if (frame_list.dropped)
        engine_error("[ui] %u quads did not fit the frame (%u drawn)", frame_list.dropped, frame_list.count);
    if (host_hooks.draw) host_hooks.draw(context, &frame_list);
    return ui_window_count();
}

const ui_context_t* ui_context()
{
    return &context_now;
}

void ui_get_reference_mode(f32* width, f32* height)
{
    if (width) *width = ui_ref_width;
    if (height) *height = ui_ref_height;
}

const ui_draw_list_t* ui_frame_list()
{
    return &frame_list;
}

i32 ui_frames()
{
    return ui_state.frames;
}

void ui_recache()
{
    ++ui_state.recaches;
}

i32 ui_recaches()
{
    return ui_state.recaches;
}

c_item_t* ui_pinsert(i32 slot, const char* path)
{
    if (!valid_slot(slot)) {
        engine_error("[ui] pointer slot %d is out of range", slot);
        return nullptr;
    }
    if (ui_state.pointers[slot]) {
        engine_error("[ui] pointer slot %d is taken", slot);
        return nullptr;
    }
    char name[16];
    slot_name(slot, name, sizeof name);
    // The slot number is the window's name: slot 3 becomes window "3" of the pointer group. It is
    // inserted hidden and waits for ui_pshow; a failed insert stores null, which leaves the slot
    // free.
    c_item_t* window = ui_winsert(ui_pointer_group, name, 0, path, false);
    ui_state.pointers[slot] = window;
    return window;
}

bool ui_pshow(i32 slot)
{
    // Slot -1 asks for no pointer at all. A refused slot returns before anything is hidden, so the
    // current pointer stays.
    if (slot != -1 && (!valid_slot(slot) || !ui_state.pointers[slot])) return false;
    if (ui_state.shown >= 0 && ui_state.shown != slot && ui_state.pointers[ui_state.shown])
        (void)ui_whide(ui_state.pointers[ui_state.shown]);
    ui_state.shown = -1;
    if (slot == -1) return true;
    (void)ui_wshow(ui_state.pointers[slot], 0);
    ui_state.shown = slot;
    return true;
}

bool ui_premove(i32 slot)
{
    if (!valid_slot(slot) || !ui_state.pointers[slot]) return false;
    (void)ui_wremove(ui_state.pointers[slot]);
    ui_state.pointers[slot] = nullptr;
    if (ui_state.shown == slot) ui_state.shown = -1;
    return true;
}

i32 ui_pindex()
{
    return ui_state.shown;
}

c_item_t* ui_pget(i32 slot)
{
    return valid_slot(slot) ? ui_state.pointers[slot] : nullptr;
}
