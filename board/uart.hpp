// The transmit side of the SoC's 16550-style UART as the program under test
// sees it: a holding register it stores characters into and a line status
// register it polls. Every access is logged; any access other than a 32-bit
// load of LSR or a 32-bit store of THR is illegal.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace board {

constexpr uint32_t kUartPhysicalBase = 0x18020000;
constexpr uint32_t kUartWindowBytes = 0x1000;  // one page, the whole register block
constexpr uint32_t kThrOffset = 0x00;
constexpr uint32_t kLsrOffset = 0x14;
constexpr uint32_t kLsrThre = 0x20;  // holding register empty
constexpr uint32_t kLsrIdle = 0x60;  // THRE and TEMT: nothing being sent
constexpr unsigned kUartAccessWidth = 4;

struct UartConfig {
  // After each character, this many LSR reads return busy values.
  unsigned busy_reads = 0;
  // The busy values, used in turn; none has THRE set.
  std::vector<uint32_t> busy_values = {0x00, 0x40, 0xDF};
  // The access log stops growing here; UartModel::dropped() counts the rest.
  size_t log_limit = 1u << 20;
};

struct UartAccess {
  uint32_t offset;  // from the register block's base
  unsigned width;   // bytes
  bool write;
  uint32_t value;   // stored, or returned by the load
  uint32_t pc;      // the instruction that made the access, as far as known
  bool operator==(const UartAccess&) const = default;
};

class UartModel {
 public:
  explicit UartModel(UartConfig config);

  // A load; returns the value read. `legal` is cleared for an illegal access
  // (which reads 0). `cached` marks an access through KSEG0.
  uint32_t read(uint32_t offset, unsigned width, bool cached, uint32_t pc, bool& legal);
  // A store; returns whether it was legal. A legal THR store sends the low
  // 8 bits of the value to the console.
  bool write(uint32_t offset, unsigned width, uint32_t value, bool cached, uint32_t pc);

  // Forget the console, the log and any busy period.
  void reset();

  const std::string& console() const { return console_; }
  const std::vector<UartAccess>& log() const { return log_; }
  size_t dropped() const { return dropped_; }

  std::function<void(uint8_t)> sink;

 private:
  void record(const UartAccess& access);
  uint32_t line_status();

  UartConfig config_;
  std::string console_;
  std::vector<UartAccess> log_;
  size_t dropped_ = 0;
  unsigned busy_left_ = 0;  // busy LSR reads still to come
  size_t busy_next_ = 0;    // index into busy_values of the next one
};

}  // namespace board
