// The game client's services as the module's services reach them: one client registered at a
// time, and without one every service answers as for no client.
#include "module/client_services.h"

#include <string>
#include <vector>

#include "module/game_module_data.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"

namespace {

// A client that logs what it is asked and answers with its fields.
class client_double_t : public client_services_t {
public:
    // Services append here in call order, so a test can compare both which calls arrived and their
    // sequence. The const queries and the three item calls leave no entry.
    std::vector<std::string> calls;
    bool frozen = false;
    i32 path = 0;

    bool world_frozen() const override { return frozen; }
    // The address of this object's own field serves as the context, so a pointer comparison proves
    // which client answered. The cast is needed because the method is const.
    void* render_context() const override { return const_cast<i32*>(&path); }
    i32 current_render_path() const override { return path; }
    void freeze_world(bool freeze) override { calls.push_back(freeze ? "freeze" : "thaw"); }
    void draw_ui_frame() override { calls.emplace_back("draw_ui"); }
    bool setup_messagebox(c_item_t*, const char*, const char*, i32, u8) override { return false; }
    bool setup_inputbox(c_item_t*, const char*, const char*, u8, u32) override { return false; }
    bool hide_crosshair(c_item_t*) override { return false; }
    void set_video_mode(const char* driver, const char* device, const char* mode, bool fullscreen) override
    {
        // The names are joined by single blanks, so three empty ones leave four blanks between
        // "video" and "window". A null name must not get this far: appending a null pointer to a
        // std::string is undefined.
        calls.push_back(std::string("video ") + driver + " " + device + " " + mode + (fullscreen ? " full" : " window"));
    }
    void restore_video_mode() override { calls.emplace_back("restore"); }
    bool store_hw_caps() override
    {
        calls.emplace_back("hw_caps");
        return true;
    }
};

class client_services_t_test : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
    }
    void TearDown() override
    {
        // Each test ends with a client still registered, and a registered client blocks any other.
        // Taking it out here lets the next test start from the state without one.
        game_unregister_client(game_client_services());
        host_fixture_t::TearDown();
    }
};

TEST_F(client_services_t_test, a_second_client_is_refused_and_only_the_registered_one_unregisters)
{
    client_double_t first, second;
    EXPECT_FALSE(game_register_client(nullptr));
    ASSERT_TRUE(game_register_client(&first));
    EXPECT_TRUE(game_register_client(&first));   // the same client again changes nothing
    EXPECT_FALSE(game_register_client(&second));
    // Of the four calls above, only the one with a second, different client logs this error; the
    // null refusal and the repeated registration do not.
    EXPECT_EQ(log_count_containing(msg_error, "[client_services_t] a game client is already registered"), 1);
    EXPECT_EQ(game_client_services(), &first);
    game_unregister_client(&second);
    EXPECT_EQ(game_client_services(), &first);
    game_unregister_client(&first);
    EXPECT_EQ(game_client_services(), nullptr);
    ASSERT_TRUE(game_register_client(&second));   // the place is free again
    EXPECT_EQ(game_client_services(), &second);
}

TEST_F(client_services_t_test, the_module_services_reach_the_registered_client_and_answer_without_one)
{
    client_double_t client;
    // A path of 5 differs from the 0 answered without a client, and frozen = false differs from
    // the true answered then, so each result shows where it came from.
    client.path = 5;
    client.frozen = false;

    // Without a client: no render context or path, a frozen (absent) world, no calls anywhere.
    EXPECT_EQ(game_get_render_context(), nullptr);
    EXPECT_EQ(game_get_render_path(), 0);
    EXPECT_TRUE(game_world_frozen());
    // The client exists but is not registered yet, so its log must stay empty.
    game_freeze_world(true);
    EXPECT_TRUE(client.calls.empty());

    ASSERT_TRUE(game_register_client(&client));
    EXPECT_EQ(game_get_render_context(), static_cast<void*>(&client.path));
    EXPECT_EQ(game_get_render_path(), 5);
    EXPECT_FALSE(game_world_frozen());
    game_freeze_world(true);
    game_freeze_world(false);
    EXPECT_EQ(client.calls, (std::vector<std::string>{"freeze", "thaw"}));
}

TEST_F(client_services_t_test, the_video_mode_calls_reach_the_client_and_do_nothing_without_one)
{
    // The double answers true, so false here can only be the answer without a client.
    EXPECT_FALSE(game_store_hw_caps());
    game_set_video_mode("gl", "headless", "800x600x32x60", true);
    game_restore_video_mode();

    client_double_t client;
    ASSERT_TRUE(game_register_client(&client));
    game_set_video_mode("gl", "headless", "800x600x32x60", true);
    game_set_video_mode(nullptr, nullptr, nullptr, false);   // missing names pass as empty texts
    game_restore_video_mode();
    EXPECT_TRUE(game_store_hw_caps());
    // The list starts with the first registered call, as the earlier ones reached no client.
    EXPECT_EQ(client.calls, (std::vector<std::string>{"video gl headless 800x600x32x60 full", "video    window",
                                                       "restore", "hw_caps"}));
}

}  // namespace
