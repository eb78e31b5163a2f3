// The decoder's target build on the emulated board gives the same bytes,
// counts and result as its host build, stream for stream.

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "lzma/lzma.hpp"
#include "lzma/test/symbol_encoder.hpp"
#include "tests/support/images.hpp"
#include "tests/support/target_functions.hpp"

namespace {

using lzma_test::Properties;

// Runs one LZMA stream through two builds of the same decoder and requires identical outcomes. A
// StreamCase makes a Stream; decode_on_host and decode_on_board each turn it into an Outcome, and
// the parameterised test compares them field by field. Both sides fill the output buffer with 0xcc
// first, so bytes that the decoder leaves unwritten are compared too. The streams include broken
// and cut ones, where both builds must stop at the same point with the same result.
struct Stream {
  std::string name;
  Properties props;
  std::vector<uint8_t> data;  // range-coded, no header
  uint32_t out_size;
};

struct Outcome {
  int32_t result;
  uint32_t in_used;
  uint32_t out_used;
  std::vector<uint8_t> out;
  bool operator==(const Outcome&) const = default;
};

Outcome decode_on_host(const Stream& s) {
  DecoderState state{s.props.lc, s.props.lp, s.props.pb, nullptr};
  std::vector<uint32_t> table(lzma_table_entries(s.props.lc, s.props.lp));
  // The state only points at the table, so the vector has to live until lzma_decode returns.
  state.probs = table.data();
  Outcome o{};
  o.out.assign(s.out_size, 0xcc);
  o.result = lzma_decode(&state, s.data.data(), static_cast<uint32_t>(s.data.size()), &o.in_used,
                         o.out.data(), s.out_size, &o.out_used);
  return o;
}

Outcome decode_on_board(const Stream& s) {
  // The state takes four words, 0x81000000 to 0x8100000f, so the counts follow directly. The table
  // has almost 16 MiB before the input begins, and the input 8 MiB before the output; a longer
  // stream would run into the output buffer.
  constexpr uint32_t state_address = 0x81000000;
  constexpr uint32_t counts_address = 0x81000010;
  constexpr uint32_t table_address = 0x81000100;
  constexpr uint32_t in_address = 0x82000000;
  constexpr uint32_t out_address = 0x82800000;

  const boot_test::Image& image = boot_test::demo_image();
  board::Board b;
  b.load_elf(boot_test::read_file(image.linked_path()));
  // The words at offsets 0, 4, 8 and 12 follow the field order of the host's initialiser, with
  // 32-bit pointers; a change to DecoderState must be repeated here.
  b.write_word(state_address + 0, s.props.lc);
  b.write_word(state_address + 4, s.props.lp);
  b.write_word(state_address + 8, s.props.pb);
  b.write_word(state_address + 12, table_address);
  b.write_memory(in_address, s.data);
  b.write_memory(out_address, std::vector<uint8_t>(s.out_size, 0xcc));
  // A count that the decoder never writes keeps this value and so differs from the host's, which
  // starts at 0.
  b.write_word(counts_address, 0xdeadbeef);
  b.write_word(counts_address + 4, 0xdeadbeef);

  // Same order as the host call, with board addresses for pointers; the consumed count goes to the
  // first count word and the produced count to the second.
  const std::vector<uint32_t> args = {state_address, in_address, static_cast<uint32_t>(s.data.size()),
                                      counts_address, out_address, s.out_size, counts_address + 4};
  board::CallOptions options;
  // The real-code streams decode to 192 KiB, which takes many emulated instructions.
  options.max_instructions = 1'000'000'000;
  const auto call = b.call(boot_test::function_address(image, "lzma_decode"), args, options);
  EXPECT_TRUE(call.returned()) << call.stop.message;
  Outcome o{};
  o.result = static_cast<int32_t>(call.v0);
  o.in_used = b.read_word(counts_address);
  o.out_used = b.read_word(counts_address + 4);
  o.out = b.read_memory(out_address, s.out_size);
  return o;
}

// Each case makes its stream when it runs, so that listing the tests needs
// no build products.
struct StreamCase {
  std::string name;
  std::function<Stream()> make;
};
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.name; }

