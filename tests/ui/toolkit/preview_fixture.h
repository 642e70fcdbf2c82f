// The smallest data the hunter and weapon previews show, in a window of the testkit's fixture:
// a hunter of five parts (body, three hats, a gun strap) with a "hand" bone 50 up, a rifle, a
// weapon whose showroom file opens and closes with a "scope" bone 5 up, a scope whose "scope"
// bone lies 1 below its origin, and the definitions that name them.
#pragma once

#include <string>
#include <vector>

#include "module/base/host_table.h"
#include "module/render_queues.h"
#include "platform/host/gfx_devices.h"
#include "testkit/ui_fixture.h"
#include "render/render_internal.h"
#include "tests/support/counting_shader.h"
#include "tests/support/gcc_bounds_warnings.h"
#include "tests/support/psm_host.h"
#include "tolv/def_pool.h"
#include "tolv/entity_item.h"
#include "tolv/entity_reg.h"
#include "tolv/gfx_view.h"
#include "tolv/render_queue.h"
#include "tools/psx_builder.h"
#include "ui/toolkit/toolkit.h"

// A box of 2 x 2 x 2 units on a bone; hats are hidden until a hat is chosen.
inline void preview_box(psx_builder_t* b, const char* name, int material, int bone)
{
    std::vector<psx::vertex_t> v;
    for (int i = 0; i < 8; ++i) v.push_back(psx_vertex(i & 1 ? 1.0f : -1.0f, i & 2 ? 1.0f : -1.0f, i & 4 ? 1.0f : -1.0f, bone));
    const std::vector<uint16_t> idx = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                       2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    const bool hat = std::string(name).rfind("hat", 0) == 0;
    b->add_part(name, hat ? 0u : psx::part_visible, material, 0, bone, v, idx);
}

// A model of a root bone, one named bone at (0, y, 0) and the named parts on the root.
inline std::string preview_model(const char* bone, float y, const std::vector<const char*>& parts)
{
    psx_builder_t b;
    const float zero[3] = {0, 0, 0}, at[3] = {0, y, 0}, none[4] = {0, 0, 0, 1};
    const int root = b.add_bone("root", -1, zero, none);
    (void)b.add_bone(bone, root, at, none);
    const int cloth = b.add_material("/materials/cloth", 1);
    for (const char* p : parts) preview_box(&b, p, cloth, root);
    b.add_variant("default", 0, static_cast<uint32_t>(parts.size()));
    const std::vector<uint8_t> bytes = b.bytes();
    return std::string(bytes.begin(), bytes.end());
}

inline std::string preview_still_anim()
{
    psa_builder_t a;
    a.tracks = {"root"};
    for (int f = 0; f <= 30; ++f) {
        psx::key_t k{};
        k.rotation[3] = 1.0f;
        a.keys.push_back(k);
    }
    const std::vector<uint8_t> bytes = a.bytes();
    return std::string(bytes.begin(), bytes.end());
}

inline std::string preview_pba(const char* model, const std::vector<const char*>& behaviours)
{
    std::string text = std::string("\"m\" : \"") + model + "\" {\nfeatures { \"posture\" { \"any\" } }\n"
                       "animations { \"still\" : \"/models/still.psa\" }\nbehaviors {\n";
    for (const char* b : behaviours) text += std::string("  \"") + b + "\" { channels { \"c\" { 0 anim { anim : \"still\" } } } }\n";
    return text + "}\n}\n";
}

// Model 0 has three hats and turns to "0 0 0"; model 1 has no "hat_parts"; model 2's behaviour
// file is missing. Two camouflages.
inline const char* const preview_player_def =
    "hunters {\n"
    "  models {\n"
    "    model00 { model = \"/models/hunter.pba\" view_dist = \"0 -50 200\" scale = \"1 1 1\" view_rot = \"0 0 0\"\n"
    "              frms_parts = \"4\" hat_parts = \"1,2,3\" }\n"
    "    model01 { model = \"/models/hunter.pba\" view_dist = \"0 -50 200\" scale = \"2 2 2\" view_rot = \"0 45 0\"\n"
    "              frms_parts = \"4\" }\n"
    "    model02 { model = \"/models/none.pba\" }\n"
    "  }\n"
    "  camo_types { camo00 { look = 0 } camo01 { look = 0 } }\n"
    "}\n";

const entity_reg_t preview_regs[] = {
    tk_entity_reg<ui_handler_t>("ui.handler.preview"),
    tk_entity_reg<ui_hunter_t>("ui.comp.hunter"),
    tk_entity_reg<ui_weapon_t>("ui.comp.weapon"),
};

