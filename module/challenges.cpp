/*
 * Rates challenge play: a mission's goals and animals give the highest reachable score and bonus,
 * those give the medal thresholds, and the best scores kept in the profile are held against them.
 * record_challenge stores a new best, then tier_maximum sums challenge_maximum over the tier's
 * missions and award_for compares the tier's total with the result. Best scores and tier awards
 * share the profile's "challenges" section. The maxima are worked out from the .def files on every
 * call, under locks that last only as long as the function using them.
 */
#include "module/challenges.h"

#include <cmath>
#include <cstdint>
#include <strings.h>

#include "module/base/cache_item.h"
#include "module/base/host_table.h"
#include "module/pprofile.h"
#include "module/base/shared_helpers.h"
#include "module/score_points.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/vtext.h"

namespace {

// Also sizes the tag arrays of challenge_maximum; collect_tags makes at most one tag per slot, so
// they cannot overflow.
constexpr i32 max_tags = 3;             // species slots of a mission's goals
constexpr i32 checkpoint_bonus = 5;     // per checkpoint
constexpr i32 goal_bonus = 20;          // per switched-on goal bonus, and per tagged animal

// Goal bonuses that a mission can switch on ("bonus_<name>"), in the level controller's order;
// the two "-" rows are the animal and checkpoint rows of that table.
const char* const bonus_names[] = {"sniper",     "stealth",    "sharpshooter", "timelimit",
                                   "vitalhit",   "vitalhead",  "vitalheart",   "vitallungs",
                                   "vitalspine", "-",          "-"};

// Indexed by award - 1 in challenge_award_image, so the rows must keep the order of the award
// values.
const char* const challenge_images[] = {
    "<img src=/materials/ui/ingame/m_gold.mat width=17 height=17 color=ffffffff>",
    "<img src=/materials/ui/ingame/m_silver.mat width=17 height=17 color=ffffffff>",
    "<img src=/materials/ui/ingame/m_bronze.mat width=17 height=17 color=ffffffff>",
};

// Sums of scores stand in 64 bits and are held to the integer range: a profile or a mission may
// hold scores of any size, and their totals and thresholds must still convert.
i32 saturated(i64 v)
{
    // A sum of 3,000,000,000 becomes 2,147,483,647 here; a plain cast would turn it into a
    // negative total.
    return v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : static_cast<i32>(v));
}

i32 nearest_even(f32 x)
{
    // Widened first because a 32-bit float cannot hold 2147483647, so the bounds below compare
    // exactly only in 64 bits. 2.5 gives 2 and 3.5 gives 4.
    const f64 r = std::nearbyint(static_cast<f64>(x));   // the default rounding mode: halves to even
    if (!(r > -2147483648.0)) return INT32_MIN;          // not a number, too
    return r >= 2147483647.0 ? INT32_MAX : static_cast<i32>(r);
}

bool valid_number(i32 n)
{
    // One limit serves both tier numbers and challenge numbers within a tier.
    return n >= 0 && n < profile_max_tiers;
}

// Key of a challenge's best score in "challenges".
void score_key(i32 tier, i32 challenge, char* key, u32 size)
{
    // Tier 2, challenge 7 gives "t02c07".
    v_snprintf0(key, size, "t%02dc%02d", tier, challenge);
}

// The award that a tier total earns against the tier's maxima; award_none below bronze.
i32 award_for(i32 total, i32 score, i32 bonus)
{
    // Tested from gold down, since a total that reaches gold also passes the lower marks. With
    // score 1000 and bonus 100 the marks are 880, 800 and 500, so a total of 850 earns silver.
    if (total >= gold_threshold(score, bonus)) return award_gold;
    if (total >= silver_threshold(score)) return award_silver;
    if (total >= bronze_threshold(score)) return award_bronze;
    return award_none;
}

