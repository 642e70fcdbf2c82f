// The current hunter's persistent data: name and picture, free-hunt choices, challenge results and
// tier awards, input bindings, editor state and trophies, kept as one enciphered definition file
// in "/saves" (docs/formats/profile.md), plus the gear chosen for the next hunt, which is not saved.
#pragma once

#include "module/save_file.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/types.h"

constexpr const char* profile_folder = "/saves";   // folder of every profile file
constexpr const char* profile_default_name = "unnamed";   // profile name when no usable one is known
constexpr u32 profile_name_size = 64;              // bytes of a file name with its terminator
constexpr i32 profile_max_tiers = 100;             // tiers and challenges are numbered 00-99 in keys
constexpr u32 medal_summary_size = 1024;           // bytes the menus give medal_summary

// Tier awards, as stored in "challenges"/"tier_award".
constexpr i32 award_none = 0;
constexpr i32 award_gold = 1;
constexpr i32 award_silver = 2;
constexpr i32 award_bronze = 3;

// 20 x 20 medal picture of an award (award_gold .. award_bronze), "" for any other value.
const char* award_image(i32 award);

class pprofile_t {
public:
    def_pool_t gear;                      // weapons and items for the next hunt (equipment screens); never saved
    char file_name[profile_name_size];    // file in profile_folder, "" when the profile has no file
    def_pool_t data;                      // the profile's objects: what the file holds
    bool read_failed = false;             // the file named could not be read (damaged, or no memory):
                                          //   data holds the defaults and save refuses, so that the
                                          //   file stays as it is; cleared by a good read, a new
                                          //   file name and reset

    // The defaults (reset) without a file.
    pprofile_t();
    ~pprofile_t() = default;
    pprofile_t(const pprofile_t&) = delete;
    pprofile_t& operator=(const pprofile_t&) = delete;

    // "/saves/<file name>" into buffer; false when there is no file name or the path was cut.
    bool get_path(char* buffer, u32 size) const;
    // Tier 0 is always open; tier t opens once tier t - 1 has any award.
    bool tier_open(i32 tier) const;
    // The tier's award: award_none .. award_bronze.
    i32 tier_award(i32 tier) const;
    // Medal pictures with their counts, over the tiers up to the first without an award; ""
    // when there is none. False when the text was cut to size.
    bool medal_summary(char* buffer, u32 size) const;
    // 20 x 20 medal picture of the tier's award, "" without one.
    const char* tier_award_image(i32 tier) const;

    // Challenges and tier awards (challenges.cpp). Scores are stored per challenge as the best
    // result; the awards compare a tier's total with the highest reachable score S and bonus B of
    // its challenges: gold from 0.8 B + 0.8 S, silver from 0.8 S, bronze from 0.5 S.
    //
    // The best score of one challenge (-1 when not played); with challenge -1 the total of the
    // tier; with both -1 the total over the open tiers. Unplayed challenges add nothing to totals.
    i32 tier_score(i32 tier, i32 challenge) const;
    // 17 x 17 medal picture that the challenge's best score earns, "" without one or when the
    // challenge's maximum cannot be read.
    const char* challenge_award_image(i32 tier, i32 challenge) const;
    // Sums of the challenge maxima of the tier; false (and 0, 0) when the tier or any of its
    // challenges cannot be read, or it has no challenge.
    [[nodiscard]] bool tier_maximum(i32 tier, i32* score, i32* bonus) const;
    // Points still needed for the tier's next medal and that medal's 20 x 20 picture (cut to
    // size - 1). False, with 0 and "", when the tier has gold or its maxima cannot be read.
    bool next_award(i32 tier, i32* points, char* text, u32 size) const;

    // Back to the defaults: both pools cleared, "hunter" and "free_hunt" made, no file name.
    void reset();
    // The hunter object, or null (only after a failed read by a caller that cleared data).
    def_obj_t* get_hunter();
    // The top-level object of that name, made and added when missing.
    def_obj_t* get_object(const char* name);
    // Sets the file name (name plus ".def" with with_ext) and clears read_failed. A name that could reach another
    // folder (a separator, "..", a leading '.', a drive colon), whose file name would be longer
    // than 63 characters, or that names the score file (score_file_name, any case) is refused
    // with a message and leaves no file name.
    bool set_file_name(const char* name, bool with_ext);
    // Writes data to the file (save_file_write) and reports "profile saved as <path>": false
    // without a file name or on any failure, the previous file then left whole. A profile whose
    // file did not read (read_failed) is never saved over it: refused with a message.
    bool save() const;
    // Reads the file into data; true only when it holds a "hunter" object. On failure data holds
    // the defaults (the file name stays), so the profile is always safe to use.
    [[nodiscard]] bool load();
    // load, telling a missing file from a damaged one.
    [[nodiscard]] save_read_t load_status();
    // The start-up choice: the file named last_name, else last_name with ".def", else the
    // defaults saved under that second name. An empty last_name, or one refused in either form,
    // is reported as a warning and profile_default_name is used instead. A damaged file met on
    // the way is first kept beside itself (save_file_keep: "<name>.bad", or the next free
    // "<name>.badN") and reported, so saving the defaults never destroys it, and the defaults
    // are saved under its name, the name the hunter's file had; when it cannot be kept, the
    // profile stays without a file. The defaults' file is reported as "profile created as
    // <path>". True when a profile file is in use.
    bool open_at_start(const char* last_name);
    // Deletes the file (when named) and resets; false when the file could not be deleted.
    bool remove();
    // The host's current input bindings into the "bindings" object. A store that cannot complete
    // (the host has no memory) leaves the object as it was and answers false (reported), so a
    // save that follows keeps every binding the profile had.
    bool store_bindings();
    // The host's bindings from the defaults with the "bindings" object over them; without
    // defaults (null) the "bindings" object alone.
    void restore_bindings(const def_pool_t* defaults);
    // Stores a challenge result when it is above 0 and above the best one, then raises the
    // tier's award by the tier's total. When the tier's maxima cannot be read the award stays
    // as it was (reported). Does not save. True when the result was stored.
    bool record_challenge(i32 tier, i32 challenge, i32 score);
    // Bronze for every tier of "/defs/challenges.def", then saves; false when the list cannot be
    // read or the save fails.
    bool award_all_tiers();

private:
    void reset_data();   // defaults into both pools; the file name stays
    bool write(const char* done) const;   // save, reporting "profile <done> as <path>"
};
