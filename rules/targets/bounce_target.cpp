/*
 * Runs a fixed pool of bouncing pieces through a small state machine: launch takes a node from the
 * run list, step_piece moves its piece through flying, warning, exploding and finished, and the
 * finished piece's node goes back to the list. States change by request: launch, projectile_hit
 * and the timers only write requested_state, and the next step does the switch and its side
 * effects. The handler feeds the steps from a clock shared by all instances, so motion does not
 * depend on frame rate, while draw only reads what the last step left. A shot needs ray_test
 * first, because projectile_hit acts on the piece that test stored in last_touched. Init stage 0
 * has to run before pieces can be launched; until then launch returns false.
 */
#include "rules/targets/bounce_target.h"

#include <cmath>
#include <new>

#include "module/base/game_world.h"
#include "module/base/host_table.h"
#include "module/module.h"
#include "rules/ranges/test_range.h"
#include "tolv/c_item.h"
#include "tolv/entity_item.h"
#include "tolv/gfx_view.h"
#include "tolv/psm_types.h"
#include "tolv/render_queue.h"
#include "world/world.h"

namespace {

constexpr f32 no_touch = 3.37e38f;        // distance before the first touch
constexpr f32 still_speed = 0.0001f;      // a piece this slow spins about the default axis

// Name i of a list value, or null past the list or for an empty entry.
const char* name_at(const ev_array_t& list, u32 i)
{
    const auto* name = list.at<target_name_t>(i);
    return name && (*name)[0] ? *name : nullptr;
}

// Sound i of a list: none past the list's end; an entry that is there but empty or missing on
// disk is reported by target_load_sound.
intptr_t load_listed_sound(target_t* target, const ev_array_t& list, u32 i, bool looped)
{
    const auto* name = list.at<target_name_t>(i);
    return name ? target_load_sound(target, *name, looped) : 0;
}

c_item_t* precache_first(const ev_array_t& list)
{
    const char* name = name_at(list, 0);
    return name ? host->mm_precache(name) : nullptr;
}

// The world position of the piece's "flash" bone, or the piece itself without one.
vec3 flash_point(const bounce_piece_t& piece)
{
    // Three cases fall back to the piece's own position: no model info, no such bone (index -1),
    // or a bone matrix that can't be fetched.
    psm_t* psm = piece.model.model ? host->psm_get_info(piece.model.model) : nullptr;
    mat4 bone;
    if (!psm || piece.flash_bone < 0 || !host->psm_bone_get_matrix(psm, piece.flash_bone, &bone))
        return piece.position;
    // The bone's offset sits in the matrix's fourth row, in unscaled model space, so it is scaled
    // per axis before it is rotated into the world. A bone at (0, 0, 5) on a piece with scale.z 2
    // and no rotation ends 10 units along z from the piece.
    const vec3 local(bone.m[3][0] * piece.scale.x, bone.m[3][1] * piece.scale.y, bone.m[3][2] * piece.scale.z);
    return piece.position + piece.orientation.rotate(local);
}

// Draws a particle system into a proto and hands that to the world's queue. The proto is released
// here whether or not it was queued; a null proto means there is nothing to show.
void queue_effect(game_world_t* world, particle_system_t* system)
{
    r_proto_t* proto = system->draw();
    if (!proto) return;
    (void)world->queue_proto(proto);
    (void)gfx_proto_release(proto);
}

}  // namespace

f32 bounce_target_t::step_clock = 0.0f;

