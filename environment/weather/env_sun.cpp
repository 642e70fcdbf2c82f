// The sun's place from the date, the time and the map's place, and the light, sky colour and
// sprites that follow from it, the hourly sun colours and the weather.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "environment/weather/env_processor.h"
#include "module/base/shared_helpers.h"

namespace {

constexpr f64 deg_per_rad = 57.29577791868205;
constexpr f64 rad_per_deg = 1.0 / deg_per_rad;
constexpr f64 obliquity = 0.40910501351892953;   // radians, of the ecliptic
constexpr f32 horizon_band = 10.0f;               // degrees below which the sun is held higher
constexpr f32 horizon_lift = 0.6f;
constexpr f32 sprite_distance = 100.0f;           // the sprites' distance from the sky's centre

// Words of the light record (r_light_t): the colours as red, green, blue, alpha, then the vector.
constexpr i32 light_diffuse_word = 2;
constexpr i32 light_ambient_word = 6;
constexpr i32 light_specular_word = 10;
constexpr i32 light_vector_word = 14;
// The still light of an environment whose parameters were never loaded: no sun table, no day.
constexpr f32 still_ambient = 0.5f;                // grey, each channel [0, 1]
constexpr f32 still_diffuse = 0.6f;
constexpr f32 still_towards[3] = {0.35f, 0.85f, 0.4f};   // towards the light: high in the south-east

void put_words(r_light_t* light, i32 word, f32 a, f32 b, f32 c, f32 d)
{
    const f32 v[4] = {a, b, c, d};
    std::memcpy(reinterpret_cast<u32*>(light) + word, v, sizeof v);
}

vec3 get_triple(const r_light_t* light, i32 word)
{
    f32 v[3];
    std::memcpy(v, reinterpret_cast<const u32*>(light) + word, sizeof v);
    return {v[0], v[1], v[2]};
}

u8 to_byte(f32 v)
{
    return static_cast<u8>(std::clamp(v, 0.0f, 1.0f) * 255.0f);
}

}  // namespace

// The clock's hour of the day and minute of the hour, each within its range whatever the clock
// holds: a time before midnight counts back from the day before's end, and one that is not a
// finite number reads as midnight. Only these two ever index the hourly colours.
void sun_table_hour(f32 time_of_day, i32* hour, i32* minutes)
{
    f32 t = std::isfinite(time_of_day) ? time_of_day : 0.0f;
    if (t < 0.0f) {
        constexpr f64 day = 86400.0;   // s
        const f64 wrapped = std::fmod(static_cast<f64>(t), day) + day;
        t = wrapped < day ? static_cast<f32>(wrapped) : 0.0f;
    }
    const f64 h = std::fmod(static_cast<f64>(std::trunc(t / 3600.0f)), 24.0);
    const f64 m = std::fmod(static_cast<f64>(std::trunc(t / 60.0f)), 60.0);
    *hour = std::clamp(static_cast<i32>(h), 0, 23);
    *minutes = std::clamp(static_cast<i32>(m), 0, 59);
}

void solar_position(f32* azimuth, f32* elevation, f64 julian_date, f32 latitude, f32 longitude)
{
    const f64 d = julian_date - 2451545.0;
    const f64 t = d / 36525.0;
    const f64 m = (357.5291 + 35999.0503 * t - 0.0001559 * t * t - 4.8e-07 * t * t * t) * rad_per_deg;
    const f64 q = (1.9146 - 0.004817 * t - 0.000014 * t * t) * std::sin(m) + (0.019993 - 0.000101 * t) * std::sin(2.0 * m) +
                  0.00029 * std::sin(3.0 * m);
    const f64 l0 = 280.46645 + (36000.76983 + 0.0003032 * t) * t;
    const f64 lambda = (l0 + q) * rad_per_deg;
    const f64 sin_dec = std::sin(obliquity) * std::sin(lambda);
    const f64 cos_dec = std::sqrt(1.0 - sin_dec * sin_dec);
    const f64 dec = std::atan(sin_dec / cos_dec);
    const f64 alpha = 2.0 * std::atan(std::cos(obliquity) * std::sin(lambda) / (std::cos(lambda) + cos_dec));
    const f64 sidereal = 280.46061837 + 360.98564736629 * d + 0.000387933 * t * t - 2.5833118e-08 * t * t * t + longitude;
    const f64 h = sidereal * rad_per_deg - alpha;
    const f64 lat = latitude * rad_per_deg;
    const f64 el = std::asin(std::cos(dec) * std::cos(h) * std::cos(lat) + std::sin(dec) * std::sin(lat));
    const f64 az = std::atan2(-std::sin(h), std::tan(dec) * std::cos(lat) - std::sin(lat) * std::cos(h));
    if (elevation) *elevation = static_cast<f32>(el * deg_per_rad);
    if (azimuth) *azimuth = static_cast<f32>(az * deg_per_rad);
}

// Near the horizon the sun is held higher, so that it sets later than it would: 0 becomes 6,
// -5 becomes -2, and from -10 down nothing changes.
void env_processor_t::update_sun_position(f32 t, f32* azimuth, f32* elevation) const
{
    f32 az = 0.0f, el = 0.0f;
    solar_position(&az, &el, julian_date + t / 86400.0, latitude, longitude);
    if (std::fabs(el) < horizon_band) el += (horizon_band - std::fabs(el)) * horizon_lift;
    if (azimuth) *azimuth = az;
    if (elevation) *elevation = el;
}

