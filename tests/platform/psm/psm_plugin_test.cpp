#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/host/gfx_devices.h"
#include "testkit/testkit.h"
#include "tests/support/counting_shader.h"
#include "tests/support/psm_host.h"
#include "tolv/render_queue.h"
#include "tools/psx_builder.h"

namespace {

// The bytes of a model whose parts are unit boxes, each with its name and material path (null:
// none), all in one variant "default".
std::string box_parts_model(const std::vector<std::pair<const char*, const char*>>& parts)
{
    psx_builder_t b;
    for (const auto& [name, material] : parts) {
        std::vector<psx::vertex_t> v;
        std::vector<uint16_t> idx;
        const float lo[3] = {0, 0, 0}, hi[3] = {1, 1, 1};
        psx_box_vertices(lo, hi, -1, &v, &idx);
        b.add_part(name, psx::part_visible, material ? b.add_material(material, 1) : -1, 0, -1, v, idx);
    }
    b.add_variant("default", 0, static_cast<uint32_t>(parts.size()));
    return psm_bytes(b.bytes());
}

class psm_plugin_t : public host_fixture_t {
protected:
    const host_api_t* h = nullptr;
    c_item_t* inst = nullptr;
    psm_t* psm = nullptr;

    void SetUp() override
    {
        host_fixture_t::SetUp();
        h = psm_bind_host_for_tests();
        write_file("/models/demo.psx", psm_bytes(psx_demo_model()));
        write_file("/models/wave.psa", psm_bytes(psx_demo_wave()));
        write_file("/models/walk.psa", psm_bytes(psx_demo_walk()));
        write_file("/materials/fur", "fur");   // the demo model's materials: files, but no materials
        write_file("/materials/antler", "antler");
        write_file("/materials/builtin/notfound.mat", "material { shader = \"model\" }");
        write_file("/materials/brass.mat", "material { shader = \"model\" }");
    }
    void TearDown() override
    {
        if (inst) h->psm_free(inst);
        (void)gfx_shutdown_shaders(3, fb());
        gfx_shader_clear();
        gfx_shader_inst_clear();
        host_fixture_t::TearDown();
    }
    gfx_fbuffer_t* fb() { return reinterpret_cast<gfx_fbuffer_t*>(this); }   // any frame buffer handle
    void make(i32 variant = 0)
    {
        inst = h->_psx_alloc("/models/demo.psx", variant, 16);
        ASSERT_NE(inst, nullptr);
        psm = h->psm_get_info(inst);
        ASSERT_NE(psm, nullptr);
    }
};

TEST_F(psm_plugin_t, instance_shows_the_variant_parts_and_bones)
{
    make();
    EXPECT_EQ(psm->part_count, 2u);
    EXPECT_EQ(h->psm_part_find(psm, "arm"), 1);
    EXPECT_EQ(h->psm_bone_find(psm, "arm"), 1);
    EXPECT_EQ(psm->parts[0].matter, 3u);
    EXPECT_EQ(psm->parts[1].matter, 5u);
    EXPECT_EQ(h->psm_part_get_visible(psm, 1), 1);
    c_item_t* body_only = h->_psx_alloc("/models/demo.psx", 1, 16);
    ASSERT_NE(body_only, nullptr);
    EXPECT_EQ(h->psm_get_num_parts_item(body_only), 1);
    h->psm_free(body_only);
    EXPECT_EQ(h->_psx_alloc("/models/demo.psx", 2, 16), nullptr);
    EXPECT_EQ(log_count(msg_error, "[psm] /models/demo.psx has no variant 2"), 1);
}

// A part's prototype carries the part's counts (each demo part is a box: 8 corners, 12
// triangles), its material and the "model" shader instance (the demo's materials name none),
// whose queue draws it; hidden parts and bad indices give none.
TEST_F(psm_plugin_t, a_visible_part_becomes_a_prototype_its_queue_draws)
{
    make();
    r_proto_t* orphan = h->_psm_draw_part(inst, 0, 0, 0, -1);
    ASSERT_NE(orphan, nullptr);
    EXPECT_EQ(orphan->inst, nullptr);   // no "model" instance yet: no queue would take it
    EXPECT_EQ(gfx_proto_release(orphan), 0);

    ASSERT_TRUE(gfx_shader_inst_register("model", "lit", "solid", nullptr, nullptr));
    ASSERT_TRUE(counting_shader_setup("lit", fb()));
    queue_table_t* table = gfx_table_alloc("psm");
    r_queue_t* solid = gfx_queue_alloc();
    ASSERT_TRUE(gfx_queue_register(table, solid, "solid", 0));
    h->psm_part_set_visible(psm, 1, 0);
    struct row_t { const char* name; i32 part; bool made; const char* message; };
    const row_t rows[] = {
        {"visible", 0, true, nullptr},
        {"hidden", 1, false, nullptr},
        {"past_the_last", 2, false, "[psm] /models/demo.psx: no part 2 (2 parts)"},
        {"negative", -1, false, "[psm] /models/demo.psx: no part -1 (2 parts)"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        r_proto_t* proto = h->_psm_draw_part(inst, r.part, 0, 0, -1);
        EXPECT_EQ(proto != nullptr, r.made);
        if (r.message) {
            EXPECT_EQ(log_count(msg_error, r.message), 1);
        }
        if (!proto) continue;
        EXPECT_EQ(proto->vertices, 8);
        EXPECT_EQ(proto->indices, 36);
        ASSERT_EQ(gfx_queue_peek(table, proto), solid);
        ASSERT_TRUE(gfx_queue_insert(solid, proto));
        EXPECT_EQ(gfx_proto_release(proto), 1);   // the queue's reference is left
    }
    host_gfx_clear_calls();
    EXPECT_EQ(gfx_queue_render(nullptr, solid, 0), 1);
    ASSERT_EQ(host_gfx_call_count(), 1);
    EXPECT_STREQ(host_gfx_call(0), "gfx_draw(0, 8, 36)");
    gfx_queue_flush(solid);
    EXPECT_EQ(gfx_live_protos(), 0);
    EXPECT_TRUE(gfx_queue_unregister(table, solid));
    EXPECT_TRUE(gfx_queue_free(solid));
    gfx_table_free(table);
}

// A part given its own material is drawn with it, another part with what the model's table
// gives it (the demo's paths are files but no materials: the fallback, reported once); a null or
// empty path takes it away again, a bad part is refused, and the instance drops the materials
// with itself.
TEST_F(psm_plugin_t, a_part_given_a_material_draws_with_it_until_it_is_taken_away)
{
    make();
    EXPECT_EQ(h->psm_set_material(psm, 1, "/materials/brass.mat"), 1);
    EXPECT_EQ(h->psm_set_material(psm, 2, "/materials/brass.mat"), 0);
    EXPECT_EQ(h->psm_set_material(nullptr, 0, "/materials/brass.mat"), 0);
    struct row_t { const char* name; u32 part; const char* material; };
    const row_t rows[] = {{"own_material", 1, "/materials/brass.mat"},
                          {"none_given", 0, "/materials/builtin/notfound.mat"}};
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        r_proto_t* proto = h->_psm_draw_part(inst, static_cast<i32>(r.part), 0, 0, -1);
        ASSERT_NE(proto, nullptr);
        ASSERT_NE(proto->material, nullptr);
        EXPECT_STREQ(h->ci_get_name(proto->material), r.material);
        EXPECT_EQ(gfx_proto_release(proto), 0);
    }
    for (const char* cleared : {static_cast<const char*>(nullptr), ""}) {
        EXPECT_EQ(h->psm_set_material(psm, 1, "/materials/brass.mat"), 1);
        EXPECT_EQ(h->psm_set_material(psm, 1, cleared), 1);
        r_proto_t* proto = h->_psm_draw_part(inst, 1, 0, 0, -1);
        ASSERT_NE(proto, nullptr);
        ASSERT_NE(proto->material, nullptr);
        EXPECT_STREQ(h->ci_get_name(proto->material), "/materials/builtin/notfound.mat");
        EXPECT_EQ(gfx_proto_release(proto), 0);
    }
    EXPECT_EQ(log_count(msg_warning, "[psm] /models/demo.psx: cannot load material /materials/fur; its parts draw "
                                     "with /materials/builtin/notfound.mat"),
              1);
    EXPECT_EQ(h->psm_set_material(psm, 0, "/materials/fur2.mat"), 1);
    h->psm_free(inst);
    inst = nullptr;
    EXPECT_EQ(host_cache_items(nullptr, 0), 0);   // the material went with the instance
}

// Each part draws with its own material from the model's table and through the shader instance
// that material names ("model" when it names none registered); a part naming no material, or one
// whose material cannot be loaded, draws with the fallback; an override takes precedence, its
// instance with it. The table is looked up once per instance.
TEST_F(psm_plugin_t, a_part_draws_with_its_own_material_through_the_instance_it_names)
{
    ASSERT_TRUE(gfx_shader_inst_register("model", "lit", "solid", nullptr, nullptr));
    ASSERT_TRUE(gfx_shader_inst_register("weapon", "lit_shiny_gloss_alpha", "1st_person", nullptr, nullptr));
    write_file("/materials/steel.mat", "material { shader = \"weapon\" }");
    write_file("/materials/odd.mat", "material { shader = \"no_such_instance\" }");
    write_file("/models/rifle.psx", box_parts_model({{"barrel", "/materials/steel.mat"},
                                                     {"odd", "/materials/odd.mat"},
                                                     {"lost", "/materials/gone.mat"},
                                                     {"bare", nullptr}}));
    inst = h->_psx_alloc("/models/rifle.psx", 0, 16);
    ASSERT_NE(inst, nullptr);
    psm = h->psm_get_info(inst);
    struct row_t { const char* name; i32 part; const char* material; const char* instance; };
    const row_t rows[] = {
        {"own_material_and_instance", 0, "/materials/steel.mat", "weapon"},
        {"instance_not_registered", 1, "/materials/odd.mat", "model"},
        {"material_not_loaded", 2, "/materials/builtin/notfound.mat", "model"},
        {"no_material_named", 3, "/materials/builtin/notfound.mat", "model"},
    };
    for (i32 draw = 0; draw < 2; ++draw) {
        for (const row_t& r : rows) {
            SCOPED_TRACE(r.name);
            r_proto_t* proto = h->_psm_draw_part(inst, r.part, 0, 0, -1);
            ASSERT_NE(proto, nullptr);
            ASSERT_NE(proto->material, nullptr);
            EXPECT_STREQ(h->ci_get_name(proto->material), r.material);
            ASSERT_NE(proto->inst, nullptr);
            EXPECT_STREQ(proto->inst->name, r.instance);
            EXPECT_EQ(gfx_proto_release(proto), 0);
        }
    }
    EXPECT_EQ(log_count(msg_warning, "[psm] /models/rifle.psx: cannot load material /materials/gone.mat; its parts "
                                     "draw with /materials/builtin/notfound.mat"),
              1);
    // An override wins, and brings its own instance.
    EXPECT_EQ(h->psm_set_material(psm, 3, "/materials/steel.mat"), 1);
    r_proto_t* proto = h->_psm_draw_part(inst, 3, 0, 0, -1);
    ASSERT_NE(proto, nullptr);
    EXPECT_STREQ(h->ci_get_name(proto->material), "/materials/steel.mat");
    ASSERT_NE(proto->inst, nullptr);
    EXPECT_STREQ(proto->inst->name, "weapon");
    EXPECT_EQ(gfx_proto_release(proto), 0);
    h->psm_free(inst);
    inst = nullptr;
    EXPECT_EQ(host_cache_items(nullptr, 0), 0);   // the materials went with the instance
}

// A part's material is looked up with its shader instance once and kept with the material's data:
// draw after draw give the same material and instance. The data dropped by the cache (a purge of
// what no one has locked) after its file changed, the next draw loads it again and draws through
// the instance it names now; an instance registered after the first draws is found by the next.
TEST_F(psm_plugin_t, a_material_loaded_again_draws_through_the_instance_it_names_now)
{
    ASSERT_TRUE(gfx_shader_inst_register("model", "lit", "solid", nullptr, nullptr));
    ASSERT_TRUE(gfx_shader_inst_register("weapon", "lit_shiny_gloss_alpha", "1st_person", nullptr, nullptr));
    write_file("/materials/steel.mat", "material { shader = \"weapon\" }");
    write_file("/materials/late.mat", "material { shader = \"late\" }");
    write_file("/models/rifle.psx", box_parts_model({{"barrel", "/materials/steel.mat"}, {"stock", "/materials/late.mat"}}));
    inst = h->_psx_alloc("/models/rifle.psx", 0, 16);
    ASSERT_NE(inst, nullptr);
    // The instance part draws through, and its material's name.
    const auto drawn = [this](i32 part) {
        r_proto_t* proto = h->_psm_draw_part(inst, part, 0, 0, -1);
        std::string out = proto && proto->inst ? proto->inst->name : "(none)";
        out += std::string(" ") + (proto && proto->material ? h->ci_get_name(proto->material) : "(none)");
        (void)gfx_proto_release(proto);
        return out;
    };
    for (int draw = 0; draw < 3; ++draw) {
        EXPECT_EQ(drawn(0), "weapon /materials/steel.mat");
        EXPECT_EQ(drawn(1), "model /materials/late.mat");
    }
    ASSERT_TRUE(gfx_shader_inst_register("late", "lit", "solid", nullptr, nullptr));
    EXPECT_EQ(drawn(1), "late /materials/late.mat");

    write_file("/materials/steel.mat", "material { shader = \"model\" }");
    EXPECT_EQ(drawn(0), "weapon /materials/steel.mat");   // the data in memory is what draws
    r_proto_t* proto = h->_psm_draw_part(inst, 0, 0, 0, -1);
    ASSERT_NE(proto, nullptr);
    c_item_t* steel = proto->material;
    const ci_ops_t* material_ops = steel->ops;
    EXPECT_EQ(gfx_proto_release(proto), 0);
    h->mm_mem_free_unreferenced_ops(material_ops);
    ASSERT_EQ(steel->flags & ci_resident, 0u) << "the material's data was dropped";
    for (int draw = 0; draw < 2; ++draw) EXPECT_EQ(drawn(0), "model /materials/steel.mat");
    EXPECT_NE(steel->flags & ci_resident, 0u);
    h->psm_free(inst);
    inst = nullptr;
    EXPECT_EQ(host_cache_items(nullptr, 0), 0);   // the materials went with the instance
}

// A part's prototype reads the part through its packets: the current positions in stream 0,
// the normals in slot 2, the indices, the bounding sphere; the instance keeps the packets, and the
// prototype parked at its release, for the part's next draw and lets them go with itself.
TEST_F(psm_plugin_t, a_parts_packets_read_the_part_and_stay_with_the_instance_for_the_next_draw)
{
    make();
    // The materials the instance maps at its first draw are held here, so that only the packets
    // count below.
    c_item_t* held[] = {h->mm_map("/materials/fur", 0), h->mm_map("/materials/antler", 0),
                        h->mm_map("/materials/builtin/notfound.mat", 0)};
    const i64 blocks = host_memory_live_blocks();
    r_proto_t* proto = h->_psm_draw_part(inst, 1, 0, 0, -1);
    ASSERT_NE(proto, nullptr);
    const r_packet_t* vp = proto->vpackets[0];
    const r_packet_t* ip = proto->ipacket;
    ASSERT_NE(vp, nullptr);
    ASSERT_NE(ip, nullptr);
    EXPECT_EQ(vp->refs, 2);   // the instance's and the prototype's
    EXPECT_STREQ(vp->desc->name, "psm_vpd_vertex");
    EXPECT_EQ(vp->count(), 8u);
    EXPECT_EQ(ip->count(), 36u);
    EXPECT_EQ(vp->desc->slots[0].data(vp), psm->parts[1].current);
    EXPECT_EQ(vp->desc->slots[2].data(vp), psm->parts[1].current_normals);
    EXPECT_EQ(ip->desc->slots[0].data(ip), psm->parts[1].indices);
    vec3 centre{};
    f32 radius = 0.0f;
    vp->desc->bounds(vp, &centre, &radius);
    EXPECT_EQ(radius, psm->parts[1].bsphere.w);
    EXPECT_EQ(centre.y, psm->parts[1].bsphere.y);
    EXPECT_EQ(gfx_proto_release(proto), 0);
    EXPECT_EQ(gfx_live_protos(), 0);
    // The next draw of the part is handed the same prototype, reading through the same packets;
    // nothing is made.
    const i64 allocations = host_memory_allocations();
    r_proto_t* again = h->_psm_draw_part(inst, 1, 0, 0, -1);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again, proto);
    EXPECT_EQ(again->vpackets[0], vp);
    EXPECT_EQ(again->ipacket, ip);
    EXPECT_EQ(vp->refs, 2);
    EXPECT_EQ(host_memory_allocations() - allocations, 0);
    EXPECT_EQ(gfx_proto_release(again), 0);
    EXPECT_EQ(host_memory_live_blocks(), blocks + 3);
    // They go with the instance: freeing it gives back three blocks more than freeing one never
    // drawn.
    const i64 drawn = host_memory_live_blocks();
    h->psm_free(inst);
    const i64 freed_drawn = drawn - host_memory_live_blocks();
    make();
    const i64 undrawn = host_memory_live_blocks();
    h->psm_free(inst);
    inst = nullptr;
    EXPECT_EQ(freed_drawn, undrawn - host_memory_live_blocks() + 3);
    for (c_item_t* item : held) EXPECT_EQ(h->ci_dec_refs(item), 0);
}