const Properties loader_props{1, 2, 2};

// out_size is given apart from the symbols, so a case can ask for fewer bytes than the symbols
// produce, or for more.
StreamCase symbols_case(std::string name, Properties p, std::function<std::vector<lzma_test::Symbol>()> symbols,
                        uint32_t out_size) {
  return {name, [=] { return Stream{name, p, lzma_test::encode_symbols(p, symbols()), out_size}; }};
}

std::vector<uint8_t> real_code() {
  std::vector<uint8_t> code = boot_test::realistic_kernel();
  code.resize(192 * 1024);
  return code;
}

StreamCase real_code_case(Properties p) {
  const std::string name = "real_code_lc" + std::to_string(p.lc) + "_lp" + std::to_string(p.lp) + "_pb" +
                           std::to_string(p.pb);
  return {name, [=] {
            const auto code = real_code();
            return Stream{name, p, lzma_test::encode_data(p, code, false), static_cast<uint32_t>(code.size())};
          }};
}

std::vector<StreamCase> stream_cases() {
  using namespace lzma_test;
  // One literal and a match of 4 make 5 bytes, so an out_size of 3 ends the output two bytes into
  // the match. A distance of 2 after a single literal points before the first output byte. The
  // end_marker_first stream ends with none of its 10 bytes made.
  return {
      symbols_case("literal_then_match_at_distance_1", loader_props,
                   [] { return std::vector<Symbol>{literal(0x41), match(1, 4)}; }, 5),
      symbols_case("match_cut_by_out_size", loader_props,
                   [] { return std::vector<Symbol>{literal(0x41), match(1, 4)}; }, 3),
      symbols_case("match_beyond_the_window", loader_props,
                   [] { return std::vector<Symbol>{literal(0x41), match(2, 2)}; }, 3),
      symbols_case("matched_literal", loader_props,
                   [] { return std::vector<Symbol>{literal(0xff), literal(0x00), match(2, 2), literal(0xdf)}; }, 5),
      symbols_case("end_marker_first", loader_props, [] { return std::vector<Symbol>{end_marker()}; }, 10),
      symbols_case("far_match_and_longest_length", {0, 0, 0},
                   [] {
                     std::vector<Symbol> s;
                     for (int i = 0; i < 65537; ++i) s.push_back(literal(static_cast<uint8_t>(i * 13)));
                     // After 65537 literals this distance reaches back to the very first byte, and
                     // 273 is the longest match LZMA can code, giving 65810 bytes in all.
                     s.push_back(match(65537, 273));
                     return s;
                   },
                   65537 + 273),
      real_code_case(loader_props),
      real_code_case({3, 0, 2}),
      real_code_case({8, 4, 4}),
      real_code_case({0, 4, 0}),
      {"real_code_cut_in_half",
       [] {
         const auto code = real_code();
         auto stream = lzma_test::encode_data(loader_props, code, false);
         // The full output size is still requested, so both builds run out of input partway.
         stream.resize(stream.size() / 2);
         return Stream{"real_code_cut_in_half", loader_props, stream, static_cast<uint32_t>(code.size())};
       }},
  };
}

class DecoderOnBoard : public testing::TestWithParam<StreamCase> {};

TEST_P(DecoderOnBoard, AgreesWithTheHostBuild) {
  const Stream s = GetParam().make();
  const Outcome host = decode_on_host(s);
  const Outcome target = decode_on_board(s);
  EXPECT_EQ(target.result, host.result);
  EXPECT_EQ(target.in_used, host.in_used);
  EXPECT_EQ(target.out_used, host.out_used);
  EXPECT_TRUE(target.out == host.out) << "decoded bytes differ";
}

INSTANTIATE_TEST_SUITE_P(Streams, DecoderOnBoard, testing::ValuesIn(stream_cases()),
                         [](const testing::TestParamInfo<StreamCase>& row) { return row.param.name; });

}  // namespace
