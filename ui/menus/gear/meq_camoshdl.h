// Handler of the camouflage equipment screen; registered as "ui.handler.menu.eq_camos". The
// player steps through the camouflage patterns and hats of the current hunter, seen on the
// hunter preview; the choice goes into the profile's "hunter" object and the profile is saved
// when the screen is hidden.
#pragma once

#include "ui/toolkit/toolkit.h"

struct c_item_t;
class def_obj_t;

// View ids of "/ui/meq_camos.esc".
constexpr u32 meq_camos_back_view = 1;
constexpr u32 meq_camos_preview_view = 10;     // ui_hunter_t
constexpr u32 meq_camos_next_view = 20;        // next camouflage
constexpr u32 meq_camos_prev_view = 30;        // previous camouflage
constexpr u32 meq_camos_desc_view = 40;        // the camouflage's description
constexpr u32 meq_camos_prev_hat_view = 41;
constexpr u32 meq_camos_next_hat_view = 51;
constexpr u32 meq_camos_icon_view = 225;       // the camouflage's picture

class meq_camoshdl_t : public basehdl_t {
public:
    c_item_t* player_def = nullptr;   // counted: "/defs/player.def", held from creation to destruction
    i32 camo_count = 1;               // patterns under "hunters.camo_types"; 1 until a refresh counts them
    i32 hat_count = 0;                // entries of the hunter model's "hat_parts"; 0 without them

    meq_camoshdl_t();
    ~meq_camoshdl_t() override;
    meq_camoshdl_t(const meq_camoshdl_t&) = delete;
    meq_camoshdl_t& operator=(const meq_camoshdl_t&) = delete;

    // Set by the screen that opens this one (1 free hunt, 2 challenges, 3 missions, 4 tournaments,
    // 7 the in-game HUD, 8 mini games); the back button returns to that screen.
    static int return_code;

    bool handle(ui_view_t* view, i32 code, ui_act_param_t* param) override;
    void on_wcreate() override;
    void on_wdestroy() override;
    void on_wshow() override;
    void on_whide() override;

    // The hiding that the camouflage, free hunt and mini games screens share: the engine's
    // on_whide of the handler, then the hunter profile is saved (a profile without a file is
    // left alone). Those screens' on_whide is this call on themselves.
    static void hide_and_save_profile(ui_handler_t* handler);

    // Shows the current camouflage: its description and picture, and the preview rebuilt with
    // the hunter's model, hat and camouflage; counts the patterns. On a missing list or pattern
    // it reports the fault and leaves the views as they were.
    void refresh();
    // Counts the hat parts of the current hunter's model into hat_count ("cannot find hat defs"
    // and 0 when the file or the model record is missing).
    void count_hats();

private:
    // The profile's "hunter" object, or null before the profile exists.
    def_obj_t* hunter() const;
    // Moves the hunter's key ("camo" or "hat") one step forward or back over count values,
    // wrapping at both ends; a count below 1 changes nothing. True when the key was written.
    bool step(const char* key, i32 count, bool forward);
    // Hides this window and shows the screen of the return code; any other code keeps it open.
    void go_back();
    // The view's shown text: "value" of the toolkit's texts and buttons, else a plain "text".
    void set_view_text(u32 view_id, const char* text);
};