// A part's prototype parked at its last release is handed out again as a new one would be made:
// what the last caller set on it (world matrix, shader instance, owner, order, link) set back,
// with the material the part draws with now. One a queue still holds is not: the draw gets a new
// one, and the old goes at the queue's flush; nor is one a caller bound more to. An instance freed
// while its part is queued leaves the prototype to the queue, which frees it at its flush.
TEST_F(psm_plugin_t, a_parked_prototype_is_handed_out_again_as_a_new_one)
{
    ASSERT_TRUE(gfx_shader_inst_register("model", "lit", "solid", nullptr, nullptr));
    ASSERT_TRUE(gfx_shader_inst_register("weapon", "lit", "solid", nullptr, nullptr));
    queue_table_t* table = gfx_table_alloc("psm");
    r_queue_t* solid = gfx_queue_alloc();
    ASSERT_TRUE(gfx_queue_register(table, solid, "solid", 0));
    make();
    const f32 placed[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1};
    // A caller's marks on a prototype it was handed.
    const auto mark = [&](r_proto_t* p) {
        p->world = placed;
        p->inst = gfx_shader_inst_find("weapon");
        p->owner = this;
        p->sort_key = 7;
    };
    // The prototype as a new one of the part: the demo part is a box (8 corners, 36 indices).
    const auto expect_new = [&](const r_proto_t* p, const char* material) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->refs, 1);
        EXPECT_EQ(p->world, nullptr);
        ASSERT_NE(p->inst, nullptr);
        EXPECT_STREQ(p->inst->name, "model");
        EXPECT_EQ(p->owner, nullptr);
        EXPECT_EQ(p->sort_key, 0u);
        EXPECT_EQ(p->next, nullptr);
        EXPECT_EQ(p->vertices, 8);
        EXPECT_EQ(p->indices, 36);
        ASSERT_NE(p->material, nullptr);
        EXPECT_STREQ(h->ci_get_name(p->material), material);
        EXPECT_NE(p->vpackets[0], nullptr);
        EXPECT_EQ(p->vpackets[1], nullptr);
        EXPECT_NE(p->ipacket, nullptr);
    };
    const char* fallback = "/materials/builtin/notfound.mat";
    r_proto_t* queued = h->_psm_draw_part(inst, 0, 0, 0, -1);
    ASSERT_NO_FATAL_FAILURE(expect_new(queued, fallback));
    mark(queued);
    ASSERT_TRUE(gfx_queue_insert(solid, queued));
    EXPECT_EQ(gfx_proto_release(queued), 1);

    // Drawn again in the same frame: the queued one is not handed out.
    r_proto_t* second = h->_psm_draw_part(inst, 0, 0, 0, -1);
    EXPECT_NE(second, queued);
    ASSERT_NO_FATAL_FAILURE(expect_new(second, fallback));
    mark(second);
    EXPECT_EQ(gfx_proto_release(second), 0);
    gfx_queue_flush(solid);
    EXPECT_EQ(gfx_live_protos(), 0);

    struct row_t { const char* name; const char* material_set; const char* material; bool same; };
    const row_t rows[] = {
        {"parked", nullptr, fallback, true},
        {"given_a_material", "/materials/brass.mat", "/materials/brass.mat", true},
        {"its_material_taken_away", "", fallback, true},
        {"a_caller_bound_another_stream", nullptr, fallback, false},
    };
    r_proto_t* last = second;
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        if (r.material_set) { EXPECT_EQ(h->psm_set_material(psm, 0, r.material_set), 1); }
        if (!r.same) {
            // Another part's vertex packet on stream 1 of the parked prototype.
            r_proto_t* other = h->_psm_draw_part(inst, 1, 0, 0, -1);
            ASSERT_NE(other, nullptr);
            EXPECT_TRUE(gfx_proto_unpark(last));
            EXPECT_TRUE(last->set_vpacket(1, other->vpackets[0]));
            EXPECT_EQ(gfx_proto_release(last), 0);
            EXPECT_EQ(gfx_proto_release(other), 0);
        }
        r_proto_t* drawn = h->_psm_draw_part(inst, 0, 0, 0, -1);
        EXPECT_EQ(drawn == last, r.same);
        ASSERT_NO_FATAL_FAILURE(expect_new(drawn, r.material));
        mark(drawn);
        EXPECT_EQ(gfx_proto_release(drawn), 0);
        EXPECT_EQ(gfx_live_protos(), 0);
        last = drawn;
    }

    // The instance goes while its part is queued.
    r_proto_t* left = h->_psm_draw_part(inst, 0, 0, 0, -1);
    ASSERT_TRUE(gfx_queue_insert(solid, left));
    EXPECT_EQ(gfx_proto_release(left), 1);
    h->psm_free(inst);
    inst = nullptr;
    EXPECT_EQ(gfx_live_protos(), 1);
    gfx_queue_flush(solid);
    EXPECT_EQ(gfx_live_protos(), 0);
    EXPECT_EQ(host_cache_items(nullptr, 0), 0);   // the materials went with the prototypes
    EXPECT_TRUE(gfx_queue_unregister(table, solid));
    EXPECT_TRUE(gfx_queue_free(solid));
    gfx_table_free(table);
}

