// Illegal UART accesses, unmapped accesses and CPU exceptions stop the run
// with the faulting instruction's address and the data address.
#include <gtest/gtest.h>

#include <ostream>

#include "board/board.hpp"
#include "programs.hpp"

namespace board {
namespace {

struct FaultCase {
  const char* function;  // in faults.S; the fault is at <function>_at
  FaultKind kind;
  uint32_t address;
};
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.function; }

class Faults : public testing::TestWithParam<FaultCase> {};

TEST_P(Faults, StopAtTheFaultingInstruction) {
  const FaultCase& c = GetParam();
  Board b;
  test::load_elf(b, "faults");
  const std::string at = std::string(c.function) + "_at";
  const auto result = b.call(c.function);
  EXPECT_EQ(result.stop.reason, StopReason::Fault);
  EXPECT_EQ(result.stop.fault, c.kind) << result.stop.message;
  EXPECT_EQ(result.stop.pc, b.symbol_address(at)) << result.stop.message;
  EXPECT_EQ(result.stop.address, c.address);
  EXPECT_TRUE(b.console().empty());
  if (c.kind == FaultKind::UartAccess) {
    // The log holds the legal LSR read, then the faulting access, last.
    ASSERT_EQ(b.uart_log().size(), 2u);
    EXPECT_EQ(b.uart_log()[0].pc, b.symbol_address(at) - 4);
    EXPECT_EQ(b.uart_log()[1].pc, b.symbol_address(at));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, Faults,
    testing::Values(FaultCase{"thr_byte_store", FaultKind::UartAccess, 0xB8020000},
                    FaultCase{"thr_half_store", FaultKind::UartAccess, 0xB8020000},
                    FaultCase{"lsr_byte_load", FaultKind::UartAccess, 0xB8020017},
                    FaultCase{"thr_word_load", FaultKind::UartAccess, 0xB8020000},
                    FaultCase{"lsr_word_store", FaultKind::UartAccess, 0xB8020014},
                    FaultCase{"other_register", FaultKind::UartAccess, 0xB8020008},
                    FaultCase{"cached_thr_store", FaultKind::UartAccess, 0x98020000},
                    FaultCase{"unmapped_load", FaultKind::UnmappedRead, 0x84000000},
                    FaultCase{"unmapped_store", FaultKind::UnmappedWrite, 0x84000010},
                    FaultCase{"misaligned_load", FaultKind::CpuException, 0x80001002},
                    FaultCase{"kseg2_store", FaultKind::UnmappedWrite, 0xC0000008},
                    FaultCase{"breakpoint", FaultKind::CpuException, 0}),
    [](const auto& test_info) { return std::string(test_info.param.function); });

TEST(Faults, ByteStoreToThrIsReportedAsSuchAndSendsNothing) {
  Board b;
  test::load_elf(b, "faults");
  b.call("thr_byte_store");
  const UartAccess& last = b.uart_log().back();
  EXPECT_TRUE(last.write);
  EXPECT_EQ(last.width, 1u);
  EXPECT_EQ(last.offset, kThrOffset);
  EXPECT_NE(b.stop().message.find("8-bit store to THR"), std::string::npos) << b.stop().message;
}

TEST(Faults, ExceptionNumberIsKept) {
  Board b;
  test::load_elf(b, "faults");
  EXPECT_EQ(b.call("breakpoint").stop.exception, 18);
  EXPECT_EQ(b.call("misaligned_load").stop.exception, 12);
}

TEST(Faults, FetchOutsideRamStopsAtThatAddress) {
  Board b;
  const auto result = b.call(0x90000000);  // physical 256 MiB: nothing there
  EXPECT_EQ(result.stop.fault, FaultKind::UnmappedFetch);
  EXPECT_EQ(result.stop.pc, 0x90000000u);
}

TEST(Faults, LegalAccessesAfterAFaultingCallWorkAgain) {
  Board b;
  test::load_elf(b, "faults");
  b.call("thr_byte_store");
  const auto result = b.call("legal_putc", std::vector<uint32_t>{'A'});
  EXPECT_TRUE(result.returned()) << result.stop.message;
  EXPECT_EQ(b.console(), "A");
}

}  // namespace
}  // namespace board

namespace board {
namespace {

// With ERL clear, the low 2 GB are mapped through the TLB, which holds
// nothing: a load there is a TLB miss at that instruction.
TEST(Faults, MappedSegmentWithoutTlbEntryIsATlbMiss) {
  Config config;
  config.status = 0x10000000;  // kernel mode, ERL and EXL clear
  Board b(config);
  test::load_elf(b, "faults");
  const auto result = b.call("kuseg_load");
  EXPECT_EQ(result.stop.reason, StopReason::Fault);
  EXPECT_EQ(result.stop.pc, b.symbol_address("kuseg_load_at")) << result.stop.message;
  EXPECT_EQ(result.stop.address, 0x100u);
}

}  // namespace
}  // namespace board
