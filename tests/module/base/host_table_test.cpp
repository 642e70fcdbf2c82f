// The module's host table: the last error's number and text, bound and before binding.
#include "module/base/host_table.h"

#include <cerrno>

#include "platform/host/host.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"

namespace {

class host_table_t : public host_fixture_t {
protected:
    void TearDown() override
    {
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
};

TEST_F(host_table_t, the_last_error_is_the_hosts)
{
    module_bind_host_for_tests();
    host_set_errno(ENOENT);
    EXPECT_EQ(last_error_number(), ENOENT);
    EXPECT_STREQ(last_error_text(), "No such file or directory");
}

// Before binding (or in a test table without them) neither function is there: the reason still
// reads as text instead of a call through null.
TEST_F(host_table_t, without_the_error_functions_the_error_is_unknown)
{
    module_set_host(nullptr);
    EXPECT_EQ(last_error_number(), 0);
    EXPECT_STREQ(last_error_text(), "unknown error");
    host_api_t table;
    module_bind_host_table(&table).v_strerror = nullptr;
    host_set_errno(EACCES);
    EXPECT_EQ(last_error_number(), EACCES);
    EXPECT_STREQ(last_error_text(), "unknown error");
}

}  // namespace