TEST_F(psm_plugin_t, animation_indices_follow_the_order_of_addition)
{
    make();
    EXPECT_EQ(h->_psm_anim_add_file(psm, "/models/walk.psa"), 0);
    EXPECT_EQ(h->_psm_anim_add_file(psm, "/models/wave.psa"), 1);
    EXPECT_EQ(h->_psm_anim_add_file(psm, "/models/none.psa"), -1);
    EXPECT_EQ(h->psm_get_num_anims(psm), 2);
    EXPECT_FLOAT_EQ(h->psm_anim_get_length(psm, 1), 1.0f);
    EXPECT_EQ(h->psm_anim_get_frames(psm, 1), 31);
}

// Time of a descriptor after steps, by its mode (wave lasts 1 s, 31 frames).
TEST_F(psm_plugin_t, descriptor_time_loops_holds_and_stops)
{
    make();
    const i32 wave = h->_psm_anim_add_file(psm, "/models/wave.psa");
    struct row_t { const char* name; int mode; float steps[3]; float time; } rows[] = {
        {"loops_by_default", 0, {0.5f, 0.5f, 0.5f}, 0.5f},
        {"broken_holds_at_the_end", 1, {0.5f, 0.5f, 0.5f}, 1.0f},
        {"stop_frame_holds_there", 2, {0.25f, 0.5f, 0.5f}, 0.5f},
        {"stopped_keeps_its_time", 3, {0.5f, 0.5f, 0.5f}, 0.0f},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        const i32 ad = h->_psm_adesc_create(psm, wave, 0, 35, 0);
        ASSERT_GE(ad, 0);
        if (r.mode == 1) h->psm_adesc_break(psm, ad);
        if (r.mode == 2) h->psm_adesc_set_stop_frame(psm, ad, 15);
        if (r.mode == 3) h->psm_adesc_stop(psm, ad);
        for (float s : r.steps) h->psm_adesc_add_time(psm, ad, s);
        EXPECT_NEAR(h->psm_adesc_get_rtime(psm, ad), r.time, 1e-4f);
        h->psm_adesc_remove(psm, ad);
    }
    EXPECT_EQ(h->_psm_adesc_create(psm, 7, 0, 0, 0), -1);
}

