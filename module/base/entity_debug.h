// Names of entities in the physics processor's debug messages.
#pragma once

class entity_base_t;

// "name:address" of the entity, or "null". The text lives in one static buffer of 256 bytes
// that the next call overwrites.
const char* entity_debug_name(const void* entity);
// True when the entity's name equals name without regard to case; false without an entity.
bool entity_name_is(const void* entity, const char* name);
