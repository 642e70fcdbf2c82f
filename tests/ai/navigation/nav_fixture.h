// The navigation tests' mesh: a 3 x 3 grid of 100-unit cells from the origin, with a type-4
// ("mountain" only) cell at 1 and a type-3 ("anywhere" only) cell at 3, loaded through its file.
//
//     z 300 +-----+-----+-----+
//           |  6  |  7  |  8  |
//       200 +-----+-----+-----+
//           | 3 t3|  4  |  5  |
//       100 +-----+-----+-----+
//           |  0  | 1 t4|  2  |
//         0 +-----+-----+-----+
//           0    100   200   300  x
#pragma once

#include <string>

#include "ai/ai.h"
#include "testkit/sector_ai.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"

constexpr const char* nav_test_path = "/maps/nav/sector.ai";

inline sector_source_t nav_test_grid()
{
    return testkit_sector_grid(3, 3, 100.0f, {0, 4, 0, 3});
}

class nav_fixture_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        table = &module_bind_host_table(&own_table);
    }
    void TearDown() override
    {
        mesh.clear();
        module_set_host(nullptr);
        host_fixture_t::TearDown();
    }
    // Writes the source as the file and loads it into the mesh.
    bool load(const sector_source_t& source)
    {
        const testkit_file_t file = testkit_sector_ai(nav_test_path, source);
        write_file(file.path, file.bytes);
        return mesh.load(0, nav_test_path);
    }
    // Whether any cell still carries a visited mark.
    bool any_visited() const
    {
        for (i32 i = 0; i < mesh.cell_count; ++i)
            if (mesh.cells[i]->flags & nav_cell_visited) return true;
        return false;
    }

    host_api_t own_table;
    host_api_t* table = nullptr;   // the module's host table; tests swap sys_rand in it
    nav_mesh_t mesh;
};