TEST_F(psm_plugin_t, skinning_turns_the_arm_about_its_bone)
{
    make();
    const i32 wave = h->_psm_anim_add_file(psm, "/models/wave.psa");
    const i32 ad = h->_psm_adesc_create(psm, wave, 0, 35, 0);
    h->psm_adesc_break(psm, ad);
    h->psm_adesc_add_time(psm, ad, 1.0f);   // arm turned 90 degrees about z at (0, 10, 0)
    ASSERT_EQ(h->psm_update_gdata(psm, 1), 1);
    // Corner 2 of the arm box, (-1, 20, -1): 10 up and 1 left of the pivot -> 10 left, 1 down.
    const vec3 p = psm->parts[1].current[2];
    EXPECT_NEAR(p.x, -10.0f, 1e-3f);
    EXPECT_NEAR(p.y, 9.0f, 1e-3f);
    EXPECT_NEAR(p.z, -1.0f, 1e-3f);
    // Half weight: 45 degrees.
    h->psm_adesc_set_cur_weight(psm, ad, 0.5f);
    EXPECT_FLOAT_EQ(h->psm_adesc_get_cur_weight(psm, ad), 0.5f);
    mat4 m;
    ASSERT_EQ(h->psm_bone_get_matrix(psm, 1, &m), 1);
    EXPECT_NEAR(m.m[0][0], std::sqrt(0.5f), 1e-4f);
    EXPECT_NEAR(m.m[3][1], 10.0f, 1e-4f);
    mat4 inv;
    ASSERT_EQ(h->psm_bone_comp_inv_matrix(psm, 1, &inv), 1);
    const mat4 id = m * inv;
    EXPECT_NEAR(id.m[3][1], 0.0f, 1e-4f);
    EXPECT_NEAR(id.m[1][1], 1.0f, 1e-4f);
}

