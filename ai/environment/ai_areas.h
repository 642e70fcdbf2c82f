// The AI areas of a map, read from its "areas.ai": discs where animals find food and water, and
// the rating that sends a feeding or drinking animal to the best one.
#pragma once

#include "tolv/types.h"
#include "tolv/vmath.h"

constexpr u32 ai_area_record_size = 36;         // bytes of one record in the file
constexpr u32 ai_area_header_size = 8;          // bytes: count, table size
constexpr u32 ai_area_reason_size = 96;         // characters of a refusal's reason
constexpr f32 ai_area_near = 500.0f;            // world units: nearer edges rate as this far
constexpr u8 ai_area_food = 0x1;                // bit of ai_area_t::flags and of ai_area_request_t::wanted
constexpr u8 ai_area_water = 0x2;
constexpr u32 ai_no_area = 0xffffffffu;         // request.chosen before a search finds one

// One AI area.
struct ai_area_t {
    vec3 centre;      // world units
    f32 radius;       // world units
    f32 extra[2];     // the file's two extra values, in swapped order; kept, not used
    u8 flags;         // ai_area_food when the food value is above 0, ai_area_water likewise
    u32 type;         // 0 serves every request, else only requests of this type
    f32 food;         // food value
    f32 water;        // water value
};

// What a feeding or drinking animal asks for.
struct ai_area_request_t {
    vec3 position;     // the animal's position; world units
    u8 wanted;         // ai_area_food, ai_area_water
    f32 food_weight;   // how much food counts
    f32 water_weight;  // how much water counts
    u32 type;          // the animal's area type
    u32 chosen;        // out: the index of the best area
};

class ai_areas_t {
public:
    ai_area_t* areas = nullptr;   // [count]; owned (host memory)
    u32 count = 0;

    ai_areas_t() = default;
    ~ai_areas_t() { clear(); }
    ai_areas_t(const ai_areas_t&) = delete;
    ai_areas_t& operator=(const ai_areas_t&) = delete;

    // Reads the file whole through the host's file system. False, with the reason in the
    // buffer (the caller reports it) and no areas, when it cannot be read or is damaged.
    [[nodiscard]] bool load(const char* path, char* reason, u32 reason_size);
    // Reads the areas from a file image: the count must fit the image (8 + 36 x count bytes);
    // the table is sized by the count, whatever size the header states. False with the reason
    // in the buffer, and no areas, when the image is damaged or memory is short.
    [[nodiscard]] bool read(const u8* data, u32 size, char* reason, u32 reason_size);
    // Frees the areas.
    void clear();

    // Centre and radius of an area; false past the count.
    bool get_area(u32 index, vec3* centre, f32* radius) const;
    // The score of an area for the request; false when the area does not qualify.
    bool rate_area(const ai_area_t& area, const ai_area_request_t& request, f32* score) const;
    // The highest-rated area into request->chosen (the earlier area keeps a tie); false when
    // none qualifies.
    bool find_best_area(ai_area_request_t* request) const;
};