class preview_fixture_t : public ui_fixture_t {
protected:
    i32 loader = 0;
    c_item_t* equipment_item = nullptr;   // one reference while a test reads the definitions

    void SetUp() override
    {
        ui_fixture_t::SetUp();
        psm_bind_host_for_tests();
        loader = pba_register_loader();
        ASSERT_TRUE(render_queues_init());
        ASSERT_EQ(shader_instances_init(), 33);
        ASSERT_TRUE(counting_shader_setup("lit", fb()));   // the "model" parts' shader
        // The models' own material paths name no materials: their parts draw with the fallback.
        write_file("/materials/builtin/notfound.mat", "material { shader = \"model\" }");
        write_file("/models/still.psa", preview_still_anim());
        write_file("/models/hunter.psx", preview_model("hand", 50.0f, {"body", "hat_a", "hat_b", "hat_c", "strap"}));
        write_file("/models/hunter.pba", preview_pba("hunter.psx", {"stand", "wave"}));
        write_file("/models/rifle.psx", preview_model("grip", 1.0f, {"stock", "barrel"}));
        write_file("/weapons/w/showroom/weapon.psx", preview_model("scope", 5.0f, {"frame"}));
        write_file("/weapons/w/showroom/_weapon.pba", preview_pba("weapon.psx", {"close", "open", "idle"}));
        write_file("/models/scope.psx", preview_model("scope", -1.0f, {"tube"}));
        write_file("/defs/player.def", preview_player_def);
        for (const entity_reg_t& r : preview_regs) ASSERT_TRUE(entity_register(&r));
        write_file("/defs/equipment.def", "30-06_bolt { attach_model = \"/models/rifle.psx\" attach_look = 0 "
                                          "attach_bone = \"hand\" }\n"
                                          "w { pba_main = \"/weapons/w\" look = 0 view_dist = \"0 0 100\" "
                                          "view_rot = \"0 0 0\" }\n"
                                          "none { pba_main = \"/weapons/none\" }\n"
                                          "scope4x { psx = \"/models/scope.psx\" look = 0 long = \"Scope 4x\" }\n"
                                          "broken_scope { psx = \"/models/none.psx\" long = \"Broken Scope\" }\n");
    }
    void TearDown() override
    {
        ui_wremove_all();
        EXPECT_EQ(entity_live_count(), 0);
        if (equipment_item) host->ci_dec_refs(equipment_item);
        for (const entity_reg_t& r : preview_regs) entity_unregister(&r);
        render_queues_free();
        (void)gfx_shutdown_shaders(3, fb());
        gfx_shader_clear();
        gfx_shader_inst_clear();
        gfx_camera_reset();
        pba_unregister_loader(loader);
        ui_fixture_t::TearDown();
    }
    gfx_fbuffer_t* fb() { return reinterpret_cast<gfx_fbuffer_t*>(this); }   // any frame buffer handle
    // Opens a window of a plain handler and one view of the class over (100, 100)-(400, 400).
    template <class T> T* open_view(const char* class_name, const char* second_class = nullptr)
    {
        TW_GCC_BOUNDS_WARNINGS_OFF   // GCC 12 warns wrongly in the library's inlined copies here
        std::string layout = std::string("entity \"ui.handler.preview\" { }\n") + "entity \"" + class_name +
                             "\" { evalues { \"id\" : \"1\" \"area\" : \"100 400 400 100\" } }\n";
        TW_GCC_BOUNDS_WARNINGS_ON
        if (second_class)
            layout += std::string("entity \"") + second_class + "\" { evalues { \"id\" : \"2\" \"area\" : \"500 700 400 100\" } }\n";
        ui_window_t* w = open_window(layout);
        return w ? static_cast<T*>(w->find_view(1)) : nullptr;
    }
    // Draws the windows into the fixture's list and hands it to the recording back end, as the
    // UI's frame does, with a clean call log.
    void render_frame()
    {
        host_gfx_clear_calls();
        draws.clear();
        ui_windows_draw(&draws);
        host_gfx_draw_ui(nullptr, &draws);
    }
    // The lines of the call log, in order.
    static std::vector<std::string> calls()
    {
        std::vector<std::string> out;
        for (i32 i = 0; i < host_gfx_call_count(); ++i) out.emplace_back(host_gfx_call(i));
        return out;
    }
    const def_obj_t* equipment(const char* name)
    {
        if (!equipment_item) equipment_item = host->mm_map("/defs/equipment.def", 0xa00);
        const auto* pool = equipment_item ? static_cast<const def_pool_t*>(equipment_item->data) : nullptr;
        return pool ? pool->find(name) : nullptr;
    }
};
