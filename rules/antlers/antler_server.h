// The level's antler server (registered as "scoring.antler_server"): owns the antler parts of
// every species and gender read so far from "/defs/game.def", builds antlers from their
// descriptions and measures pairs of them. The animals reach it through antler_source_t.
#pragma once

#include "ai/ai.h"
#include "module/base/object_e.h"
#include "tolv/types.h"
#include "tolv/vmath.h"

struct c_item_t;
class antler_parts_cache_t;
class def_obj_t;
class def_pool_t;

constexpr u32 antler_cache_initial = 3;      // room of the cache list at first; doubled when full
constexpr u32 antler_parts_path_size = 256;  // "species.%s.%s.antler_parts" formatted

class antler_server_t : public object_e, public antler_source_t {
public:
    c_item_t* game_def = nullptr;              // "/defs/game.def"; counted from init stage -11 until destroy
    def_pool_t* game_pool = nullptr;           // its data, locked as long; null when it did not load
    antler_parts_cache_t** cache = nullptr;    // entries in the order they were read [cache_capacity];
                                               //   owned with the entries, host memory
    u32 cache_capacity = 0;
    u32 cache_count = 0;

    // Init stage -11 registers the server and takes the game definition; destroy stage 0 frees
    // the cache and releases the definition.
    static const entity_stages_t init_stages;
    static const entity_stages_t destroy_stages;

    antler_server_t() = default;
    antler_server_t(const antler_server_t&) = delete;
    antler_server_t& operator=(const antler_server_t&) = delete;
    ~antler_server_t() override;

    const char* get_default_name() const override { return "antler_server"; }
    const entity_stages_t* get_init_list() const override { return &init_stages; }
    const entity_stages_t* get_destroy_list() const override { return &destroy_stages; }
    // Stage -11: the server takes the bridge's antler-server slot unless another has it (the
    // bridge reports that), then maps and locks "/defs/game.def". Returns 0 unless the base fails.
    i32 init(i32 stage) override;
    // Stage 0: frees every cache entry and releases the game definition; then the base's destroy.
    void destroy(i32 stage) override;

    // The parts of a species and gender, read on first use; null (reported) without the game
    // definition or without an "antler_parts" object; null without a message when it lists no
    // parts or the host has no memory for them (reported where it failed).
    antler_parts_cache_t* init_parts_cache(const char* species, const char* gender);
    // Builds an antler of the parts of a species and gender; null (reported) without parts, for
    // a side other than 0 or 1, or for a main beam index not below its kind's count.
    [[nodiscard]] antler_t* create_antler(const char* species, const char* gender, u32 side, u32 seed,
                                          u32 main_beam_index, f32 typicality, f32 atypicality, const vec3& scale,
                                          const vec3& rotation);

    // antler_source_t
    [[nodiscard]] antler_t* create_from_description(const def_obj_t* animal, const def_obj_t* description,
                                                    u32 side) override;
    u32 beam_choice_count(const char* species, const char* gender) override;
    void destroy_antler(antler_t* antler) override;
    void draw_antler(const antler_t* antler, game_world_t* world) override;
    bool write_antler_description(const antler_t* antler, def_obj_t* out) override;
    [[nodiscard]] antler_score_t* measure_pair(const antler_t* left, const antler_t* right, const mat4& left_matrix,
                                               const mat4& right_matrix, const vec3& animal_scale) override;
    void write_score(const antler_score_t* score, def_obj_t* record) override;
    f32 score_total(const antler_score_t* score) const override;
    void destroy_score(antler_score_t* score) override;

private:
    void release_all();
    [[nodiscard]] bool append_entry(antler_parts_cache_t* entry);
};
