// Handler base of the play-time head-up displays: views laid out partly off the reference screen
// ("groups") slide onto it and back on request, one at a time, with at most one request waiting.
#pragma once

#include "tolv/vdatalist.h"
#include "ui/toolkit/toolkit.h"

// One registered group. Positions are those ui_view_t::move_to takes: the left edge and the top
// edge on the reference screen, y growing downward.
struct ggroup_t {
    i32 id;             // the caller's group id; the first record of an id answers for it
    c_item_t* view;     // counted: the view's item, referenced while the record exists
    f32 speed;          // reference-screen units per second, never negative
    f32 dir_x, dir_y;   // from the out position towards the in position: one axis, unit length
    f32 out_x, out_y;   // where the view stood when it was registered
    f32 in_x, in_y;     // where the view just fits onto the reference screen
    u8 state;           // 0 out (or last sent out), 1 in
};

class ggrouphdl_t : public basehdl_t {
public:
    vdatalist_t groups;                // ggroup_t records in registration order; nodes from the
                                       //   pool every instance shares
    ggroup_t* shown = nullptr;         // borrowed from groups: rests in its in position, or null
    ggroup_t* sliding = nullptr;       // borrowed from groups: moving now, or null
    ggroup_t* pending = nullptr;       // borrowed from groups: slides after the current slide

    ggrouphdl_t();
    ~ggrouphdl_t() override;
    ggrouphdl_t(const ggrouphdl_t&) = delete;
    ggrouphdl_t& operator=(const ggrouphdl_t&) = delete;

    // The slide step of the sliding group; derived handlers chain to it first.
    void handler() override;
    void on_wdestroy() override;
    // Every group snaps back out and the requests are forgotten.
    void on_whide() override;
    // The play-time displays show no hint line.
    void show_hint(const char* text) override;

    // A group arrived or was placed: its id and its new state.
    virtual void on_slide_done(i32 id, u8 state);
    // A group starts to slide or is about to be placed: its id and its state before the change.
    virtual void on_slide_start(i32 id, u8 state);

    // Registers the view as group id sliding at |speed| units per second, from where it stands
    // to where it just fits onto the screen. A view wholly on the screen is no group; a view
    // item without a view, or no memory for the record, is reported and not registered.
    void register_group(c_item_t* view_item, i32 id, f32 speed);
    // Requests that group id slide to its other position: a shown group goes out first, and of
    // the requests made while something slides only the last one waits.
    void scroll(i32 id);
    // Places group id at once in its out (0) or in (1) position, without a slide.
    void move(i32 id, u8 state);
    // Snaps the sliding group, or else the shown one, back out and forgets the waiting request.
    void reset_groups();

    // The record of group id (the first registered with it), or null.
    ggroup_t* find_group(i32 id) const;
    // The slide step of dt seconds (what handler does with the frame time).
    void step_slide(f32 dt);

private:
    void start_slide(ggroup_t* group);
    void drop_groups();
};