// The entries form a linked list through their last member, and the final one continues into
// object_e::defs. An entry inserted in the middle needs the &defs[n] links around it renumbered,
// or values drop out of the chain. The default strings for elasticity and gravity repeat the
// constants in the header and have to change with them.
const evalue_def_t bounce_target_t::defs[] = {
    {"spark_sound_names", nullptr, ev_string, ev_array, target_name_size,
     ev_field<&bounce_target_t::spark_sound_names>, nullptr, nullptr, &defs[1]},
    {"drop_sound_names", nullptr, ev_string, ev_array, target_name_size, ev_field<&bounce_target_t::drop_sound_names>,
     nullptr, nullptr, &defs[2]},
    {"explosion_sound_names", nullptr, ev_string, ev_array, target_name_size,
     ev_field<&bounce_target_t::explosion_sound_names>, nullptr, nullptr, &defs[3]},
    {"spark_particles_name", "", ev_string, 0, target_name_size, ev_field<&bounce_target_t::spark_particles_name>,
     nullptr, nullptr, &defs[4]},
    {"explosion_particles_name", "", ev_string, 0, target_name_size,
     ev_field<&bounce_target_t::explosion_particles_name>, nullptr, nullptr, &defs[5]},
    {"explosion_warning_model_skins", nullptr, ev_string, ev_array, target_name_size,
     ev_field<&bounce_target_t::explosion_warning_model_skins>, nullptr, nullptr, &defs[6]},
    {"model_skins", nullptr, ev_string, ev_array, target_name_size, ev_field<&bounce_target_t::model_skins>, nullptr,
     nullptr, &defs[7]},
    {"model_animation_name", "", ev_string, 0, target_name_size, ev_field<&bounce_target_t::model_animation_name>,
     nullptr, nullptr, &defs[8]},
    {"model_name", "", ev_string, 0, target_name_size, ev_field<&bounce_target_t::model_name>, nullptr, nullptr,
     &defs[9]},
    {"elasticity", "1.0", ev_float, 0, sizeof(f32), ev_field<&bounce_target_t::elasticity>, nullptr, nullptr,
     &defs[10]},
    {"gravity", "490.50003", ev_float, 0, sizeof(f32), ev_field<&bounce_target_t::gravity>, nullptr, nullptr,
     object_e::defs},
};

// The leading 3 is the number of stages listed after it. Of these, only stage 0 does work of this
// class; the others just pass through to target_t::init.
const entity_stages_t bounce_target_t::init_stages = {3, {-10, 0, 10}};

bounce_target_t::bounce_target_t() = default;

bounce_target_t::~bounce_target_t()
{
    release();
}

// ---- Init and destroy ---------------------------------------------------------------------------

i32 bounce_target_t::init(i32 stage)
{
    // The base class goes first, and any nonzero result from it is handed on before a piece is
    // made. Once the base has succeeded the stage returns 0, even if make_pieces ran out of
    // memory.
    const i32 base = target_t::init(stage);
    if (base != 0) return base;
    if (stage == 0) make_pieces();
    return 0;
}

