// Input pins: locked from set-up until the owner unlocks them, set by name from outside only
// then, every set marked as an event, and closed again at teardown.
#include "tolv/pin.h"

#include "engine_guard.h"
#include "tolv/entity_base.h"

namespace {

// A switch with two pins, "power" and "reset", as a class with pins declares them.
class switch_e : public entity_base_t {
public:
    pin_t power;
    pin_t reset;
    static const pin_def_t pins[];

    switch_e()
    {
        eflags |= entity_has_pins;
        set_name("switch");
        pin_gen_init(this);
    }
    ~switch_e() override { pin_gen_destroy(this); }
    const pin_def_t* get_pin_root() const override { return pins; }
};
const pin_def_t switch_e::pins[] = {
    {"power", pin_bool, pin_field<&switch_e::power>, &pins[1]},
    {"reset", pin_bool, pin_field<&switch_e::reset>, nullptr},
};

}  // namespace

TEST(pin_t, outside_signals_wait_for_the_owner_to_unlock_its_pins)
{
    engine_guard_t guard;
    switch_e s;
    EXPECT_FALSE(pin_gen_set(&s, "power", 1));
    EXPECT_EQ(log_count(msg_warning, "[pin] switch: pin \"power\" is locked (value 1 refused)"), 1);
    EXPECT_EQ(s.power.value, 0);
    EXPECT_EQ(s.power.changed, 0);
    s.power.set(1);   // the owner sets its own pin during init
    EXPECT_EQ(s.power.changed, 1);
    pin_gen_ent_unlock(&s);
    s.power.changed = 0;
    EXPECT_TRUE(pin_gen_set(&s, "RESET", 7));   // names without regard to case; a bool takes 1
    EXPECT_EQ(s.reset.value, 1);
    EXPECT_EQ(s.reset.changed, 1);
    EXPECT_EQ(s.power.changed, 0);
}

// A second trigger with the same value is a second event for the owner's handler.
TEST(pin_t, every_set_marks_the_pin_changed)
{
    engine_guard_t guard;
    switch_e s;
    pin_gen_ent_unlock(&s);
    struct step_t { u8 value; u8 expect; };
    for (const step_t& st : {step_t{1, 1}, step_t{1, 1}, step_t{0, 0}, step_t{0, 0}}) {
        SCOPED_TRACE(static_cast<int>(st.value));
        s.power.changed = 0;
        ASSERT_TRUE(pin_gen_set(&s, "power", st.value));
        EXPECT_EQ(s.power.value, st.expect);
        EXPECT_EQ(s.power.changed, 1);
    }
}

TEST(pin_t, an_unknown_pin_or_an_entity_without_pins_refuses_the_signal)
{
    engine_guard_t guard;
    switch_e s;
    pin_gen_ent_unlock(&s);
    EXPECT_FALSE(pin_gen_set(&s, "volume", 1));
    EXPECT_EQ(log_count(msg_error, "[pin] switch has no pin \"volume\""), 1);
    entity_base_t plain;
    plain.set_name("plain");
    EXPECT_FALSE(pin_gen_set(&plain, "power", 1));
    EXPECT_EQ(log_count(msg_error, "[pin] plain has no pin \"power\""), 1);
    // The flag alone does not give an entity pins.
    plain.eflags |= entity_has_pins;
    EXPECT_FALSE(pin_gen_set(&plain, "power", 1));
    EXPECT_FALSE(pin_gen_set(nullptr, "power", 1));
}

TEST(pin_t, teardown_locks_and_clears_every_pin)
{
    engine_guard_t guard;
    switch_e s;
    pin_gen_ent_unlock(&s);
    ASSERT_TRUE(pin_gen_set(&s, "power", 1));
    pin_gen_destroy(&s);
    EXPECT_EQ(s.power.value, 0);
    EXPECT_EQ(s.power.changed, 0);
    EXPECT_FALSE(pin_gen_set(&s, "power", 1));
    EXPECT_FALSE(pin_gen_set(&s, "reset", 1));
    EXPECT_EQ(s.reset.value, 0);
}
