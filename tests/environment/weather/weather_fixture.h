// A clean host bound to the module code, with the sound devices open and a silent looping sound
// to hand to rain: the fixture of the rain, snow and area tests, which build their entities
// directly and drive them frame by frame with explicit camera, wind and area.
#pragma once

#include <gtest/gtest.h>

#include "environment/weather/precip_box.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "tolv/render_queue.h"

class weather_fixture_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        write_file("/sounds/rain.ogg", ogg_of_silence(44100));
        ASSERT_TRUE(tw_snd_init_devices());
        protos_before = gfx_live_protos();
    }
    void TearDown() override
    {
        EXPECT_EQ(host_sound_count(), 0) << "sounds left behind";
        EXPECT_EQ(gfx_live_protos(), protos_before) << "prototypes left behind";
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }

    // A frame without wind or area whose box is centred on the origin, seen from a camera at
    // the origin looking along -z.
    static precip_frame_t still_frame()
    {
        precip_frame_t f{};
        f.camera = mat4::identity();
        f.ahead = vec3(0.0f, 0.0f, -1.0f);
        return f;
    }

    i32 protos_before = 0;
};
