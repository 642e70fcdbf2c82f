// What the score windows ask of the level when they show: the final score of the hunt, the
// summary of the mission it played, or the mini game's table, written into the window's views. The level controller implements it; the
// score windows find it on the entity of the bridge's level-controller slot, the one place it
// is looked up (score_sheet_fill_final, score_sheet_fill_minigame).
#pragma once

struct c_item_t;
class ui_window_t;

class score_sheet_t {
public:
    score_sheet_t(const score_sheet_t&) = delete;
    score_sheet_t& operator=(const score_sheet_t&) = delete;

    // The hunt's bonus rows, goals, shots, accuracy, final score and penalty.
    virtual void fill_final_score(ui_window_t* window) = 0;
    // The summary of the mission played (the context's "last_mission"), in the summary views of
    // the window item; nothing when there is none.
    virtual void show_mission_summary(c_item_t* window_item) = 0;
    // The mini game's best five, accuracy and result line.
    virtual void fill_minigame_score(ui_window_t* window) = 0;

protected:
    score_sheet_t() = default;
    ~score_sheet_t() = default;   // the level controller is destroyed as the entity it is
};

// Has the running level's controller fill the window; false when no level controller runs.
bool score_sheet_fill_final(ui_window_t* window);
bool score_sheet_fill_minigame(ui_window_t* window);
bool score_sheet_show_summary(c_item_t* window_item);
