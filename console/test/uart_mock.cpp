#include "console/test/uart_mock.hpp"

#include <deque>
#include <iomanip>
#include <ostream>
#include <utility>

#include "console/halt.hpp"
#include "console/mmio.hpp"

namespace console_test {
namespace {

std::vector<RegisterAccess> accesses;
std::deque<uint32_t> lsr_script;

}  // namespace

void PrintTo(const RegisterAccess& access, std::ostream* out) {
  *out << (access.kind == RegisterAccess::Kind::load ? "load " : "store ") << std::hex << "0x"
       << access.address << " = 0x" << access.value << std::dec;
}

void mock_reset() {
  accesses.clear();
  lsr_script.clear();
}

void mock_script_lsr(std::vector<uint32_t> values) {
  lsr_script.assign(values.begin(), values.end());
}

size_t mock_script_left() { return lsr_script.size(); }

const std::vector<RegisterAccess>& mock_accesses() { return accesses; }

std::vector<uint32_t> thr_words() {
  std::vector<uint32_t> words;
  for (const RegisterAccess& access : accesses) {
    if (access.kind == RegisterAccess::Kind::store && access.address == thr_address) {
      words.push_back(access.value);
    }
  }
  return words;
}

std::string line() {
  std::string bytes;
  for (const uint32_t word : thr_words()) {
    bytes.push_back(static_cast<char>(word & 0xFF));
  }
  return bytes;
}

testing::AssertionResult follows_uart_protocol() {
  bool thre_seen = false;  // the latest LSR load found THRE set
  bool store_pending = false;  // a store has not yet been followed by THRE
  for (size_t i = 0; i < accesses.size(); ++i) {
    const RegisterAccess& access = accesses[i];
    if (access.kind == RegisterAccess::Kind::load && access.address == lsr_address) {
      thre_seen = (access.value & lsr_thre) != 0;
      if (thre_seen) {
        store_pending = false;
      }
    } else if (access.kind == RegisterAccess::Kind::store && access.address == thr_address) {
      if (store_pending) {
        return testing::AssertionFailure()
               << "access " << i << ": THR store before THRE was seen after the previous one";
      }
      if (!thre_seen) {
        return testing::AssertionFailure()
               << "access " << i << ": THR store not right after an LSR load with THRE set";
      }
      thre_seen = false;
      store_pending = true;
    } else {
      return testing::AssertionFailure()
             << "access " << i << ": " << testing::PrintToString(access)
             << " is neither an LSR load nor a THR store";
    }
  }
  if (store_pending) {
    return testing::AssertionFailure() << "the last THR store is not followed by THRE";
  }
  return testing::AssertionSuccess();
}

}  // namespace console_test

using console_test::RegisterAccess;

uint32_t mmio_read32(uintptr_t address) {
  uint32_t value = 0;
  if (address == console_test::lsr_address) {
    value = console_test::lsr_idle;
    if (!console_test::lsr_script.empty()) {
      value = console_test::lsr_script.front();
      console_test::lsr_script.pop_front();
    }
  }
  console_test::accesses.push_back({RegisterAccess::Kind::load, address, value});
  return value;
}

void mmio_write32(uintptr_t address, uint32_t value) {
  console_test::accesses.push_back({RegisterAccess::Kind::store, address, value});
}

void console_halt() { throw console_test::ConsoleHalted{}; }
