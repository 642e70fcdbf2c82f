// The shipped impact bits: "/defs/bits_server.def" loads every bit and trail the callers look up
// without a message, with the models the build writes and the materials it names, and the
// impact particle definitions the projectile loads all read.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "environment/scenery/bits_server.h"
#include "testkit/testkit.h"
#include "render/particle_system.h"
#include "tests/support/psm_host.h"
#include "tolv/def_loader.h"
#include "tolv/def_obj.h"
#include "tolv/def_pool.h"
#include "tolv/material.h"

namespace {

// Copies the built definitions, bit models and materials into the fixture's data folder, then
// binds a host and registers the definition loader, so that the tests below read real data and not
// samples. One test goes through a bits server, the others parse definition files into pools
// themselves. Two of them end by requiring that no error or warning was logged. Teardown undoes
// the setup in reverse order.
class bits_data_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        namespace fs = std::filesystem;
        for (const char* folder : {"defs", "models/bits", "materials"}) {
            const fs::path from = fs::path(TW_BIN_DIR) / "data" / folder, to = fs::path(data_dir) / folder;
            std::error_code ec;
            fs::create_directories(to, ec);
            // The recursive copy also brings subfolders such as defs/particles, which the particle
            // test reads; a file already at the target is replaced instead of failing the copy.
            fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
            // A fatal failure here keeps the test body from running on a partly filled folder,
            // while TearDown still runs.
            ASSERT_FALSE(ec) << from << ": " << ec.message();
        }
        (void)psm_bind_host_for_tests();
        ASSERT_TRUE(def_loader_register());
    }
    void TearDown() override
    {
        // The loader goes first, while the host it was registered under is still bound.
        def_loader_unregister();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
};

TEST_F(bits_data_t, every_bit_and_trail_the_callers_name_loads_without_a_message)
{
    bits_server_t server;
    server.set_name(nullptr);
    ASSERT_EQ(server.init(0), 0);
    struct bit_case_t { const char* name; u8 type; };
    const bit_case_t bits[] = {{"bullet_hole", bit_decal}, {"bullet_hole2", bit_decal}, {"blood_hole", bit_decal},
                               {"flash", bit_model},       {"case", bit_model},         {"arrow", bit_model}};
    for (const bit_case_t& b : bits) {
        SCOPED_TRACE(b.name);
        const i32 index = server.find_bit(b.name);
        // Fatal, because a negative index would be used on the bits array just below.
        ASSERT_GE(index, 0);
        EXPECT_EQ(server.bits[index].type, b.type);
        // The size is checked by type: a decal needs a positive x at quad corner 2, a model a
        // positive radius.
        EXPECT_GT(server.bits[index].type == bit_decal ? server.bits[index].quad[2].x : server.bits[index].radius, 0.0f);
    }
    // These lookups index without a check of their own, relying on the loop above having found
    // both names.
    EXPECT_EQ(server.bits[server.find_bit("flash")].animated, 1);
    EXPECT_GT(server.bits[server.find_bit("arrow")].limit, 0u);   // an arrow sticks where it hits
    for (const char* trail : {"blood_trail", "nogore_blood_trail"}) EXPECT_GE(server.find_trail_type(trail), 0) << trail;
    EXPECT_EQ(log_count_containing(msg_error, "") + log_count_containing(msg_warning, ""), 0);
    server.destroy(0);
}

// Each material value of the definition reads as a material.
TEST_F(bits_data_t, every_material_the_bits_name_reads)
{
    const std::string text = read_file(bits_server_def_path);
    def_pool_t pool;
    ASSERT_TRUE(pool.read_from(text.data(), static_cast<i32>(text.size()), bits_server_def_path));
    i32 materials = 0;
    for (i32 i = 0; i < pool.count(); ++i)
        for (const def_key_t& k : pool.get(i)->keys) {
            // Matches by prefix, so a key named "material" with any suffix counts too.
            if (std::string(k.name.c_str()).rfind("material", 0) != 0) continue;
            SCOPED_TRACE(k.value.c_str());
            def_pool_t mat;
            const std::string bytes = read_file(k.value.c_str());
            ASSERT_TRUE(mat.read_from(bytes.data(), static_cast<i32>(bytes.size()), k.value.c_str()));
            material_t m{};
            EXPECT_TRUE(material_read(&mat, k.value.c_str(), &m));
            ++materials;
        }
    // Keeps the test from passing on a definition with few or no material keys; a material named
    // twice counts twice.
    EXPECT_GE(materials, 10);
}

// The puff and smoke definitions of the projectile's impact effects: each emits.
TEST_F(bits_data_t, the_impact_particles_read_and_emit)
{
    for (const char* path : {"/defs/particles/proj_puff.def", "/defs/particles/proj_smoke.def",
                             "/defs/particles/proj_puff_rock.def", "/defs/particles/proj_puff_snow.def",
                             "/defs/particles/proj_smoke_snow.def", "/defs/particles/proj_puff_water.def"}) {
        SCOPED_TRACE(path);
        const std::string text = read_file(path);
        def_pool_t pool;
        ASSERT_TRUE(pool.read_from(text.data(), static_cast<i32>(text.size()), path));
        // A new system for each path, so the particles counted below come from this definition
        // alone.
        particle_system_t ps;
        ASSERT_TRUE(ps.read_def(&pool, path));
        ps.emitting = true;
        ps.update(0.5f);
        EXPECT_GT(ps.particles.get_count(), 0u);
    }
    EXPECT_EQ(log_count_containing(msg_error, "") + log_count_containing(msg_warning, ""), 0);
}

}  // namespace