// The pieces, the pool of their nodes, the two materials and the sweep's sphere. Without memory
// for the pieces the launcher stays empty and every launch is refused.
void bounce_target_t::make_pieces()
{
    // A repeated stage 0 keeps the existing pool rather than leaking it.
    if (pieces) return;
    auto* block = static_cast<bounce_piece_t*>(host->mem_sys_alloc(bounce_piece_count * sizeof(bounce_piece_t)));
    // The run list is only created once the block exists. pieces stays null until both have
    // succeeded, and the other methods take a null pieces as "no pool".
    if (!block || !runs.create(bounce_piece_count)) {
        host->mem_sys_free(block);
        host->error("[bounce_target_t] no memory for %u pieces", bounce_piece_count);
        return;
    }
    // The block is raw host memory, so each piece is constructed in place; release has to match
    // this with explicit destructor calls before it frees the block.
    for (u32 i = 0; i < bounce_piece_count; ++i) new (&block[i]) bounce_piece_t();
    pieces = block;
    const u32 explosions = explosion_sound_names.count < bounce_max_names ? explosion_sound_names.count
                                                                          : bounce_max_names;
    for (u32 i = 0; i < bounce_piece_count; ++i) {
        bounce_piece_t& piece = pieces[i];
        // A model that fails to load is reported but does not stop the setup. Its piece still
        // flies, yet it is neither drawn nor hit by ray_test.
        if (!target_load_model(this, &piece.model, model_name)) host->error("Failed to load model %s", model_name);
        if (psm_t* psm = piece.model.model ? host->psm_get_info(piece.model.model) : nullptr)
            piece.flash_bone = host->psm_bone_find(psm, bounce_flash_bone);
        if (explosion_particles_name[0]) (void)piece.explosion.load(explosion_particles_name);
        if (spark_particles_name[0]) (void)piece.sparks.load(spark_particles_name);
        // Both effects stay quiet until enter_piece_state turns them on.
        piece.explosion.emitting = false;
        piece.sparks.emitting = false;
        // One index for the three lists: a piece's explosion, drop and hiss belong together.
        u32 r = static_cast<u32>(host->sys_rand() * static_cast<f32>(explosions));
        // Keeps the index inside the list if the random value reaches 1. With 3 explosion sounds,
        // 0.7 gives 2.1 and so index 2, while 1.0 would give 3 and is pulled back to 2. With no
        // explosion sounds r stays 0, so the drop and spark lists still supply their first entry.
        if (r >= explosions && explosions > 0) r = explosions - 1;
        piece.explosion_sound = load_listed_sound(this, explosion_sound_names, r, false);
        piece.drop_sound = load_listed_sound(this, drop_sound_names, r, false);
        piece.spark_sound = load_listed_sound(this, spark_sound_names, r, true);
    }
    // Drawing picks the materials by name, not through these pointers. They are references held
    // while the pool lives and given back in release.
    normal_skin = precache_first(model_skins);
    warning_skin = precache_first(explosion_warning_model_skins);
    f32 radius = pieces[0].model.sphere_radius;
    // Written as a negated comparison so that a NaN radius is replaced too, along with zero and
    // negative ones. The first piece's radius serves all of them, as they load the same
    // model_name.
    if (!(radius > 0.0f)) radius = 1.0f;
    sphere = new cd_geo_sphere_t(radius, nullptr, -1, -1);
    // A sphere without its tree counts as a failed allocation. With sphere null the pieces still
    // fly, but fly skips the sweep and they pass through the world.
    if (sphere && !sphere->tree) {
        sphere->release(1);
        sphere = nullptr;
    }
    if (!sphere) host->error("[bounce_target_t] no memory for the collision sphere");
    if (sphere) sphere->owner_entity = static_cast<entity_base_t*>(this);
    last_touched = nullptr;
    // Makes the handler take the hunter's position afresh after a new init.
    first_frame = false;
}

// Reached from both destroy and the destructor. The pointers are cleared as they are freed, so the
// second pass does not free them again.
void bounce_target_t::release()
{
    if (pieces) {
        for (u32 i = 0; i < bounce_piece_count; ++i) {
            bounce_piece_t& piece = pieces[i];
            target_free_sound(piece.explosion_sound);
            target_free_sound(piece.drop_sound);
            target_free_sound(piece.spark_sound);
            target_free_model(&piece.model);
            piece.~bounce_piece_t();
        }
        host->mem_sys_free(pieces);
        pieces = nullptr;
    }
    runs.release();
    last_touched = nullptr;
    if (sphere) sphere->release(1);
    sphere = nullptr;
    if (normal_skin) host->ci_dec_refs(normal_skin);
    if (warning_skin) host->ci_dec_refs(warning_skin);
    normal_skin = warning_skin = nullptr;
}

void bounce_target_t::destroy(i32 stage)
{
    // The class's own resources go before the base class tears down its part.
    if (stage == 0) release();
    target_t::destroy(stage);
}

// ---- Launching and shots ------------------------------------------------------------------------

bounce_piece_t* bounce_target_t::piece_of(const run_node_t* node) const
{
    // Node and piece share an index, so the offset into the node array selects the piece;
    // step_piece does the reverse to return a node.
    return pieces && node ? &pieces[node - runs.nodes] : nullptr;
}

bool bounce_target_t::launch(const vec3* start, const vec3* velocity)
{
    if (!pieces || !start || !velocity) return false;
    // With all forty out the free list is empty: the launch is dropped. The pieces are alike, so
    // which free node carries the new one does not matter: the run list gives its first.
    run_node_t* node = runs.take(nullptr);
    if (!node) return false;
    bounce_piece_t* piece = piece_of(node);
    node->data = piece;
    // Idle with flying requested makes the first step see a difference and run enter_piece_state,
    // which starts the sounds, sparks and timer. Until that step the piece is neither drawn nor
    // hit.
    piece->state = piece_idle;
    piece->position = *start;
    piece->velocity = *velocity;
    piece->orientation = quat_t::zero();
    piece->spin = quat_t::zero();
    piece->acceleration = vec3(0.0f, 0.0f, 0.0f);
    piece->requested_state = piece_flying;
    return true;
}

