// The map-folder readers: everything the builder writes loads and agrees across files (feature
// ids, mirrored boxes, mesh references); every file truncated or with a bad count is refused
// with its message; the movers keep every pointer inside the moved block.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <new>
#include <set>
#include <string>

#include "tests/world/collision/cd_test_helpers.h"
#include "tests/world/map/map_folder_test.h"
#include "world/collision/aabb_index.h"
#include "world/map/btr_tree.h"
#include "world/map/gdt_chunk.h"
#include "world/map/lmap_block.h"
#include "world/map/map_index.h"
#include "world/map/map_reader.h"
#include "world/map/map_shade.h"
#include "world/map/material_list.h"
#include "world/map/vtree.h"

namespace {

// Runs the reader of a file over bytes; true when it accepted them.
bool read_any(const std::string& name, const std::string& bytes, map_block_t* block, u32 ref_count = 6,
              u32 materials = 2)
{
    u64 size = 0;
    if (name == "mesh.dat") {
        map_index_t index;
        return index.read(bytes.data(), bytes.size(), name.c_str());
    }
    if (name == "aabb.dat") {
        aabb_index_t index;
        return index.read(bytes.data(), bytes.size(), name.c_str());
    }
    if (name.rfind("mesh", 0) == 0) {
        if (!gdt_chunk_measure(bytes.data(), bytes.size(), name.c_str(), materials, &size)) return false;
        gdt_chunk_lay_out(block->data(size), bytes.data(), bytes.size());
        return true;
    }
    if (name.rfind("lmap", 0) == 0) {
        if (!lmap_measure(bytes.data(), bytes.size(), name.c_str(), ref_count, &size)) return false;
        if (size) lmap_lay_out(block->data(size), bytes.data(), bytes.size());
        return true;
    }
    if (name == "textures") {
        if (!material_list_measure(bytes.data(), bytes.size(), name.c_str(), &size)) return false;
        material_list_lay_out(block->data(size), bytes.data(), bytes.size());
        return true;
    }
    if (name == "vtree.bsp") {
        if (!vtree_measure(bytes.data(), bytes.size(), name.c_str(), ref_count, &size)) return false;
        vtree_lay_out(block->data(size), bytes.data(), bytes.size(), nullptr);
        return true;
    }
    if (!btr_measure(bytes.data(), bytes.size(), name.c_str(), &size)) return false;
    btr_lay_out(block->data(size), bytes.data(), bytes.size());
    return true;
}

class map_folder_t : public cd_fixture_t {
protected:
    std::vector<map_file_t> files = small_map();
};

TEST_F(map_folder_t, builder_writes_every_file_and_each_loads)
{
    ASSERT_FALSE(files.empty());
    // 2 x 2 chunks: mesh.dat, textures, vtree.bsp, aabb.dat, 4 chunks with a light map each, sectors.
    int btr = 0;
    for (const map_file_t& f : files) {
        SCOPED_TRACE(f.name);
        map_block_t block;
        EXPECT_TRUE(read_any(f.name, f.bytes, &block));
        btr += f.name.find(".btr") != std::string::npos;
    }
    EXPECT_EQ(files.size(), 12u + static_cast<size_t>(btr));
    EXPECT_GT(btr, 1);
    EXPECT_EQ(log_count_containing(msg_error, ""), 0);
}

TEST_F(map_folder_t, index_lists_chunks_and_mesh_references)
{
    map_index_t index;
    const std::string& bytes = file_of(files, "mesh.dat");
    ASSERT_TRUE(index.read(bytes.data(), bytes.size(), "mesh.dat"));
    EXPECT_EQ(index.chunk_count, 4u);
    ASSERT_EQ(index.ref_count, 6u);   // four terrain tiles, two boxes
    // Chunk 0 holds its tile and the first box; chunk 3 its tile and the second box.
    EXPECT_EQ(index.refs[1].chunk, 0);
    EXPECT_EQ(index.refs[1].mesh, 1);
    EXPECT_EQ(index.refs[5].chunk, 3);
    EXPECT_EQ(index.refs[5].mesh, 1);
}

TEST_F(map_folder_t, chunk_holds_the_height_field_and_the_box)
{
    const std::string& bytes = file_of(files, "mesh0000.gdt");
    u64 size = 0;
    ASSERT_TRUE(gdt_chunk_measure(bytes.data(), bytes.size(), "mesh0000.gdt", 2, &size));
    map_block_t block;
    const gdt_chunk_t* chunk = gdt_chunk_lay_out(block.data(size), bytes.data(), bytes.size());
    ASSERT_EQ(chunk->count, 2u);
    const gdt_mesh_t* tile = chunk->meshes[0];
    EXPECT_EQ(tile->vertex_count, 33u * 33u);
    EXPECT_EQ(tile->index_count, 32u * 32u * 6u);
    EXPECT_EQ(tile->flags, gdt_mesh_lightmapped | gdt_mesh_fallback);
    ASSERT_NE(tile->uv1, nullptr);
    // Sample (3, 7) of the rolling field: x 3, z 7, y 2 sin(0.45) + 1.5 cos(0.77) + 5.
    const vec3 p = tile->positions[7 * 33 + 3];
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_FLOAT_EQ(p.z, 7.0f);
    EXPECT_NEAR(p.y, 2.0f * std::sin(0.45f) + 1.5f * std::cos(0.77f) + 5.0f, 1e-5f);
    const gdt_mesh_t* box = chunk->meshes[1];
    EXPECT_EQ(box->matter, 7u);
    EXPECT_EQ(box->material, 1u);
    EXPECT_EQ(box->uv1, nullptr);
    EXPECT_EQ(box->index_count, 36u);
    EXPECT_NEAR(box->centre.x, 10.0f, 1e-5f);
    EXPECT_NEAR(box->centre.z, 10.0f, 1e-5f);
}

// Every leaf of every sector tree holds triangles whose corners (looked up through the feature
// ids, mesh.dat and the chunks) lie inside the leaf's box once the box is mirrored.
TEST_F(map_folder_t, sector_leaves_bound_their_triangles_after_mirroring)
{
    map_index_t index;
    const std::string& dat = file_of(files, "mesh.dat");
    ASSERT_TRUE(index.read(dat.data(), dat.size(), "mesh.dat"));
    std::vector<map_block_t> blocks(index.chunk_count);
    std::vector<const gdt_chunk_t*> chunks;
    for (u32 c = 0; c < index.chunk_count; ++c) {
        char name[32];
        std::snprintf(name, sizeof(name), "mesh%04x.gdt", c);
        const std::string& bytes = file_of(files, name);
        u64 size = 0;
        ASSERT_TRUE(gdt_chunk_measure(bytes.data(), bytes.size(), name, 2, &size));
        chunks.push_back(gdt_chunk_lay_out(blocks[c].data(size), bytes.data(), bytes.size()));
    }
    std::set<u32> filed;   // feature ids met in the sector trees
    for (const map_file_t& f : files) {
        if (f.name.find(".btr") == std::string::npos) continue;
        SCOPED_TRACE(f.name);
        u64 size = 0;
        ASSERT_TRUE(btr_measure(f.bytes.data(), f.bytes.size(), f.name.c_str(), &size));
        map_block_t block;
        const cd_bvnode_t* root = btr_lay_out(block.data(size), f.bytes.data(), f.bytes.size());
        const cd_bvnode_t* pending[64];
        int top = 0;
        pending[top++] = root;
        while (top > 0) {
            const cd_bvnode_t* n = pending[--top];
            if (!n->is_leaf()) {
                ASSERT_LT(top + 2, 64);
                pending[top++] = n->left;
                pending[top++] = n->right;
                continue;
            }
            const cd_bvleaf_t* leaf = cd_as_leaf(n);
            for (u32 i = 0; i < leaf->count; ++i) {
                const u32 ref = leaf->ids[i] >> 16, t = leaf->ids[i] & 0xFFFF;
                ASSERT_LT(ref, index.ref_count);
                const gdt_mesh_t* mesh = chunks[index.refs[ref].chunk]->meshes[index.refs[ref].mesh];
                ASSERT_LT(t + 2, mesh->index_count);
                for (u32 k = 0; k < 3; ++k) EXPECT_TRUE(n->contains(mesh->positions[mesh->indices[t + k]]));
                filed.insert(leaf->ids[i]);
            }
        }
    }
    // Every triangle is filed, in each sector it reaches.
    EXPECT_EQ(filed.size(), 4u * 32u * 32u * 2u + 2u * 12u);
}

TEST_F(map_folder_t, collision_index_box_is_the_map_in_the_engine_frame)
{
    aabb_index_t index;
    const std::string& bytes = file_of(files, "aabb.dat");
    ASSERT_TRUE(index.read(bytes.data(), bytes.size(), "aabb.dat"));
    EXPECT_FLOAT_EQ(index.min.x, 0.0f);
    EXPECT_FLOAT_EQ(index.min.z, 0.0f);
    EXPECT_FLOAT_EQ(index.max.x, 64.0f);
    EXPECT_FLOAT_EQ(index.max.z, 64.0f);
    EXPECT_FLOAT_EQ(index.max.y, 9.0f);   // the top of the second box
    EXPECT_EQ(index.grid.size, 32);
    // The grid offset makes the files' frame (z negated) start at cell 0: z from -64 to 0.
    EXPECT_EQ(index.grid.offset[2], 64);
}

TEST_F(map_folder_t, light_maps_are_grouped_per_light_mapped_mesh)
{
    const std::string& bytes = file_of(files, "lmap0003");
    u64 size = 0;
    ASSERT_TRUE(lmap_measure(bytes.data(), bytes.size(), "lmap0003", 6, &size));
    map_block_t block;
    void* data = block.data(size);
    lmap_lay_out(data, bytes.data(), bytes.size());
    const auto* rec = static_cast<const lmap_rec_t*>(data);
    EXPECT_EQ(rec->mesh_ref, 4u);   // chunk 3's tile; its box has no light map
    EXPECT_EQ(rec->width, 8u);
    EXPECT_EQ(rec->group_count, 1u);
    EXPECT_EQ(rec->group_width, 8u);
    EXPECT_EQ(rec->texels[3], 0xFF);
    EXPECT_EQ(lmap_next_record(data, size, rec), nullptr);
}

// Each file cut at several lengths, and each with its leading count made huge: refused, with
// one message of its reader, and no read past the end (the sanitizers watch).
TEST_F(map_folder_t, truncated_files_and_bad_counts_are_refused_with_a_message)
{
    struct count_field_t { const char* file; size_t at; bool wide; };
    std::string first_btr;
    for (const map_file_t& f : files)
        if (f.name.find(".btr") != std::string::npos) first_btr = f.name;
    // The .btr's first leaf follows the run of inner-node kinds at the start: its count sits
    // 24 bytes after its kind.
    const std::string& tree = file_of(files, first_btr);
    const size_t first_leaf = tree.find('\0');
    const count_field_t counts[] = {
        {"mesh.dat", 4, true},      {"mesh0001.gdt", 8, true}, {"mesh0001.gdt", 8 + 4 + 16, true},
        {"lmap0001", 2, false},     {"lmap0001", 4, false},    {"textures", 0, true},
        {"vtree.bsp", 0, true},     {"aabb.dat", 40, true},    {first_btr.c_str(), first_leaf + 25, false},
    };
    for (const count_field_t& c : counts) {
        SCOPED_TRACE(std::string(c.file) + " count at " + std::to_string(c.at));
        std::string bytes = file_of(files, c.file);
        ASSERT_FALSE(bytes.empty());
        if (c.wide)
            put_u32(&bytes, c.at, 0x7FFFFFF0u);
        else
            put_u16(&bytes, c.at, 0xFFF0u);
        host_messages_reset();
        map_block_t block;
        EXPECT_FALSE(read_any(c.file, bytes, &block));
        EXPECT_EQ(log_count_containing(msg_error, ""), 1);
    }
    for (const map_file_t& f : files) {
        const size_t cuts[] = {0, 1, 7, f.bytes.size() / 2, f.bytes.size() - 1};
        for (size_t cut : cuts) {
            // An empty light-map file is a chunk without light maps, and a light-map file cut
            // between groups is whole.
            if (f.name.rfind("lmap", 0) == 0 && cut == 0) continue;
            SCOPED_TRACE(f.name + " cut at " + std::to_string(cut));
            host_messages_reset();
            map_block_t block;
            EXPECT_FALSE(read_any(f.name, f.bytes.substr(0, cut), &block));
            EXPECT_EQ(log_count_containing(msg_error, ""), 1);
        }
    }
}

struct damage_case_t {
    const char* name;
    const char* file;
    std::function<void(std::string*)> damage;
    const char* message;   // the start of the one error expected
};

TEST_F(map_folder_t, damaged_fields_are_refused_with_their_message)
{
    const damage_case_t cases[] = {
        {"wrong_magic", "mesh0000.gdt", [](std::string* s) { (*s)[7] = '8'; }, "[mesh0000.gdt] wrong map version !"},
        {"index_past_the_vertices", "mesh0000.gdt",
         [](std::string* s) { put_u16(s, s->size() - 2, 33 * 33); },
         "[gdt_chunk] mesh0000.gdt: mesh 1 index"},
        {"material_past_the_list", "mesh0000.gdt", [](std::string* s) { put_u32(s, 16, 2); },
         "[gdt_chunk] mesh0000.gdt: mesh 0 names material 2 of 2"},
        {"index_count_not_whole_triangles", "mesh0000.gdt", [](std::string* s) { put_u32(s, 32, 6143); },
         "[gdt_chunk] mesh0000.gdt: mesh 0 has a bad count (1089 vertices, 6143 indices)"},
        {"nan_position", "mesh0000.gdt", [](std::string* s) { put_u32(s, 12 + 40, 0x7FC00000u); },
         "[gdt_chunk] mesh0000.gdt: the streams of mesh 0"},
        // Mesh 0 (the tile) has 1089 vertices of 60 bytes (3 + 3 floats, 4 colour bytes, 2 + 2
        // floats of coordinates, 4 floats), its positions first: the last one ends at byte
        // 52 + 12 x 1089, its indices start at 52 + 60 x 1089.
        {"infinite_last_position", "mesh0000.gdt", [](std::string* s) { put_u32(s, 52 + 12 * 1089 - 4, 0xFF800000u); },
         "[gdt_chunk] mesh0000.gdt: the streams of mesh 0"},
        {"sixth_index_past_the_vertices", "mesh0000.gdt", [](std::string* s) { put_u16(s, 52 + 60 * 1089 + 10, 2000); },
         "[gdt_chunk] mesh0000.gdt: mesh 0 index 5 is 2000 of 1089 vertices"},
        {"mesh_reference_past_the_chunks", "mesh.dat", [](std::string* s) { put_u16(s, 8, 4); },
         "[map_index_t] mesh.dat: mesh reference 0 names chunk 4 of 4"},
        {"name_without_terminator", "textures", [](std::string* s) { s->replace(4 + 68, 64, 64, 'a'); },
         "[material_list] textures: entry 1 has no terminator"},
        {"light_map_for_an_unknown_mesh", "lmap0000", [](std::string* s) { put_u16(s, 0, 6); },
         "[lmap_block] lmap0000: group 0 names mesh reference 6 of 6"},
        {"zero_cell_size", "aabb.dat", [](std::string* s) { put_u32(s, 36, 0); },
         "[aabb_index_t] aabb.dat has a bad grid (cell size 0)"},
        {"area_past_the_areas", "vtree.bsp", [](std::string* s) { put_u16(s, s->size() - 2, 4); },
         "[vtree] vtree.bsp: the location tree is damaged"},
        // Bytes past the end of what the counts promise: the file is not what it says.
        {"bytes_after_the_mesh_references", "mesh.dat", [](std::string* s) { s->append("\1\2\3", 3); },
         "[map_index_t] mesh.dat: 3 bytes after the 6 mesh references"},
        {"bytes_after_the_sectors", "aabb.dat", [](std::string* s) { s->append(6, '\0'); },
         "[aabb_index_t] aabb.dat: 6 bytes after the"},
        {"bytes_after_the_location_tree", "vtree.bsp", [](std::string* s) { s->append(1, '\0'); },
         "[vtree] vtree.bsp: 1 bytes after the location tree"},
        // A flipped byte in a sector key moves it out of the map's cells.
        {"sector_outside_the_box", "aabb.dat", [](std::string* s) { (*s)[44 + 1] ^= 0x40; },
         "[aabb_index_t] aabb.dat: sector 0 (cell"},
    };
    for (const damage_case_t& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = file_of(files, c.file);
        c.damage(&bytes);
        host_messages_reset();
        map_block_t block;
        EXPECT_FALSE(read_any(c.file, bytes, &block));
        ASSERT_EQ(log_count_containing(msg_error, ""), 1);
        EXPECT_EQ(log_lines().back().text.rfind(c.message, 0), 0u) << log_lines().back().text;
    }
}

// Trees nested deeper than the walks' stacks allow are refused, however short the file.
TEST_F(map_folder_t, trees_deeper_than_the_limit_are_refused)
{
    std::string btr(100, '\1');   // 100 inner nodes in a row
    map_block_t block;
    EXPECT_FALSE(read_any("aabb0000000000000000.btr", btr, &block));
    std::string vtree = std::string("\0\0\0\0", 4) + std::string(100, '\1');
    EXPECT_FALSE(read_any("vtree.bsp", vtree, &block));
    EXPECT_EQ(log_count_containing(msg_error, "too deep"), 2);
}

TEST_F(map_folder_t, light_controller_is_reported_and_loading_goes_on)
{
    std::string bytes = file_of(files, "lmap0000");
    put_u32(&bytes, 12, 17);
    u64 size = 0;
    ASSERT_TRUE(lmap_measure(bytes.data(), bytes.size(), "lmap0000", 6, &size));
    map_block_t block;
    lmap_lay_out(block.data(size), bytes.data(), bytes.size());
    EXPECT_EQ(log_count(msg_error, "can't map light controller 17"), 1);
}

// The visibility tree: centres and plane normals come back with z negated; the location leaf
// is found by the plane x = 32 the builder splits at.
TEST_F(map_folder_t, visibility_tree_mirrors_z_and_locates_the_camera)
{
    const std::string& bytes = file_of(files, "vtree.bsp");
    u64 size = 0;
    ASSERT_TRUE(vtree_measure(bytes.data(), bytes.size(), "vtree.bsp", 6, &size));
    map_block_t block;
    int pool = 0;
    const vtree_t* tree = vtree_lay_out(block.data(size), bytes.data(), bytes.size(), &pool);
    ASSERT_EQ(tree->count, 4u);
    EXPECT_EQ(tree->areas[0]->pool, &pool);
    // Chunk 0 spans z 0..32 in the engine frame: its sphere's centre lies at positive z.
    EXPECT_GT(tree->areas[0]->root->v[2], 0.0f);
    EXPECT_LT(tree->areas[0]->root->v[2], 32.0f);
    const vtree_node_t* west = vtree_locate(tree, vec3(10, 0, 10));
    const vtree_node_t* east = vtree_locate(tree, vec3(50, 0, 10));
    EXPECT_NE(west, east);
    EXPECT_EQ(west, tree->location->first);
    ASSERT_EQ(east->count, 4u);
    EXPECT_EQ(east->values[3], 3u);
}

struct resource_name_case_t { const char* listed; const char* resource; };

TEST(material_list, resource_names_follow_the_listed_names)
{
    const resource_name_case_t cases[] = {
        {"shaders/grass.tga", "/materials/grass.mat"},
        {"shaders\\rock.dds", "/materials/rock.mat"},
        {"bark.png", "bark.mat"},
        {"plain", "plain"},
        {"shaders/dir.v2/a.tga", "/materials/dir.mat"},
    };
    for (const resource_name_case_t& c : cases) {
        SCOPED_TRACE(c.listed);
        char out[128];
        ASSERT_TRUE(material_resource_name(c.listed, out, sizeof(out)));
        EXPECT_STREQ(out, c.resource);
    }
    char tiny[8];
    EXPECT_FALSE(material_resource_name("shaders/grass.tga", tiny, sizeof(tiny)));
}

// Movers: each block copied to a second place holds only pointers into the new place, and the
// data read through them is what it was.
TEST_F(map_folder_t, movers_shift_every_pointer_into_the_new_block)
{
    auto inside = [](const void* p, const void* base, u64 size) {
        return p >= base && static_cast<const u8*>(p) < static_cast<const u8*>(base) + size;
    };
    {
        const std::string& bytes = file_of(files, "mesh0000.gdt");
        u64 size = 0;
        ASSERT_TRUE(gdt_chunk_measure(bytes.data(), bytes.size(), "gdt", 2, &size));
        map_block_t a, b;
        gdt_chunk_t* chunk = gdt_chunk_lay_out(a.data(size), bytes.data(), bytes.size());
        const vec3 before = chunk->meshes[1]->positions[5];
        void* to = b.data(size);
        gdt_chunk_move(chunk, to, size);
        auto* moved = static_cast<gdt_chunk_t*>(to);
        std::memset(a.words.data(), 0xEE, a.words.size() * 8);   // the old place is gone
        for (u32 m = 0; m < moved->count; ++m) {
            const gdt_mesh_t* mesh = moved->meshes[m];
            EXPECT_TRUE(inside(mesh, to, size));
            for (const void* p : {static_cast<const void*>(mesh->positions), static_cast<const void*>(mesh->normals),
                                  static_cast<const void*>(mesh->colours), static_cast<const void*>(mesh->uv0),
                                  static_cast<const void*>(mesh->attr), static_cast<const void*>(mesh->indices)})
                EXPECT_TRUE(inside(p, to, size));
            if (mesh->uv1) { EXPECT_TRUE(inside(mesh->uv1, to, size)); }
        }
        EXPECT_EQ(moved->meshes[1]->positions[5].x, before.x);
    }
    {
        const std::string& bytes = file_of(files, "vtree.bsp");
        u64 size = 0;
        ASSERT_TRUE(vtree_measure(bytes.data(), bytes.size(), "vtree.bsp", 6, &size));
        map_block_t a, b;
        vtree_t* tree = vtree_lay_out(a.data(size), bytes.data(), bytes.size(), nullptr);
        void* to = b.data(size);
        vtree_move(tree, to, size);
        std::memset(a.words.data(), 0xEE, a.words.size() * 8);
        auto* moved = static_cast<vtree_t*>(to);
        const vtree_node_t* pending[64];
        int top = 0;
        pending[top++] = moved->location;
        for (u32 i = 0; i < moved->count; ++i) pending[top++] = moved->areas[i]->root;
        while (top > 0) {
            const vtree_node_t* n = pending[--top];
            ASSERT_TRUE(inside(n, to, size));
            if (!n->is_leaf()) {
                pending[top++] = n->first;
                pending[top++] = n->second;
            }
        }
        EXPECT_EQ(vtree_locate(moved, vec3(50, 0, 0))->values[0], 0u);
    }
    {
        const std::string& bytes = file_of(files, "lmap0000");
        u64 size = 0;
        ASSERT_TRUE(lmap_measure(bytes.data(), bytes.size(), "lmap0000", 6, &size));
        map_block_t a, b;
        lmap_lay_out(a.data(size), bytes.data(), bytes.size());
        void* to = b.data(size);
        lmap_move(a.words.data(), to, size);
        std::memset(a.words.data(), 0xEE, a.words.size() * 8);
        const auto* rec = static_cast<const lmap_rec_t*>(to);
        EXPECT_TRUE(inside(rec->texels, to, size));
        EXPECT_EQ(rec->texels[3], 0xFF);
    }
    for (const map_file_t& f : files) {
        if (f.name.find(".btr") == std::string::npos) continue;
        u64 size = 0;
        ASSERT_TRUE(btr_measure(f.bytes.data(), f.bytes.size(), f.name.c_str(), &size));
        map_block_t a, b;
        cd_bvnode_t* root = btr_lay_out(a.data(size), f.bytes.data(), f.bytes.size());
        const cd_bvnode_t before = *root;
        void* to = b.data(size);
        btr_move(root, to, size);
        std::memset(a.words.data(), 0xEE, a.words.size() * 8);
        const auto* moved = static_cast<const cd_bvnode_t*>(to);
        ASSERT_FALSE(moved->is_leaf());
        EXPECT_TRUE(inside(moved->left, to, size));
        EXPECT_TRUE(inside(moved->right, to, size));
        EXPECT_EQ(moved->min[0], before.min[0]);
        cd_bvnode_t joined;
        joined.set_empty();
        joined.extend(*moved->left);
        joined.extend(*moved->right);
        for (int k = 0; k < 5; ++k) EXPECT_EQ(joined.max[k], moved->max[k]);
        break;
    }
}

}  // namespace