// Drawing a part a bone moves shows the pose of the moment, each time the pose changes, without
// a query having skinned it first: an animal's legs walk and its head goes down with it.
TEST_F(psm_plugin_t, a_drawn_part_shows_the_pose_it_is_drawn_in)
{
    make();
    const i32 wave = h->_psm_anim_add_file(psm, "/models/wave.psa");
    const i32 ad = h->_psm_adesc_create(psm, wave, 0, 35, 0);
    h->psm_adesc_break(psm, ad);
    const vec3& corner = psm->parts[1].current[2];   // (-1, 20, -1) at rest, 10 above the arm's pivot
    struct pose_t {
        f32 weight;
        vec3 corner;
    };
    const f32 half = std::sqrt(0.5f);
    for (const pose_t& pose : {pose_t{0.0f, vec3(-1, 20, -1)}, pose_t{1.0f, vec3(-10, 9, -1)},
                               pose_t{0.5f, vec3(-half * 11.0f, 10.0f + half * 9.0f, -1)}}) {
        SCOPED_TRACE(pose.weight);
        h->psm_adesc_set_cur_weight(psm, ad, pose.weight);
        if (pose.weight == 1.0f) h->psm_adesc_add_time(psm, ad, 1.0f);   // the arm turned 90 degrees about z
        r_proto_t* proto = h->_psm_draw_part(inst, 1, 0, 0, -1);
        ASSERT_NE(proto, nullptr);
        EXPECT_NEAR(corner.x, pose.corner.x, 1e-3f);
        EXPECT_NEAR(corner.y, pose.corner.y, 1e-3f);
        EXPECT_NEAR(corner.z, pose.corner.z, 1e-3f);
        EXPECT_EQ(gfx_proto_release(proto), 0);
    }
}

