/*
 * Fills a trophy object in stages: shooter and shortest distance at a hit, the kill's details at
 * death, the clock at bagging. Each writer does nothing when the trophy is null.
 */
#include "ai/simple/trophy_record.h"

#include <cstdio>

#include "tolv/def_obj.h"

void trophy_shooter_name(const def_obj_t* hunter, char* out, u32 size)
{
    // A zero size leaves out untouched; otherwise a long name is cut to fit with its terminator.
    if (!size) return;
    const char* name = hunter ? hunter->get_dvalue("name", "@@g_pp_unnamed@@") : "@@g_pp_unnamed@@";
    const char* second = hunter ? hunter->get_dvalue("second_name", "") : "";
    if (hunter && hunter->get_bool("use_second_name", false) && second[0])
        std::snprintf(out, size, "%s (%s)", name, second);
    else
        std::snprintf(out, size, "%s", name);
}

bool trophy_time_human(std::time_t when, char (&out)[trophy_time_size])
{
    // Set first, so a time that localtime_r cannot convert still leaves a valid empty string for
    // the kill record.
    out[0] = '\0';
    std::tm local{};
    if (!localtime_r(&when, &local)) return false;
    return std::strftime(out, sizeof out, "%m/%d/%Y  %I:%M %p", &local) > 0;
}

void trophy_write_shot(def_obj_t* trophy, const char* shooter, f32 distance)
{
    if (!trophy) return;
    (void)trophy->set_value("shoot_by", shooter);
    // The presence test lets the first hit store its distance. After that 80 gives way to 50, but
    // 120 changes nothing.
    if (!trophy->get_value("shoot_distance") || distance < trophy->get_real("shoot_distance"))
        (void)trophy->set_real("shoot_distance", distance);
}

void trophy_write_kill(def_obj_t* trophy, const char* zone_label, f32 clock, std::time_t when,
                       const ai_hit_record_t* hits, u32 hit_count, const trophy_bit_names_t* names)
{
    if (!trophy) return;
    (void)trophy->set_value("kill_zone", zone_label);
    (void)trophy->set_real("kill_time", clock);
    char human[trophy_time_size];
    (void)trophy_time_human(when, human);
    (void)trophy->set_value("kill_time_human", human);
    for (u32 i = 0; i < hit_count; ++i) {
        const i32 index = static_cast<i32>(i);
        (void)trophy->set_binary("hit", &hits[i], ai_hit_record_kept, index);
        // A negative stuck_model means nothing stuck. The name goes in at the hit's own index, so
        // arrows in hits 0 and 2 write elements 0 and 2, matching their "hit" elements.
        const char* arrow = hits[i].stuck_model >= 0 && names ? names->bit_name(hits[i].stuck_model) : nullptr;
        if (arrow) (void)trophy->set_value("hit_arrow", arrow, index);
    }
}

void trophy_write_bagged(def_obj_t* trophy, f32 clock)
{
    if (trophy) (void)trophy->set_real("bagged_time", clock);
}