// Species tags of the goals: named species first in slot order, then one "*" per slot holding it.
i32 collect_tags(const def_obj_t* goals, const char* tags[max_tags])
{
    const char* slots[max_tags];
    for (i32 i = 0; i < max_tags; ++i) {
        char key[8];
        v_snprintf0(key, sizeof key, "slot%d", i);
        slots[i] = goals->get_dvalue(key, "");
    }
    i32 count = 0;
    for (i32 i = 0; i < max_tags; ++i)
        if (slots[i][0] && std::strcmp(slots[i], "*") != 0) tags[count++] = slots[i];
    // Wildcards go last so that none takes an animal a named species needs: slots "*", "a", "*"
    // become "a", "*", "*".
    for (i32 i = 0; i < max_tags; ++i)
        if (std::strcmp(slots[i], "*") == 0) tags[count++] = slots[i];
    return count;
}

}  // namespace

i32 gold_threshold(i32 score, i32 bonus)
{
    return nearest_even(0.8f * static_cast<f32>(bonus) + 0.8f * static_cast<f32>(score));
}

i32 silver_threshold(i32 score)
{
    return nearest_even(0.8f * static_cast<f32>(score));
}

i32 bronze_threshold(i32 score)
{
    return nearest_even(0.5f * static_cast<f32>(score));
}

// The outputs are zeroed first and written again only after the last check, so a failing return
// leaves 0 and 0 and no partial sums.
bool challenge_maximum(const char* mission_path, i32* score, i32* bonus)
{
    *score = 0;
    *bonus = 0;
    res_lock_t mission(mission_path, challenges_map_flags);
    res_lock_t game(game_defs_path, challenges_map_flags);
    def_pool_t* pool = mission.get<def_pool_t>();
    const def_pool_t* defs = game.get<def_pool_t>();
    if (!pool || !defs) {
        host->error("[challenge_maximum] cannot read %s", pool ? game_defs_path : mission_path);
        return false;
    }
    i64 s = 0;
    i64 b = 0;
    // Three checkpoints add 15. A mission without this section merely adds nothing, while missing
    // goals or animals make the whole measure fail.
    if (const def_obj_t* checkpoints = pool->find("checkpoints")) b += checkpoint_bonus * checkpoints->count();
    const def_obj_t* goals = pool->find("goals");
    if (!goals) {
        host->error("cannot find goals section in challenge '%s'", mission_path);
        return false;
    }
    for (const char* name : bonus_names) {
        char key[32];
        v_snprintf0(key, sizeof key, "bonus_%s", name);
        if (goals->get_bool(key)) b += goal_bonus;
    }
    const char* tags[max_tags];
    const i32 tag_count = collect_tags(goals, tags);
    const def_obj_t* animals = pool->find("animals");
    if (!animals) {
        host->error("cannot find animals section in challenge '%s'", mission_path);
        return false;
    }
    i32 taken[max_tags];   // animal indices chosen by the earlier tags
    bool found[max_tags];
    // Each tag takes the highest-scoring animal that matches it and that no earlier tag took. With
    // two tags for one species and animals of 120 and 150, the first tag takes 150 and the second
    // 120.
    for (i32 t = 0; t < tag_count; ++t) {
        const bool any = std::strcmp(tags[t], "*") == 0;
        i32 best = -1;
        f32 best_score = 0.0f;
        for (i32 a = 0; a < animals->count(); ++a) {
            const def_obj_t* animal = static_cast<const def_obj_t*>(animals->get(a));
            if (!any && strcasecmp(animal->get_dvalue("species", ""), tags[t]) != 0) continue;
            bool used = false;
            // Entries below t are already filled by the earlier rounds; the rest of both arrays is
            // still uninitialized, so the loop must stop before t.
            for (i32 k = 0; k < t; ++k) used = used || (found[k] && taken[k] == a);
            if (used) continue;
            const f32 value = animal->get_real("score");
            // best < 0 accepts the first candidate whatever its score, so best_score's starting 0
            // never shuts out an animal.
            if (best < 0 || value >= best_score) {   // on equal scores the later animal
                best = a;
                best_score = value;
            }
        }
        found[t] = best >= 0;
        taken[t] = best;
        // A tag without an animal adds nothing and does not fail the measure; it is only reported
        // below.
        if (best < 0) continue;
        const def_obj_t* animal = static_cast<const def_obj_t*>(animals->get(best));
        i32 points = 0;
        if (!species_score_points(defs, animal->get_dvalue("species", ""), best_score, &points)) return false;
        s += points;
        if (animal->get_bool("bonus_tag")) b += goal_bonus;
    }
    // Authors learn once per loaded mission which tag finds no animal.
    if (!pool->find("__integrity__")) {
        for (i32 t = 0; t < tag_count; ++t)
            if (!found[t]) host->error("[mission integrity] no animal for tag %d '%s' in %s", t, tags[t], mission_path);
        // The marker goes into the mission's own pool, so later calls that find it there skip the
        // report. If the pool refuses it, it is deleted here and the measure still succeeds.
        def_obj_t* mark = def_pool_t::new_object("__integrity__");
        if (!mark || !pool->add_object(mark)) {
            delete mark;
            host->error("[challenge_maximum] cannot mark %s as checked", mission_path);
        }
    }
    *score = saturated(s);
    *bonus = saturated(b);
    return true;
}

