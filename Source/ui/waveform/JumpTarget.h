#pragma once

#include <cstdint>

/** The jump target (an output-sample position) that names no position: its jump button is off. */
constexpr std::uint64_t noJumpTarget = ~std::uint64_t{0};
