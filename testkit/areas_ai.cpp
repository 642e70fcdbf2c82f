/*
 * Serializes the areas and pairs the bytes with their path.
 */
#include "testkit/areas_ai.h"

testkit_file_t testkit_areas_ai(const std::string& path, const std::vector<area_record_t>& areas)
{
    return {path, areas_ai_bytes(areas)};
}
