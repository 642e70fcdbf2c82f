// The lifetime a component gets from ui_common_base_t alone: a probe that writes only its values
// chain and its apply_template counts in its template set, applies the template at init and once
// per frame that a mark asks for it, and counts out when its window goes.
#include <string>

#include "testkit/ui_fixture.h"
#include "tests/support/module_host.h"
#include "tolv/entity_item.h"
#include "tolv/entity_reg.h"
#include "ui/toolkit/toolkit.h"
#include "ui/toolkit/ui_common_base.h"

namespace {

int applied = 0;   // apply_template calls of every probe

class probe_common_t : public ui_common_base_t<probe_common_t, ui_text_t, ui_templates_text> {
public:
    static const evalue_def_t* values_chain()
    {
        static const evalue_def_t values[] = {look_value(ui_text_values())};
        return values;
    }
    void apply_template()
    {
        const ui_template_set_t& set = template_start();
        const char* text = set.get_template_value(look, "text", nullptr);
        (void)set_value("text", text ? text : "-");
        ++applied;
    }
};

class probe_hdl_t : public basehdl_t {};

const entity_reg_t regs[] = {tk_entity_reg<probe_hdl_t>("ui.handler.probe"),
                             tk_entity_reg<probe_common_t>("ui.comp.probe_common")};

class ui_common_base_t_test : public ui_fixture_t {
protected:
    void SetUp() override
    {
        ui_fixture_t::SetUp();
        module_bind_host_for_tests();
        applied = 0;
        for (const entity_reg_t& r : regs) ASSERT_TRUE(entity_register(&r));
    }
    void TearDown() override
    {
        ui_wremove_all();
        EXPECT_EQ(entity_live_count(), 0);
        for (const entity_reg_t& r : regs) entity_unregister(&r);
        ui_fixture_t::TearDown();
    }
};

TEST_F(ui_common_base_t_test, a_component_on_the_base_lives_with_its_template_set)
{
    write_file("/defs/ui/txt.def", "template { name = \"plain\" text = \"P\" }\n"
                                   "template { name = \"title\" text = \"T\" }\n");
    ui_window_t* w = open_window("entity \"ui.handler.probe\" { }\n"
                                 "entity \"ui.comp.probe_common\" { evalues { \"id\" : \"1\" } }\n");
    auto* probe = static_cast<probe_common_t*>(w->find_view(1));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(ui_templates_text().live, 1);
    EXPECT_EQ(applied, 1);
    EXPECT_STREQ(probe->text, "P");

    frames(2);
    EXPECT_EQ(applied, 1) << "no mark, no new application";
    ASSERT_TRUE(probe->set_value("look", "title"));
    EXPECT_EQ(probe->look, 1);
    frames(2);
    EXPECT_EQ(applied, 2) << "one application for the mark";
    EXPECT_STREQ(probe->text, "T");
    EXPECT_FALSE(probe->set_value("look", "missing"));

    ui_wremove_all();
    EXPECT_EQ(ui_templates_text().live, 0);
    EXPECT_EQ(ui_templates_text().pool, nullptr);
}

}  // namespace
