// The hunted animal as the model builder writes it, read by the game's readers: every state of
// each feature ("body" and "head") of its behaviour file is reached from every other by a
// transition, so a deer that lifts its head from grazing or lies down goes over into the next
// behaviour instead of jumping to it with a warning; and its body is a deer's, rounded, with
// legs that taper, and every organ a shot is scored by inside the part that holds it.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "ai/simple/test_parts.h"
#include "tests/render/pba_fixture.h"
#include "tolv/psm_types.h"
#include "tools/psx_animal.h"

namespace {

struct quiet_owner_t : anim_event_sink_t {
    void on_pba_event(u32, intptr_t, u32) override {}
};

anim_event_sink_t* sink_of(void* data)
{
    return static_cast<quiet_owner_t*>(data);
}

using psx_animal_pba_t = pba_fixture_t;

TEST_F(psx_animal_pba_t, every_state_of_each_feature_reaches_every_other)
{
    for (const psx_animal_file_t& f : psx_animal_files("deer"))
        write_file("/models/deer/" + f.name, std::string(f.bytes.begin(), f.bytes.end()));
    const pba_info_t* info = parse(read_file("/models/deer/deer.pba"), "/models/deer/deer.pba");
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->feature_count, 2u);
    EXPECT_STREQ(info->feature(0)->name(), "body");
    EXPECT_STREQ(info->feature(1)->name(), "head");

    quiet_owner_t owner;
    c_item_t* owner_item = host->mm_sys_get_new_anitem(nullptr, &owner);
    c_item_t* inst_item = pba_inst_create("/models/deer/deer.pba", 0, owner_item, &sink_of, 2);
    ASSERT_NE(inst_item, nullptr);
    auto* inst = static_cast<pba_inst_t*>(inst_item->data);
    u32 pairs = 0;
    for (u32 f = 0; f < info->feature_count; ++f) {
        const pba_feature_t* feature = info->feature(f);
        for (u32 from = 0; from < feature->state_count; ++from) {
            for (u32 to = 0; to < feature->state_count; ++to) {
                if (from == to) continue;
                SCOPED_TRACE(std::string(feature->name()) + ": " + feature->state_name(from) + " -> " + feature->state_name(to));
                std::vector<u8> current(info->feature_count, pba_any_state), target(info->feature_count, pba_any_state);
                current[f] = static_cast<u8>(from);
                target[f] = static_cast<u8>(to);
                c_item_t* chain = inst->find_transition(-1, -1, current.data(), target.data());
                EXPECT_NE(chain, nullptr);
                if (chain) host->ci_dec_refs(chain);
                ++pairs;
            }
        }
    }
    EXPECT_EQ(pairs, 8u * 7u + 5u * 4u) << "the body's eight states and the head's five";
    EXPECT_EQ(log_count(msg_warning, "unable to complete transition:"), 0);
    host->ci_dec_refs(inst_item);
    host->ci_dec_refs(owner_item);
}

// The model of the deer's files, loaded by the game's model reader, with the index of each part.
class psx_animal_body_t : public pba_fixture_t {
protected:
    c_item_t* owner_item = nullptr;
    c_item_t* inst_item = nullptr;
    quiet_owner_t owner;

    psm_t* load()
    {
        for (const psx_animal_file_t& f : psx_animal_files("deer"))
            write_file("/models/deer/" + f.name, std::string(f.bytes.begin(), f.bytes.end()));
        owner_item = host->mm_sys_get_new_anitem(nullptr, &owner);
        inst_item = pba_inst_create("/models/deer/deer.pba", 0, owner_item, &sink_of, 2);
        return inst_item ? static_cast<pba_inst_t*>(inst_item->data)->psm() : nullptr;
    }
    void TearDown() override
    {
        if (inst_item) host->ci_dec_refs(inst_item);
        if (owner_item) host->ci_dec_refs(owner_item);
        pba_fixture_t::TearDown();
    }
    static i32 part(const psm_t* psm, const char* name)
    {
        for (u32 i = 0; i < psm->part_count; ++i)
            if (std::string(psm->parts[i].name) == name) return static_cast<i32>(i);
        return -1;
    }
    // The bounds of a part's rest corners.
    static void bounds(const psm_t* psm, i32 p, vec3* lo, vec3* hi)
    {
        *lo = vec3(1e9f, 1e9f, 1e9f);
        *hi = vec3(-1e9f, -1e9f, -1e9f);
        const psm_part_t& part = psm->parts[p];
        for (u32 i = 0; i < part.vertex_count; ++i) {
            const vec3& c = part.corners[i];
            *lo = vec3(std::min(lo->x, c.x), std::min(lo->y, c.y), std::min(lo->z, c.z));
            *hi = vec3(std::max(hi->x, c.x), std::max(hi->y, c.y), std::max(hi->z, c.z));
        }
    }
    // How often the segment crosses the part's surface.
    static u32 crossings(psm_t* psm, i32 p, const vec3& from, const vec3& to)
    {
        part_hit_t hits[64];
        u32 count = 0;
        (void)test_parts(psm, from, to, vec3(1, 1, 1), &p, 1, 64, &count, hits);
        return count;
    }
};

