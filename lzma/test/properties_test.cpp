// The properties byte: splitting, rejection, and what is never read.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>

#include "lzma/lzma.hpp"

namespace {

constexpr DecoderState untouched{77, 88, 99, nullptr};

bool same(const DecoderState& a, const DecoderState& b) {
  return a.lc == b.lc && a.lp == b.lp && a.pb == b.pb && a.probs == b.probs;
}

// Two pages: the first readable, the second PROT_NONE, so that any read
// past the chosen readable bytes faults.
class GuardedBytes {
 public:
  GuardedBytes() {
    page_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    void* p = mmap(nullptr, 2 * page_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) std::abort();
    base_ = static_cast<uint8_t*>(p);
    if (mprotect(base_ + page_, page_, PROT_NONE) != 0) std::abort();
  }
  ~GuardedBytes() { munmap(base_, 2 * page_); }
  // Address of the first unreadable byte.
  const uint8_t* guard() const { return base_ + page_; }
  // The last readable byte of the first page, set to value.
  const uint8_t* last_readable(uint8_t value) {
    base_[page_ - 1] = value;
    return base_ + page_ - 1;
  }

 private:
  size_t page_;
  uint8_t* base_;
};

TEST(ReadProperties, SplitsEveryValidByte) {
  struct Case {
    uint8_t byte;
    uint32_t lc, lp, pb;
  };
  const Case cases[] = {
      {0x6d, 1, 2, 2}, {0x5d, 3, 0, 2}, {0, 0, 0, 0},  {224, 8, 4, 4},
      {8, 8, 0, 0},    {9, 0, 1, 0},    {45, 0, 0, 1}, {44, 8, 4, 0},
  };
  for (const Case& c : cases) {
    const uint8_t bytes[5] = {c.byte, 0xFF, 0xFF, 0xFF, 0xFF};
    DecoderState d = untouched;
    ASSERT_EQ(lzma_read_properties(&d, bytes, 5), 0) << int(c.byte);
    EXPECT_EQ(d.lc, c.lc) << int(c.byte);
    EXPECT_EQ(d.lp, c.lp) << int(c.byte);
    EXPECT_EQ(d.pb, c.pb) << int(c.byte);
    EXPECT_EQ(d.probs, nullptr) << "probs is not the properties' business";
  }
  // And the whole range round-trips through (pb * 5 + lp) * 9 + lc.
  for (uint32_t x = 0; x < 225; ++x) {
    const uint8_t bytes[5] = {static_cast<uint8_t>(x)};
    DecoderState d = untouched;
    ASSERT_EQ(lzma_read_properties(&d, bytes, 5), 0);
    ASSERT_TRUE(d.lc <= 8 && d.lp <= 4 && d.pb <= 4) << x;
    EXPECT_EQ((d.pb * 5 + d.lp) * 9 + d.lc, x);
  }
}

TEST(ReadProperties, RejectsBytesFrom225AndLeavesRecord) {
  for (uint32_t x = 225; x < 256; ++x) {
    const uint8_t bytes[5] = {static_cast<uint8_t>(x)};
    DecoderState d = untouched;
    EXPECT_EQ(lzma_read_properties(&d, bytes, 5), 1) << x;
    EXPECT_TRUE(same(d, untouched)) << x;
  }
}

TEST(ReadProperties, ShortCountIsRejectedWithoutReading) {
  GuardedBytes mem;
  // A pointer right at the unreadable page: any read would fault.
  for (int32_t count : {4, 1, 0, -1, INT32_MIN}) {
    DecoderState d = untouched;
    EXPECT_EQ(lzma_read_properties(&d, mem.guard(), count), 1) << count;
    EXPECT_TRUE(same(d, untouched)) << count;
  }
}

TEST(ReadProperties, ReadsOnlyTheFirstByte) {
  GuardedBytes mem;
  // Only the properties byte is readable; the four after it would fault.
  DecoderState d = untouched;
  EXPECT_EQ(lzma_read_properties(&d, mem.last_readable(0x6d), 5), 0);
  EXPECT_EQ(d.lc, 1u);
  EXPECT_EQ(d.lp, 2u);
  EXPECT_EQ(d.pb, 2u);
}

}  // namespace