TEST_F(psm_plugin_t, root_motion_goes_to_the_move_delta_not_the_pose)
{
    make();
    const i32 walk = h->_psm_anim_add_file(psm, "/models/walk.psa");
    const i32 ad = h->_psm_adesc_create(psm, walk, 0, 35, 0);
    h->psm_add_time(psm, 0.5f);
    vec3 d;
    h->psm_get_move_delta(psm, &d);
    EXPECT_NEAR(d.z, -30.0f, 1e-3f);
    h->psm_adesc_add_time(psm, ad, 1.0f);   // wraps: 0.5 s to the end, then 0.5 s from the start
    h->psm_get_move_delta(psm, &d);
    EXPECT_NEAR(d.z, -60.0f, 1e-3f);
    mat4 root;
    ASSERT_EQ(h->psm_bone_get_matrix(psm, 0, &root), 1);
    EXPECT_NEAR(root.m[3][2], 0.0f, 1e-4f);
    h->psm_get_move_delta(psm, &d);
    EXPECT_NEAR(d.z, 0.0f, 1e-6f);
}

TEST_F(psm_plugin_t, segment_hits_the_nearest_visible_part_triangle)
{
    make();
    const vec3 a = {-20, 15, 0}, b = {20, 15, 0};
    vec3 hit;
    ASSERT_EQ(h->_psm_part_collide(inst, &a, &b, 1, &hit, 0), 1);
    EXPECT_NEAR(hit.x, -1.0f, 1e-4f);
    EXPECT_EQ(h->_psm_part_collide(inst, &a, &b, 0, &hit, 0), 0);   // passes above the body
    h->psm_part_set_visible(psm, 1, 0);
    EXPECT_EQ(h->_psm_part_collide(inst, &a, &b, 1, &hit, 0), 0);
}

