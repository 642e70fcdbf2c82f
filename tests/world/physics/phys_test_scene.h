// A small physics world for the tests of the processor, the mover and the bodies: a processor
// on a clean host, boxes and spheres placed by their centre, and a filter that answers by the
// name a geom was given ("touch", "skip", anything else solid).
#pragma once

#include <cstring>
#include <vector>

#include "module/base/host_table.h"
#include "testkit/testkit.h"
#include "tests/support/module_host.h"
#include "world/collision/cd_geo_box.h"
#include "world/collision/cd_geo_mesh.h"
#include "world/collision/cd_geo_sphere.h"
#include "world/physics/phys_body.h"
#include "world/physics/physproc.h"

inline u32 filter_by_name(uintptr_t, const cd_geo_t*, const cd_geo_t* candidate)
{
    if (std::strcmp(candidate->type_name, "touch") == 0) return cd_touch;
    if (std::strcmp(candidate->type_name, "skip") == 0) return cd_skip;
    return cd_solid;
}
inline const cd_filter_t name_filter = {&filter_by_name, 0};

// A cache item standing for an owner entity: resident, held, its data the owner.
struct owner_item_t {
    c_item_t item{};
    explicit owner_item_t(void* data)
    {
        item.flags = ci_resident | ci_held;
        item.data = data;
        item.owner = 1;
        item.refs = 1;
    }
};

class phys_scene_t : public host_fixture_t {
protected:
    void SetUp() override
    {
        host_fixture_t::SetUp();
        module_bind_host_for_tests();
        proc = new physproc();
        ASSERT_TRUE(list_nodes.set_pars(vptrlist_t::node_size, 16));
    }
    void TearDown() override
    {
        for (cd_geo_t* g : geoms) {
            if (g->body) g->body->detach_geom();
            g->release(1);
        }
        geoms.clear();
        delete proc;
        proc = nullptr;
        host_fixture_t::TearDown();
    }
    // A box of full size around centre, not yet inserted.
    cd_geo_box_t* make_box(const vec3& centre, const vec3& size, const char* name = "solid")
    {
        cd_geo_box_t* b = cd_geo_box_t::build(&size, nullptr, -1, -1);
        EXPECT_NE(b, nullptr);
        b->set_name(name);
        b->set_position(&centre);
        geoms.push_back(b);
        return b;
    }
    cd_geo_box_t* add_box(const vec3& centre, const vec3& size, const char* name = "solid")
    {
        cd_geo_box_t* b = make_box(centre, size, name);
        EXPECT_TRUE(proc->insert_geom(b));
        return b;
    }
    cd_geo_sphere_t* add_sphere(const vec3& centre, float radius, const char* name = "solid")
    {
        cd_geo_sphere_t* s = new cd_geo_sphere_t(radius, nullptr, -1, -1);
        s->set_name(name);
        s->set_position(&centre);
        geoms.push_back(s);
        EXPECT_TRUE(proc->insert_geom(s));
        return s;
    }
    // Removes a geom from the processor and the scene and releases it.
    void drop(cd_geo_t* g)
    {
        (void)proc->remove_geom(g);
        for (size_t i = 0; i < geoms.size(); ++i)
            if (geoms[i] == g) geoms.erase(geoms.begin() + static_cast<long>(i));
        if (g->body) g->body->detach_geom();
        g->release(1);
    }

    static vec3 unit2_size() { return vec3(2.0f, 2.0f, 2.0f); }

    physproc* proc = nullptr;
    std::vector<cd_geo_t*> geoms;   // released at TearDown
    bmem_manager_t list_nodes;      // nodes of the tests' own geom lists
};

// The hits of phys_hit_list() as (geom name, key) pairs, nearest first.
struct hit_view_t {
    const char* name;
    float key;
};
inline std::vector<hit_view_t> hit_views()
{
    std::vector<hit_view_t> out;
    for (const cd_hit_node_t* n = phys_hit_list()->first(); n; n = n->next)
        out.push_back({n->hit.geom->type_name, n->hit.key});
    return out;
}
