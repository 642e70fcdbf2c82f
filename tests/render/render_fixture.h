// The fixture of the rendering tests: a clean host, the module's host table bound, and no render
// back end hooks left behind.
#pragma once

#include "platform/testkit/testkit.h"
#include "render/render_internal.h"
#include "tests/support/module_host.h"

class render_fixture_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
    }
    void TearDown() override
    {
        shader_gfx_set(nullptr);
        host_fixture_t::TearDown();
    }
};