vec3 env_processor_t::light_direction() const
{
    return get_triple(&sun_light, light_vector_word);
}

void env_processor_t::sky_colour(vec3* rgb) const
{
    if (!rgb) return;
    const vec3 ambient = get_triple(&sun_light, light_ambient_word);
    const vec3 diffuse = get_triple(&sun_light, light_diffuse_word);
    const f32 up = std::fabs(light_direction().y);
    *rgb = vec3(std::min(1.0f, ambient.x + up * diffuse.x), std::min(1.0f, ambient.y + up * diffuse.y),
                std::min(1.0f, ambient.z + up * diffuse.z));
}

// The colours step once a game minute between the table's hours; the weather and, when the
// weather says so, the fog take light away.
void env_processor_t::update_lighting(f32 azimuth, f32 elevation)
{
    i32 hour = 0, minutes = 0;
    sun_table_hour(time_of_day, &hour, &minutes);
    const i32 next = (hour + 1) % 24;
    const f32 frac = static_cast<f32>(minutes) / 60.0f;
    sun_hour = static_cast<f32>(hour) + frac;

    // An area without weather (the front end's scene, the trophy room) never loads the
    // parameters: without a sun table and a day its lit surfaces would be black, so it is lit
    // by a still, neutral light from high in the south-east instead.
    const bool still = !state.enabled;
    vec3 d0 = still ? vec3(still_towards[0], still_towards[1], still_towards[2])
                    : ypr_2_cartes(vec3(elevation, -azimuth, 0.0f));
    if (still) vec3_normalize(d0);
    vec3 blended[3];   // ambient, diffuse, specular [0, 1]
    for (i32 which = 0; which < 3; ++which) {
        const vec3* rows = sun_colours(which);
        blended[which] = rows ? vec3_lerp(rows[hour], rows[next], frac) * (1.0f / 255.0f) : vec3(0.0f, 0.0f, 0.0f);
    }
    if (still) {
        blended[0] = vec3(still_ambient, still_ambient, still_ambient);
        blended[1] = vec3(still_diffuse, still_diffuse, still_diffuse);
    }
    f32 gain = 1.0f;
    if (!still && elevation > 45.0f) {
        const f32 wave = 0.2f * std::sin(static_cast<f32>((time_of_day / 3600.0f - 45.0f) * 4.0f * rad_per_deg));
        gain = 1.0f + std::max(0.0f, wave - 0.4f * weather);
    }
    const f32 fa = update_sun_by_fog ? 0.7f * fog : 0.0f;
    const f32 fd = update_sun_by_fog ? 3.0f * fog : 0.0f;
    const vec3& a = blended[0];
    const vec3 d = blended[1] * gain;
    put_words(&sun_light, light_ambient_word, std::max(0.0f, a.x - 0.15f * weather - fa),
              std::max(0.0f, a.y - 0.15f * weather - fa), std::max(0.0f, a.z - 0.15f * weather - fa), 1.0f);
    put_words(&sun_light, light_diffuse_word, std::max(0.0f, d.x - 0.45f * weather - fd),
              std::max(0.0f, d.y - 0.45f * weather - fd), std::max(0.0f, d.z - 0.45f * weather - fd), 1.0f);
    put_words(&sun_light, light_vector_word, d0.x, d0.y, d0.z, 0.0f);

    vec3 sky_rgb;
    sky_colour(&sky_rgb);
    light_colour[0] = to_byte(sky_rgb.x);
    light_colour[1] = to_byte(sky_rgb.y);
    light_colour[2] = to_byte(sky_rgb.z);
    light_colour[3] = 255;
    set_cloud_colours();
    apply_light_colour_to_children();

    state.colour[0] = sky_rgb.x * fog_tint.x;
    state.colour[1] = sky_rgb.y * fog_tint.y;
    state.colour[2] = sky_rgb.z * fog_tint.z;
    // Only the blended ambient and diffuse light the scene: the specular stays dark.
    put_words(&sun_light, light_specular_word, 0.0f, 0.0f, 0.0f, 0.0f);

    vec3 dir = d0;
    vec3_normalize(dir);
    sun_dir = dir;
    sun_sprite.position = dir * sprite_distance;
    halo_sprite.position = dir * sprite_distance;

    if (elevation < 0.0f) {
        sun_visibility = 0.0f;
        halo_intensity = 0.0f;
        sun_size = 1.0f;
        sun_sprite.colour = 0;
    } else {
        const f32 vis = std::max(0.0f, 1.0f - 0.9f * weather - (update_sun_by_fog ? 8.0f * fog : 0.0f));
        sun_visibility = vis;
        halo_intensity = vis;
        sun_size = 1.0f;
        if (elevation < 20.0f) {
            sun_size = 2.0f - 0.05f * elevation;
            halo_intensity = vis * 0.05f * elevation;
        }
        const vec3 lit = get_triple(&sun_light, light_diffuse_word) * vis;
        sun_sprite.colour = env_colour_word(to_byte(lit.x), to_byte(lit.y), to_byte(lit.z), 255);
    }
    halo_sprite.colour = light_word();
}
