// Expected cache maintenance, as the board logs it.
#pragma once

#include <cstdint>
#include <vector>

#include "board/board.hpp"

namespace boot_test {

constexpr unsigned hit_writeback_inv_d = 0x15;
constexpr unsigned hit_invalidate_i = 0x10;
constexpr uint32_t cache_line_size = 32;

// The events of maintenance over the lines first..last (both included),
// line by line, the data cache first; PCs are 0.
std::vector<board::CacheEvent> line_events(uint32_t first, uint32_t last);

// A SYNC (type 0) and a jump with a hazard barrier to `target` that links
// in `link_register` (0 for JR.HB); PCs are 0.
board::CacheEvent sync_event();
board::CacheEvent hazard_jump_event(uint32_t target, unsigned link_register);
constexpr unsigned return_address_register = 31;

// The events with their PCs set to 0, to compare with line_events.
std::vector<board::CacheEvent> without_pc(std::vector<board::CacheEvent> events);

}  // namespace boot_test
