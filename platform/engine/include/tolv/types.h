// Fixed-width names used across the host, the engine library and the game module.
#pragma once

#include <cstddef>
#include <cstdint>

using i8 = std::int8_t;
using u8 = std::uint8_t;
using i16 = std::int16_t;
using u16 = std::uint16_t;
using i32 = std::int32_t;
using u32 = std::uint32_t;
using i64 = std::int64_t;
using u64 = std::uint64_t;
using f32 = float;
using f64 = double;

// Symbols of the engine library and of the host runtime that other binaries import.
#define TOLV_API __attribute__((visibility("default")))