bool bounce_target_t::ray_test(const vec3* from, const vec3* to, part_hit_t* hit, vec3* point)
{
    // Starts above any real distance, so the first touch wins; later ones replace it only when
    // strictly nearer to the segment's start.
    f32 best = no_touch;
    bounce_piece_t* nearest = nullptr;
    vec3 best_point;
    part_hit_t best_hit;
    for (run_node_t* node = runs.first(); node; node = runs.next(node)) {
        bounce_piece_t* piece = piece_of(node);
        if (!piece->model.model || (piece->state != piece_flying && piece->state != piece_warning)) continue;
        const vec3 scale = piece->scale * bounce_hit_scale;
        axial_t turn;
        turn.identity();
        turn.qrotate(piece->orientation);
        vec3 touch;
        part_hit_t contact;
        if (!target_part_ray_test(&piece->model, &piece->position, &scale, &turn, from, to, &touch, &contact))
            continue;
        const f32 d = (touch - *from).length();
        if (d >= best) continue;
        best = d;
        nearest = piece;
        best_point = touch;
        best_hit = contact;
    }
    // A miss leaves last_touched, hit and point as they were.
    if (!nearest) return false;
    last_touched = nearest;
    *point = best_point;
    *hit = best_hit;
    return true;
}

void bounce_target_t::projectile_hit(const part_hit_t*, projectile_t*, const vec3*, const vec3*, const vec3* point)
{
    if (!last_touched) return;
    // Only a request: the switch to exploding, with its sound and effect, comes at the start of
    // the piece's next step.
    last_touched->requested_state = piece_exploding;
    if (test_range_t* range = test_range_of(bridge()))
        range->on_minigame_hit(item, static_cast<f32>(bounce_hit_points), 0.0f, point);
}

bool bounce_target_t::is_active() const
{
    // Exploding pieces count as well, since their node is only returned when they finish.
    return runs.first() != nullptr;
}

// The pieces still out go back to the pool silent and without effects, so that no hiss of a
// cleared piece goes on looping.
void bounce_target_t::clear_hits()
{
    for (run_node_t* node = runs.first(); node; node = runs.next(node)) {
        bounce_piece_t* piece = piece_of(node);
        if (piece->spark_sound && host->snd_playing(piece->spark_sound)) host->snd_stop(piece->spark_sound);
        piece->sparks_on = piece->explosion_on = false;
        piece->sparks.emitting = piece->explosion.emitting = false;
        piece->state = piece->requested_state = piece_idle;
    }
    // The nodes are returned together after the loop, so the walk never follows a link of a node
    // already given back.
    runs.clear();
    last_touched = nullptr;
}

// ---- Flight -------------------------------------------------------------------------------------

void bounce_target_t::handler()
{
    target_t::handler();
    game_world_t* world = game_world_of(proc);
    if (!world) return;
    game_bridge_t* level = bridge();
    if (!first_frame && level) {
        // Tried every frame until the avatar exists, then never again; the near-miss test keeps
        // using this one position even if the hunter moves.
        if (const auto* avatar = dynamic_cast<const object_e*>(entity_of(level->get(slot_avatar)))) {
            hunter_position = avatar->position;
            first_frame = true;
        }
    }
    step_clock += world->frame_time();
    // Whole steps are taken and the rest is carried over. A frame of 0.04 s on an empty clock runs
    // two steps of 0.01667 s and leaves about 0.0067 s for later.
    while (step_clock >= bounce_step) {
        for (run_node_t* node = runs.first(); node;) {
            // Fetched before the step, because a finishing piece gives its node back to the free
            // list.
            run_node_t* next = runs.next(node);
            step_piece(piece_of(node), bounce_step);
            node = next;
        }
        step_clock -= bounce_step;
    }
}

