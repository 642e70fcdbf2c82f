/*
 * Reads numbers from definition values and holds them to a range: file_checked_int parses with
 * file_leading_number, and a value outside goes through file_clamped and is reported by
 * file_report_clamped.
 */
#include "module/base/file_number.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

#include "module/base/host_table.h"
#include "tolv/def_obj.h"
#include "tolv/entity.h"

bool file_leading_number(const char* text, f64* out)
{
    char* end = nullptr;
    *out = std::strtod(text, &end);
    // Trailing text is ignored, so "12abc" gives 12.
    if (end != text) return true;
    if (strcasecmp(text, "true") == 0 || strcasecmp(text, "false") == 0) *out = 0.0;
    return strcasecmp(text, "true") == 0 || strcasecmp(text, "false") == 0;
}

f64 file_clamped(f64 v, f64 low, f64 high, f64 fallback)
{
    // NaN fails both comparisons below and would come out unclamped.
    if (std::isnan(v)) return fallback;
    return v < low ? low : (v > high ? high : v);
}

void file_report_clamped(entity_t* reporter, const char* file, const char* field, const char* written,
                         const char* used)
{
    if (reporter) reporter->warning("%s: %s = %s is out of range; %s is used", file, field, written, used);
    else host->warning("%s: %s = %s is out of range; %s is used", file, field, written, used);
}

bool file_checked_int(entity_t* reporter, const def_obj_t* object, const char* key, i32 index, i32 low, i32 high,
                      i32 fallback, const char* file, const char* field, i32* out)
{
    const char* text = object ? object->get_value(key, index) : nullptr;
    *out = fallback;
    // A missing value takes the fallback silently.
    if (!text) return false;
    f64 v = 0.0;
    // Unreadable text becomes NaN, which fails the range test and ends as the reported fallback.
    // With a range of 0 to 10, "10.5" gives 10 and true.
    if (!file_leading_number(text, &v)) v = NAN;
    // Compared as read: a double beyond the integers would not convert.
    if (v >= static_cast<f64>(low) && v <= static_cast<f64>(high)) {
        *out = object->get_int(key, fallback, index);
        return false;
    }
    *out = static_cast<i32>(file_clamped(v, static_cast<f64>(low), static_cast<f64>(high), static_cast<f64>(fallback)));
    char used[16];
    std::snprintf(used, sizeof used, "%d", *out);
    file_report_clamped(reporter, file, field, text, used);
    return true;
}
