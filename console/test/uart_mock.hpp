// The host side of console/mmio.hpp and console/halt.hpp: a recording mock of
// the UART's registers and a halt that throws.
//
// Every mmio_read32/mmio_write32 of the console is recorded in order. Loads of
// the line status register return scripted values first and then lsr_idle;
// loads of any other address return 0 (and show up in the record, which the
// protocol check rejects). console_halt throws ConsoleHalted, so a test sees
// the fatal path end and goes on.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace console_test {

inline constexpr uintptr_t thr_address = 0xB8020000;
inline constexpr uintptr_t lsr_address = 0xB8020014;
inline constexpr uint32_t lsr_thre = 0x20;
// What an idle UART's line status reads: THRE and TEMT set.
inline constexpr uint32_t lsr_idle = 0x60;

struct RegisterAccess {
  enum class Kind { load, store };
  Kind kind;
  uintptr_t address;
  uint32_t value;  // the value loaded or stored

  bool operator==(const RegisterAccess&) const = default;
};

inline RegisterAccess lsr_load(uint32_t value) {
  return {RegisterAccess::Kind::load, lsr_address, value};
}
inline RegisterAccess thr_store(uint32_t value) {
  return {RegisterAccess::Kind::store, thr_address, value};
}

void PrintTo(const RegisterAccess& access, std::ostream* out);

// Forgets every access and the script.
void mock_reset();
// The values that the next loads of the LSR return, in this order.
void mock_script_lsr(std::vector<uint32_t> values);
// How many scripted values are still unread.
size_t mock_script_left();

const std::vector<RegisterAccess>& mock_accesses();
// The words stored in the THR, in order.
std::vector<uint32_t> thr_words();
// What went out on the line: bits 0 to 7 of every word stored in the THR.
std::string line();

// The console's transmit protocol over the whole record: only LSR loads
// and THR stores; every store comes right after a load that found THRE set,
// and after every store the LSR is loaded until THRE is set again before
// anything else is stored or the record ends.
testing::AssertionResult follows_uart_protocol();

// Thrown by the host's console_halt.
struct ConsoleHalted {};

// Starts every test with an empty record and no script.
class UartTest : public testing::Test {
 protected:
  void SetUp() override { mock_reset(); }
};

}  // namespace console_test