// A challenge number from 0 up asks for one stored best, -1 when there is none. Challenge -1 asks
// for a total, of one tier or, with tier -1 as well, of the open tiers; totals fall back to 0.
i32 pprofile_t::tier_score(i32 tier, i32 challenge) const
{
    const def_obj_t* results = data.find("challenges");
    if (challenge >= 0) {
        if (!valid_number(tier) || !valid_number(challenge) || !results) return -1;
        char key[16];
        score_key(tier, challenge, key, sizeof key);
        return results->get_int(key, -1);
    }
    if (challenge != -1) return -1;
    res_lock_t list(challenges_path, challenges_map_flags);
    const def_pool_t* defs = list.get<def_pool_t>();
    if (!defs || !results) return 0;
    // Sum of the played challenges of one tier.
    auto total = [&](i32 t) {
        const def_obj_t* entry = defs->find("tier", t);
        i64 sum = 0;
        // Ends at the first challenge number without an entry, so the numbers must run from 0
        // without gaps.
        for (i32 c = 0; entry && c < profile_max_tiers && entry->get_value("challenge", c); ++c) {
            char key[16];
            score_key(t, c, key, sizeof key);
            const i32 best = results->get_int(key, -1);
            // An unplayed challenge reads as -1 and must not lower the sum.
            if (best > 0) sum += best;
        }
        return sum;
    };
    if (tier >= 0) return valid_number(tier) ? saturated(total(tier)) : 0;
    if (tier != -1) return 0;
    i64 sum = 0;
    // Stops at the first tier that is not open; scores in tiers after it do not count.
    for (i32 t = 0; t < profile_max_tiers && tier_open(t); ++t) sum += total(t);
    return saturated(sum);
}

bool pprofile_t::tier_maximum(i32 tier, i32* score, i32* bonus) const
{
    *score = 0;
    *bonus = 0;
    res_lock_t list(challenges_path, challenges_map_flags);
    const def_pool_t* defs = list.get<def_pool_t>();
    if (!defs) {
        host->error("[pprofile_t] cannot read %s", challenges_path);
        return false;
    }
    const def_obj_t* entry = valid_number(tier) ? defs->find("tier", tier) : nullptr;
    if (!entry || !entry->get_value("challenge", 0)) {
        host->error("[pprofile_t] tier %d has no challenges in %s", tier, challenges_path);
        return false;
    }
    i64 s = 0;
    i64 b = 0;
    for (i32 c = 0; c < profile_max_tiers && entry->get_value("challenge", c); ++c) {
        i32 cs = 0;
        i32 cb = 0;
        // One mission that cannot be measured fails the whole tier, as leaving it out would lower
        // the thresholds.
        if (!challenge_maximum(entry->get_value("challenge", c), &cs, &cb)) return false;
        s += cs;
        b += cb;
    }
    *score = saturated(s);
    *bonus = saturated(b);
    return true;
}

