// A cell mesh of the plant grid: the collision triangles of one plant server cell, generated from
// the collision parts of the LOD-0 models of the cell's plants. Its key is the cell's index + 1
// (0 marks a free object).
#pragma once

#include "environment/scenery/cell_mesh.h"

class plant_server_t;

class plant_cell_mesh_t : public cell_mesh_t {
public:
    explicit plant_cell_mesh_t(const cd_geo_t* grid);

    // Generates the mesh of cell key - 1 of the server (owner); false when the cell has no
    // collision triangles or cannot be generated (reported).
    [[nodiscard]] bool load(void* owner, u32 key) override;
    // The same from a server and a cell index.
    [[nodiscard]] bool generate(const plant_server_t* server, u32 cell);
};