void bounce_target_t::step_piece(bounce_piece_t* piece, f32 h)
{
    if (!piece) return;
    // Switches happen only here, at the start of a step, so a request made during one step or
    // between frames takes effect in the next.
    if (piece->requested_state != piece->state) {
        if (piece->state == piece_exploding) {
            piece->explosion_on = false;
            piece->explosion.emitting = false;
        }
        piece->state = piece->requested_state;
        if (piece->state == piece_finished) {
            // The pool may hand this piece out again, and a later hit must not blow up its new
            // flight through the old pointer.
            if (last_touched == piece) last_touched = nullptr;
            runs.give_back(&runs.nodes[piece - pieces]);
            return;
        }
        enter_piece_state(piece);
    }
    switch (piece->state) {
    case piece_flying:
    case piece_warning:
        // Entering the warning sets blink to true and this line flips it in the same step, so the
        // first warning step shows the normal material and the next the warning one, swapping
        // every 1/60 s.
        if (piece->state == piece_warning) piece->blink = !piece->blink;
        if (piece->spark_sound) host->snd_position(piece->spark_sound, &piece->position.x);
        fly(piece, h);
        // The timer is tested before it is lowered at the end of the step. Flight's 14 s last
        // about 840 steps, the warning's 5 s about 300 and the explosion's 0.8 s about 48.
        if (piece->state_timer <= 0.0f)
            piece->requested_state = piece->state == piece_flying ? piece_warning : piece_exploding;
        // Taken after fly, so the sparks leave from where the bone is now, not from where it was
        // before the move.
        piece->sparks_position = flash_point(*piece);
        piece->sparks.position = piece->sparks_position;
        break;
    case piece_exploding:
        if (piece->state_timer <= 0.0f) piece->requested_state = piece_finished;
        break;
    default:
        break;
    }
    piece->explosion.update(h);
    piece->sparks.update(h);
    piece->state_timer -= h;
}

void bounce_target_t::enter_piece_state(bounce_piece_t* piece)
{
    switch (piece->state) {
    case piece_flying:
        if (psm_t* psm = piece->model.model ? host->psm_get_info(piece->model.model) : nullptr)
            (void)host->psm_set_material(psm, 0, name_at(model_skins, 0));
        target_play_sound(piece->spark_sound, 1.0f, &piece->position);
        target_play_sound(piece->drop_sound, 1.0f, &piece->position);
        piece->state_timer = bounce_flight_time;
        piece->sparks_on = piece->sparks.emitting = true;
        piece->explosion_on = piece->explosion.emitting = false;
        break;
    case piece_warning:
        piece->blink = true;
        piece->state_timer = bounce_warning_time;
        break;
    case piece_exploding:
        // Compares squares to avoid a root, and the edge counts as near: an offset of (150, 0,
        // 200) gives 62500, which equals 250 squared, and is reported as a miss. Nothing is
        // reported before the hunter's position is known.
        if (first_frame && (piece->position - hunter_position).length_sq() <= bounce_miss_radius * bounce_miss_radius) {
            if (test_range_t* range = test_range_of(bridge())) range->on_target_missed(item);
        }
        // The hiss is looped and would go on after the piece is gone.
        if (piece->spark_sound && host->snd_playing(piece->spark_sound)) host->snd_stop(piece->spark_sound);
        piece->explosion_position = piece->position;
        piece->explosion.position = piece->position;
        piece->sparks_on = piece->sparks.emitting = false;
        piece->explosion_on = piece->explosion.emitting = true;
        piece->state_timer = bounce_explosion_time;
        target_play_sound(piece->explosion_sound, 1.0f, &piece->position);
        break;
    default:
        break;
    }
}