// Round across: a line along the body or the head through the corners of its bounds, taken in to
// four fifths, passes outside it (through a box it would pass inside); a line through the middle
// enters and leaves.
TEST_F(psx_animal_body_t, the_body_and_the_head_are_round_across)
{
    psm_t* psm = load();
    ASSERT_NE(psm, nullptr);
    for (const char* name : {"body", "head"}) {
        SCOPED_TRACE(name);
        const i32 p = part(psm, name);
        ASSERT_GE(p, 0);
        vec3 lo, hi;
        bounds(psm, p, &lo, &hi);
        const vec3 mid = (lo + hi) * 0.5f, half = (hi - lo) * 0.4f;
        EXPECT_EQ(crossings(psm, p, vec3(mid.x, mid.y, lo.z - 10.0f), vec3(mid.x, mid.y, hi.z + 10.0f)), 2u);
        for (const f32 sx : {-1.0f, 1.0f})
            for (const f32 sy : {-1.0f, 1.0f}) {
                const f32 x = mid.x + sx * half.x, y = mid.y + sy * half.y;
                EXPECT_EQ(crossings(psm, p, vec3(x, y, lo.z - 10.0f), vec3(x, y, hi.z + 10.0f)), 0u) << "corner " << sx << ", " << sy;
            }
    }
}

// A leg's hit part tapers: just above the hoof the leg is less than three fifths as wide (across
// x, the widest of the lines along x at that height) as near its top.
TEST_F(psx_animal_body_t, the_legs_taper_to_the_hoof)
{
    psm_t* psm = load();
    ASSERT_NE(psm, nullptr);
    for (const char* name : {"c_lf_leg", "c_rf_leg", "c_lr_leg", "c_rr_leg"}) {
        SCOPED_TRACE(name);
        const i32 p = part(psm, name);
        ASSERT_GE(p, 0);
        vec3 lo, hi;
        bounds(psm, p, &lo, &hi);
        const auto width_at = [&](f32 y) {
            f32 widest = 0.0f;
            for (f32 z = lo.z; z <= hi.z; z += 0.25f) {
                part_hit_t hits[8];
                u32 count = 0;
                if (test_parts(psm, vec3(lo.x - 10.0f, y, z), vec3(hi.x + 10.0f, y, z), vec3(1, 1, 1), &p, 1, 8, &count, hits) &&
                    count == 2)
                    widest = std::max(widest, std::fabs(hits[1].point.x - hits[0].point.x));
            }
            return widest;
        };
        const f32 top = width_at(hi.y - 4.0f), low = width_at(lo.y + 8.0f);
        EXPECT_GT(top, 0.0f);
        EXPECT_GT(low, 0.0f);
        EXPECT_LT(low, 0.6f * top);
    }
}

// The organs a shot is scored by lie inside the part that holds them: every corner of each is
// inside the body (or the head), as a line straight up from it leaves that part once.
TEST_F(psx_animal_body_t, every_organ_lies_inside_its_body_part)
{
    psm_t* psm = load();
    ASSERT_NE(psm, nullptr);
    struct organ_t {
        const char* organ;
        const char* outer;
    };
    const organ_t organs[] = {{"c_lungs", "body"}, {"c_heart", "body"}, {"c_bowls", "body"}, {"c_butt", "body"},
                              {"c_spine", "body"}, {"c_head", "head"},  {"c_brain", "head"}, {"c_brain", "c_head"},
                              {"c_heart", "c_lungs"}};
    for (const organ_t& o : organs) {
        SCOPED_TRACE(std::string(o.organ) + " in " + o.outer);
        const i32 inner = part(psm, o.organ), outer = part(psm, o.outer);
        ASSERT_GE(inner, 0);
        ASSERT_GE(outer, 0);
        u32 outside = 0;
        const psm_part_t& in = psm->parts[inner];
        for (u32 i = 0; i < in.vertex_count; ++i) {
            const vec3& c = in.corners[i];
            if (crossings(psm, outer, c, c + vec3(0.013f, 500.0f, 0.007f)) != 1) ++outside;
        }
        EXPECT_EQ(outside, 0u);
    }
}

}  // namespace