// Damaged models are refused with the reason; nothing is made.
TEST_F(psm_plugin_t, damaged_models_are_refused)
{
    const std::string good = psm_bytes(psx_demo_model());
    std::string bad_index = good;
    bad_index[bad_index.size() - 2] = 9;   // last index of the arm: 9 of 8 vertices
    std::string bad_magic = good;
    bad_magic[0] = 'X';
    struct row_t { const char* name; std::string bytes; const char* message; } rows[] = {
        {"truncated", good.substr(0, good.size() - 1), "[psx] /models/bad.psx: part data does not match the file size"},
        {"bad_magic", bad_magic, "[psx] /models/bad.psx: not a model file (0)"},
        {"index_out_of_range", bad_index, "[psx] /models/bad.psx: index out of range in part (1)"},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        write_file("/models/bad.psx", r.bytes);
        EXPECT_EQ(h->_psx_alloc("/models/bad.psx", 0, 16), nullptr);
        EXPECT_EQ(log_count_containing(msg_error, r.message), 1);
        host_messages_reset();
    }
}

// Keys an animation cannot be sampled from: not finite, or so far out that the step between two
// keys overflows. The file is refused, not played with positions of infinity.
TEST_F(psm_plugin_t, damaged_animations_are_refused)
{
    make();
    struct row_t { const char* name; float x0, x1; } rows[] = {
        {"not_finite", NAN, 0.0f},
        {"beyond_the_limit", 2.0e9f, -2.0e9f},
        {"overflowing_step", 3.0e38f, -3.0e38f},
    };
    for (const row_t& r : rows) {
        SCOPED_TRACE(r.name);
        psa_builder_t a;
        a.tracks = {"root"};
        a.keys.push_back({{r.x0, 0, 0}, {0, 0, 0, 1}});
        a.keys.push_back({{r.x1, 0, 0}, {0, 0, 0, 1}});
        write_file("/models/bad.psa", psm_bytes(a.bytes()));
        EXPECT_EQ(h->_psm_anim_add_file(psm, "/models/bad.psa"), -1);
        EXPECT_EQ(log_count_containing(msg_error, "[psa] /models/bad.psa: bad key (0)"), 1);
        host_messages_reset();
    }
    psa_builder_t far;   // far, but within the limit: taken
    far.tracks = {"root"};
    far.keys.push_back({{1.0e8f, 0, 0}, {0, 0, 0, 1}});
    far.keys.push_back({{-1.0e8f, 0, 0}, {0, 0, 0, 1}});
    write_file("/models/far.psa", psm_bytes(far.bytes()));
    EXPECT_EQ(h->_psm_anim_add_file(psm, "/models/far.psa"), 0);
}

// A model instance and both animations, with the n-th host allocation failing for every n:
// each run ends with a message and freeing the instance gives back every block.
TEST_F(psm_plugin_t, every_failed_allocation_of_a_model_ends_with_a_message_and_leaks_nothing)
{
    const i64 count = fail_each_allocation({}, [this] {
        c_item_t* model = h->_psx_alloc("/models/demo.psx", 0, 16);
        psm_t* info = model ? h->psm_get_info(model) : nullptr;
        const bool ok = info && h->_psm_anim_add_file(info, "/models/walk.psa") == 0 &&
                        h->_psm_anim_add_file(info, "/models/wave.psa") == 1;
        if (model) h->psm_free(model);
        EXPECT_EQ(host_cache_items(nullptr, 0), 0);
        return ok;
    });
    std::printf("model and animations: %lld host allocations, each failed once\n", static_cast<long long>(count));
}

}  // namespace