// One step of the flight: the motion, then a sweep of the piece's sphere one step ahead. A
// contact reflects the velocity about the surface, keeps the elasticity's share of it and
// spins the piece about the horizontal axis across its path. Gravity takes hold from the
// second step, as the acceleration is set after the motion.
void bounce_target_t::fly(bounce_piece_t* piece, f32 h)
{
    piece->velocity += piece->acceleration * h;
    piece->position += piece->velocity * h;
    game_world_t* world = game_world_of(proc);
    physproc* physics = world ? world->physics() : nullptr;
    if (physics && sphere) {
        const cd_filter_t filter{&cd_filter_by_mode, bounce_sweep_mode};
        phys_motion_t from, to, reached;
        // The motion is already applied; the sweep looks at the next step's path, so a contact is
        // answered before the piece enters the surface.
        from.position = piece->position;
        to.position = piece->position + piece->velocity * h;
        if (const cd_hit_t* hit = phys_move_geom(physics, &from, &to, sphere, bounce_sweep_distance, 0.0f, &filter,
                                                 &reached)) {
            const vec3 n = hit->normal;
            // Turns round the part of the velocity along the normal and keeps the rest. (100,
            // -300, 0) on a floor with normal (0, 1, 0) has a dot product of -300 and becomes
            // (100, 300, 0); an elasticity of 0.5 then leaves (50, 150, 0).
            piece->velocity -= n * (2.0f * piece->velocity.dot(n));
            piece->position = reached.position;
            piece->velocity *= elasticity;
            vec3 d = piece->velocity;
            if (d.normalize() <= still_speed) d = vec3(0.0f, 0.0f, 1.0f);
            // Up crossed with the direction gives (d.z, 0, -d.x), which vanishes for a straight
            // vertical bounce; the x axis then stands in, so the spin always has a valid axis.
            vec3 axis = vec3(0.0f, 1.0f, 0.0f).cross(d);
            if (axis.normalize() <= 0.0f) axis = vec3(1.0f, 0.0f, 0.0f);
            // The spin stays until the next contact replaces it. After a bounce at speed 158 the
            // piece turns about 1.3 degrees each step.
            piece->spin.set(axis, piece->velocity.length() / bounce_spin_divisor);
        }
    }
    piece->acceleration = vec3(0.0f, -gravity, 0.0f);
    piece->orientation = piece->orientation * piece->spin;
    // Repeated products drift away from unit length through rounding, and the drawing and hit
    // tests rely on a pure rotation.
    piece->orientation.normalize();
}

// ---- Drawing ------------------------------------------------------------------------------------

void bounce_target_t::draw()
{
    target_t::draw();
    game_world_t* world = game_world_of(proc);
    if (!world) return;
    for (run_node_t* node = runs.first(); node; node = runs.next(node)) {
        bounce_piece_t* piece = piece_of(node);
        if (piece->state == piece_flying || piece->state == piece_warning) {
            draw_piece(world, piece);
            queue_effect(world, &piece->sparks);
        } else if (piece->state == piece_exploding || piece->state == piece_finished) {
            queue_effect(world, &piece->explosion);
        }
    }
}

void bounce_target_t::draw_piece(game_world_t* world, bounce_piece_t* piece)
{
    psm_t* psm = piece->model.model ? host->psm_get_info(piece->model.model) : nullptr;
    // visible hides only the model; draw still queues the sparks.
    if (!psm || !piece->visible) return;
    const bool warn = piece->state == piece_warning && piece->blink;
    (void)host->psm_set_material(psm, 0, name_at(warn ? explosion_warning_model_skins : model_skins, 0));
    axial_t xf;
    xf.identity();
    xf.translate(piece->position);
    xf.qrotate(piece->orientation);
    if (!xf.scale(piece->scale)) return;
    const vec3 centre = xf.transform_point(piece->model.sphere_centre);
    const f32 c[3] = {centre.x, centre.y, centre.z};
    // The largest axis scale keeps the culling sphere around the whole piece when the scale is
    // uneven: radius 10 with scale (1, 2, 1.5) is tested as 20.
    f32 largest = piece->scale.x;
    if (piece->scale.y > largest) largest = piece->scale.y;
    if (piece->scale.z > largest) largest = piece->scale.z;
    if (!gfx_sphere_visible(c, piece->model.sphere_radius * largest)) return;
    // The pushed transform has to be popped after queueing; a failed push returns before the pop,
    // which keeps the stack balanced.
    if (!gfx_push_mult(&xf.m.m[0][0], &xf.inv.m[0][0])) return;
    (void)world->queue_model_parts(piece->model.model);
    (void)gfx_pop();
}
