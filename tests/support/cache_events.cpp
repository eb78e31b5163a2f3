#include "tests/support/cache_events.hpp"

namespace boot_test {

std::vector<board::CacheEvent> line_events(uint32_t first, uint32_t last) {
  std::vector<board::CacheEvent> events;
  for (uint32_t line = first;; line += cache_line_size) {
    events.push_back({board::CacheEventKind::Cache, 0, hit_writeback_inv_d, line});
    events.push_back({board::CacheEventKind::Cache, 0, hit_invalidate_i, line});
    if (line == last) break;
  }
  return events;
}

board::CacheEvent sync_event() { return {board::CacheEventKind::Sync, 0, 0, 0}; }

board::CacheEvent hazard_jump_event(uint32_t target, unsigned link_register) {
  return {board::CacheEventKind::HazardJump, 0, link_register, target};
}

std::vector<board::CacheEvent> without_pc(std::vector<board::CacheEvent> events) {
  for (auto& e : events) e.pc = 0;
  return events;
}

}  // namespace boot_test
