// The antler server of the antler tests, made without a world: the model plug-in bound, the
// testkit's part models in the data folder and a "/defs/game.def" of the test's choosing. Helpers
// read an antler's display list back as text and make descriptions.
#pragma once

#include <string>
#include <vector>

#include "testkit/antler_parts.h"
#include "testkit/testkit.h"
#include "rules/antlers/antler.h"
#include "rules/antlers/antler_marker_node.h"
#include "rules/antlers/antler_part.h"
#include "rules/antlers/antler_part_node.h"
#include "rules/antlers/antler_server.h"
#include "rules/antlers/antler_transform_node.h"
#include "tests/support/psm_host.h"
#include "tolv/def_loader.h"
#include "tolv/def_obj.h"

// The measured species "stag"/"male" and the simple species "roe"/"male" of the testkit.
inline std::vector<antler_species_t> antler_test_species()
{
    return {{"stag", "male", antler_measured_set()}, {"roe", "male", antler_simple_set()}};
}

class antler_fixture_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        (void)psm_bind_host_for_tests();
        ASSERT_TRUE(def_loader_register());
        server.set_name(nullptr);   // messages name the server by its default name
        for (const testkit_file_t& f : antler_part_files()) write_file(f.path, f.bytes);
    }
    void TearDown() override
    {
        for (antler_t* a : antlers) server.destroy_antler(a);
        server.destroy(0);
        EXPECT_EQ(server.game_def, nullptr);
        EXPECT_EQ(host_cache_items(nullptr, 0), 0) << "items left in the cache";
        def_loader_unregister();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    // Writes the game definition of the species and runs the server's init stage.
    void start(const std::vector<antler_species_t>& species = antler_test_species())
    {
        write_file("/defs/game.def", antler_game_def(species));
        ASSERT_EQ(server.init(-11), 0);
        ASSERT_NE(server.game_pool, nullptr);
    }
    // An antler the fixture destroys at the end; null when the server refused it.
    antler_t* make(const char* species, u32 side, u32 seed, u32 beam, f32 typicality, f32 atypicality,
                   const vec3& scale = vec3(1, 1, 1), const vec3& rotation = vec3())
    {
        antler_t* a = server.create_antler(species, "male", side, seed, beam, typicality, atypicality, scale, rotation);
        if (a) antlers.push_back(a);
        return a;
    }
    antler_t* keep(antler_t* a)
    {
        if (a) antlers.push_back(a);
        return a;
    }

    antler_server_t server;
    std::vector<antler_t*> antlers;
};

// The display list as text: "T" a transform, "[" a push, "]" a pop, a part by its model's name
// ("beam_long"), separated by blanks.
inline std::string antler_list_text(const antler_t* antler)
{
    std::string text;
    for (u32 i = 0; i < antler->node_count; ++i) {
        const antler_node_t* node = antler->nodes[i];
        if (!text.empty()) text += ' ';
        if (node == &antler_marker_node_t::push_marker) {
            text += '[';
        } else if (node == &antler_marker_node_t::pop_marker) {
            text += ']';
        } else if (const auto* part = dynamic_cast<const antler_part_node_t*>(node)) {
            const std::string path = part->part->model_name;
            const size_t slash = path.rfind('/');
            text += path.substr(slash + 1, path.size() - slash - 1 - 4);   // without ".psx"
        } else if (dynamic_cast<const antler_transform_node_t*>(node)) {
            text += 'T';
        } else {
            text += '?';
        }
    }
    return text;
}

// The name of the antler's material item; "" without one.
inline std::string antler_material_name(const antler_t* antler)
{
    return antler->material ? host->ci_get_name(antler->material) : "";
}
