// The hit records the range builds: the contact and point as given, the turn of the struck
// surface's normal onto the flight, and the arrow left in the target or the bullet hole's spin.
#include "rules/ranges/target_hit_builder.h"

#include "actors/actors.h"
#include "tests/support/bound_host.h"

namespace {

using target_hit_builder_t = bound_host_t;

// A contact on a face whose normal points back along +z, at (1, 2, 3) of the model.
part_hit_t contact_facing_z()
{
    part_hit_t contact;
    contact.part = 2;
    contact.point = vec3(1.0f, 2.0f, 3.0f);
    contact.normal = vec3(0.0f, 0.0f, 1.0f);
    return contact;
}

TEST_F(target_hit_builder_t, the_orientation_turns_the_normal_onto_the_flight)
{
    struct case_t {
        const char* name;
        vec3 a, b;       // model frame; the shot flies from b to a
        vec3 flight;     // normalised a - b
    };
    const case_t cases[] = {
        {"head_on", {0, 0, -5}, {0, 0, 5}, {0, 0, -1}},
        {"from_the_side", {5, 0, 0}, {-5, 0, 0}, {1, 0, 0}},
        {"slanting", {3, 0, 0}, {0, 0, 3}, {0.70710678f, 0, -0.70710678f}},
    };
    projectile_t bullet;
    const part_hit_t contact = contact_facing_z();
    const vec3 point(10.0f, 20.0f, 30.0f);
    for (const case_t& c : cases) {
        SCOPED_TRACE(c.name);
        target_hit_t hit;
        build_target_hit(nullptr, &bullet, &contact, &c.a, &c.b, &point, &hit);
        const vec3 turned = hit.orientation.rotate(contact.normal);
        EXPECT_NEAR(turned.x, c.flight.x, 1e-5f);
        EXPECT_NEAR(turned.y, c.flight.y, 1e-5f);
        EXPECT_NEAR(turned.z, c.flight.z, 1e-5f);
        EXPECT_EQ(hit.point, point);
        EXPECT_EQ(hit.contact.part, 2u);
        EXPECT_EQ(hit.contact.point, contact.point);
    }
}

// An arrow stays in the target as its impact bit; a bullet leaves a hole with a spin in [0, 360).
TEST_F(target_hit_builder_t, an_arrow_stays_as_its_bit_and_a_bullet_leaves_a_spun_hole)
{
    const part_hit_t contact = contact_facing_z();
    const vec3 a(0, 0, -5), b(0, 0, 5), point;
    projectile_t arrow;
    arrow.arrow = true;
    arrow.model_bit = 4;
    target_hit_t stuck;
    build_target_hit(nullptr, &arrow, &contact, &a, &b, &point, &stuck);
    EXPECT_EQ(stuck.stuck_bit, 4);

    projectile_t bullet;
    bool spins_differ = false;
    f32 first_spin = -1.0f;
    for (int i = 0; i < 8; ++i) {
        target_hit_t hole;
        build_target_hit(nullptr, &bullet, &contact, &a, &b, &point, &hole);
        EXPECT_EQ(hole.stuck_bit, -1);
        EXPECT_GE(hole.spin, 0.0f);
        EXPECT_LT(hole.spin, 360.0f);
        if (i == 0) first_spin = hole.spin;
        else if (hole.spin != first_spin) spins_differ = true;
    }
    EXPECT_TRUE(spins_differ);
}

}  // namespace