namespace {

// A group with no light maps adds no record; the next group's record is the block's first.
TEST_F(map_folder_t, empty_light_map_group_adds_no_record)
{
    std::string bytes("\x02\x00\x00\x00", 4);   // mesh reference 2, no light maps
    bytes += file_of(files, "lmap0000");
    u64 size = 0;
    ASSERT_TRUE(lmap_measure(bytes.data(), bytes.size(), "lmap", 6, &size));
    map_block_t block;
    void* data = block.data(size);
    lmap_lay_out(data, bytes.data(), bytes.size());
    const auto* rec = static_cast<const lmap_rec_t*>(data);
    EXPECT_EQ(rec->mesh_ref, 0u);
    EXPECT_EQ(rec->group_count, 1u);
    EXPECT_EQ(lmap_next_record(data, size, rec), nullptr);
}

// Shading: off, every colour is opaque white; on, the colours darken evenly (the builder writes
// white) and stay opaque.
TEST_F(map_folder_t, shading_darkens_colours_and_keeps_them_opaque)
{
    const std::string& bytes = file_of(files, "mesh0000.gdt");
    u64 size = 0;
    ASSERT_TRUE(gdt_chunk_measure(bytes.data(), bytes.size(), "gdt", 2, &size));
    map_block_t block;
    gdt_chunk_t* chunk = gdt_chunk_lay_out(block.data(size), bytes.data(), bytes.size());
    auto* shade = static_cast<map_shade_t*>(map_alloc(sizeof(map_shade_t)));
    ASSERT_NE(shade, nullptr);
    new (shade) map_shade_t();
    shade->fill();
    shade->enabled = false;
    shade->shade(chunk);
    const gdt_mesh_t* tile = chunk->meshes[0];
    for (u32 v = 0; v < tile->vertex_count; ++v)
        for (u32 k = 0; k < 4; ++k) ASSERT_EQ(tile->colours[4 * v + k], 0xFF);
    shade->enabled = true;
    shade->shade(chunk);
    int darker = 0;
    for (u32 v = 0; v < tile->vertex_count; ++v) {
        const u8* c = tile->colours + 4 * v;
        ASSERT_EQ(c[3], 0xFF);
        ASSERT_EQ(c[0], c[1]);
        ASSERT_EQ(c[1], c[2]);
        // (255 b) >> 8 with b = 255 s, s within 1 +- the strength times the noise's range.
        ASSERT_LT(c[0], 0xFF);
        darker += c[0] < 0xF0;
    }
    EXPECT_GT(darker, 0);
    map_free(shade);
}

}  // namespace
