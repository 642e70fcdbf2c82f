// The grass tests' ground: a host with the model plug-in, matter names m1 ... m24, a grass model
// of one triangle, collision meshes of given triangles and a grass entity made without a world,
// whose builder the tests drive with sources of their own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "environment/utility/env_grass.h"
#include "testkit/testkit.h"
#include "tests/support/psm_host.h"
#include "tolv/def_loader.h"
#include "tolv/matter_db.h"
#include "tools/psx_builder.h"
#include "world/collision/cd_geo_mesh.h"


inline constexpr u32 tuft_vertices = 3;   // vertices of the test's grass model

// A grass model of one triangle, 10 units high, standing on its origin.
inline std::string tuft_model()
{
    psx_builder_t b;
    std::vector<psx::vertex_t> v = {psx_vertex(-5, 0, 0, -1), psx_vertex(5, 0, 0, -1), psx_vertex(0, 10, 0, -1)};
    v[1].uv[0] = 1.0f;
    v[2].uv[1] = 1.0f;
    b.add_part("blade", psx::part_visible, -1, 0, -1, v, {0, 1, 2});
    b.add_variant("default", 0, 1);
    return psm_bytes(b.bytes());
}

// Matter names m1 ... m24, so that "mN" is matter N.
inline std::string matter_names()
{
    std::string text;
    for (int i = 1; i <= 24; ++i) text += "m" + std::to_string(i) + "\n";
    return text;
}

// A triangle of ground: corners a, b, c, facing up when (c - a) x (b - a) points up.
struct grass_ground_tri_t {
    vec3 a, b, c;
    u8 matter;
};

// A flat, up-facing triangle of 2500 square units (a right angle at (x, y, z), legs 100 and 50).
inline grass_ground_tri_t flat(f32 x, f32 y, f32 z, u8 matter = 1)
{
    return {vec3(x, y, z), vec3(x + 100.0f, y, z), vec3(x, y, z + 50.0f), matter};
}

// A wall of 2500 square units standing in the plane z = const.
inline grass_ground_tri_t wall(f32 x, f32 z, u8 matter = 1)
{
    return {vec3(x, 0.0f, z), vec3(x + 100.0f, 0.0f, z), vec3(x, 50.0f, z), matter};
}

// A collision mesh of the triangles.
class grass_mesh_t {
public:
    explicit grass_mesh_t(const std::vector<grass_ground_tri_t>& tris) : geom(1)
    {
        for (const grass_ground_tri_t& t : tris) {
            const u16 base = static_cast<u16>(corners.size());
            corners.insert(corners.end(), {t.a, t.b, t.c});
            indices.insert(indices.end(), {base, static_cast<u16>(base + 1), static_cast<u16>(base + 2)});
            matters.push_back(t.matter);
        }
        geom.build_begin(false);
        EXPECT_TRUE(geom.add_mesh(corners.data(), static_cast<u32>(corners.size()), indices.data(),
                                  static_cast<u32>(indices.size()), matters.data(), static_cast<u32>(matters.size()),
                                  nullptr, 0));
        geom.build_tree(0.0f, 4);
    }
    std::vector<vec3> corners;
    std::vector<u16> indices;
    std::vector<u8> matters;
    cd_geo_mesh_t geom;
};

// A fixed list of grass-free discs, as the animals or the hunter answer.
class grass_discs_t : public grass_clearing_t {
public:
    std::vector<vec4> discs;
    i32 grass_discs(const vec3&, const vec3&, vec4* out, i32 capacity) const override
    {
        i32 n = 0;
        for (const vec4& d : discs) {
            if (n >= capacity) return -n;
            out[n++] = d;
        }
        return n;
    }
};

class grass_fixture_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        table = *psm_bind_host_for_tests();
        module_set_host(&table);
        ASSERT_TRUE(def_loader_register());
        write_file("/materials/matters.txt", matter_names());
        ASSERT_GE(matter_db_request(), 1);
        write_file("/models/tuft.psx", tuft_model());
        grass = new env_grass_t();
        grass->set_name(nullptr);
        ASSERT_TRUE(grass->gen.reserve());
    }
    void TearDown() override
    {
        delete grass;
        (void)matter_db_release();
        EXPECT_EQ(host_cache_items(nullptr, 0), 0) << "items left in the cache";
        def_loader_unregister();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    // Loads a definition text as the grass's table.
    void define(const std::string& text)
    {
        write_file("/defs/grass.def", text);
        ASSERT_TRUE(grass->load_def("/defs/grass.def"));
    }
    // One kind of the tuft on matter m1 at the density, upright unless aligned.
    void define_tuft(f32 density, bool aligned = false)
    {
        define("m1 { set { tuft { model = \"/models/tuft.psx\" density = " + std::to_string(density) +
               " scale = 1.0 variability = 0.0 aligned = " + (aligned ? "true" : "false") + " } } }\n");
    }
    // Builds block (0, 0) over the ground at the density factor.
    void build(const grass_mesh_t& ground, f32 factor = 1.0f, const grass_clearing_t* clearing = nullptr,
               const cd_geo_t* water = nullptr)
    {
        grass_sources_t s;
        s.ground = &ground.geom;
        s.water = water;
        s.rows = grass->table;
        s.density = factor;
        s.reporter = grass;
        if (clearing) s.clearings[s.clearing_count++] = clearing;
        grass->gen.generate(0, 0, s);
    }
    u32 instances() const { return grass->gen.vertex_count / tuft_vertices; }

    host_api_t table{};
    env_grass_t* grass = nullptr;
};
