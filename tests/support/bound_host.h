// The fixture of tests that run module code without a world: the module's host table bound to
// the running host, so that module code allocates and reports through it.
#pragma once

#include "testkit/testkit.h"
#include "tests/support/module_host.h"

class bound_host_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_table(&table);
    }
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    host_api_t table{};
};