const char* pprofile_t::challenge_award_image(i32 tier, i32 challenge) const
{
    if (!valid_number(tier) || !valid_number(challenge)) return "";
    res_lock_t list(challenges_path, challenges_map_flags);
    const def_pool_t* defs = list.get<def_pool_t>();
    const def_obj_t* entry = defs ? defs->find("tier", tier) : nullptr;
    const char* mission = entry ? entry->get_value("challenge", challenge) : nullptr;
    i32 s = 0;
    i32 b = 0;
    if (!mission || !challenge_maximum(mission, &s, &b)) return "";
    // An unplayed challenge scores -1, which is below the thresholds of any maximum that is not
    // negative, and so shows no image.
    const i32 award = award_for(tier_score(tier, challenge), s, b);
    return award == award_none ? "" : challenge_images[award - 1];
}

bool pprofile_t::next_award(i32 tier, i32* points, char* text, u32 size) const
{
    *points = 0;
    if (size > 0) text[0] = '\0';
    // The tier's present award picks the next goal. For a bronze tier with score maximum 1000 and
    // total 620, that is silver at 800, with 180 points to go.
    const i32 award = tier_award(tier);
    if (award == award_gold) return false;
    i32 s = 0;
    i32 b = 0;
    if (!tier_maximum(tier, &s, &b)) return false;
    const i32 total = tier_score(tier, -1);
    i32 next = award_bronze;
    i32 threshold = bronze_threshold(s);
    if (award == award_silver) {
        next = award_gold;
        threshold = gold_threshold(s, b);
    } else if (award == award_bronze) {
        next = award_silver;
        threshold = silver_threshold(s);
    }
    *points = saturated(static_cast<i64>(threshold) - total);
    strncpy_term(text, award_image(next), size);
    return true;
}

bool pprofile_t::record_challenge(i32 tier, i32 challenge, i32 score)
{
    if (!valid_number(tier) || !valid_number(challenge)) {
        host->error("[pprofile_t] no challenge %d of tier %d", challenge, tier);
        return false;
    }
    // An unplayed challenge counts as -1, so the separate test is what keeps a score of 0 from
    // being stored. Equalling the old best is not a new record.
    if (score <= 0 || score <= tier_score(tier, challenge)) return false;
    char key[16];
    score_key(tier, challenge, key, sizeof key);
    // Must come before the rating below, whose tier total is read back from this section.
    get_object("challenges")->set_int(key, score);
    i32 s = 0;
    i32 b = 0;
    if (!tier_maximum(tier, &s, &b)) {
        host->error("[pprofile_t] tier %d cannot be rated; its award stays %d", tier, tier_award(tier));
        // Still true: the new best is stored even though the award could not be worked out.
        return true;
    }
    const i32 award = award_for(tier_score(tier, -1), s, b);
    // award_none is not written, so an award given by award_all_tiers survives a total below
    // bronze.
    if (award != award_none) get_object("challenges")->set_int("tier_award", award, tier);
    return true;
}

bool pprofile_t::award_all_tiers()
{
    res_lock_t list(challenges_path, challenges_map_flags);
    const def_pool_t* defs = list.get<def_pool_t>();
    if (!defs) {
        host->error("[pprofile_t] cannot read %s", challenges_path);
        return false;
    }
    def_obj_t* results = get_object("challenges");
    // Covers the tiers from 0 up to the first number the list does not define.
    for (i32 t = 0; t < profile_max_tiers && defs->find("tier", t); ++t) results->set_int("tier_award", award_bronze, t);
    return save();
}
