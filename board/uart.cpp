#include "board/uart.hpp"

#include <utility>

namespace board {

UartModel::UartModel(UartConfig config) : config_(std::move(config)) {}

void UartModel::reset() {
  console_.clear();
  log_.clear();
  dropped_ = 0;
  busy_left_ = 0;
  busy_next_ = 0;
}

void UartModel::record(const UartAccess& access) {
  if (log_.size() < config_.log_limit)
    log_.push_back(access);
  else
    ++dropped_;
}

uint32_t UartModel::line_status() {
  if (busy_left_ == 0) return kLsrIdle;
  --busy_left_;
  if (config_.busy_values.empty()) return 0;
  const uint32_t value = config_.busy_values[busy_next_];
  busy_next_ = (busy_next_ + 1) % config_.busy_values.size();
  return value;
}

uint32_t UartModel::read(uint32_t offset, unsigned width, bool cached, uint32_t pc,
                         bool& legal) {
  legal = !cached && offset == kLsrOffset && width == kUartAccessWidth;
  const uint32_t value = legal ? line_status() : 0;
  record({offset, width, false, value, pc});
  return value;
}

bool UartModel::write(uint32_t offset, unsigned width, uint32_t value, bool cached,
                      uint32_t pc) {
  const bool legal = !cached && offset == kThrOffset && width == kUartAccessWidth;
  record({offset, width, true, value, pc});
  if (legal) {
    const auto byte = static_cast<uint8_t>(value);
    console_.push_back(static_cast<char>(byte));
    if (sink) sink(byte);
    busy_left_ = config_.busy_reads;
    busy_next_ = 0;
  }
  return legal;
}

}  // namespace board
