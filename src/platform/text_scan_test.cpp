// The test for the stops of a bulk run and the copy with CRs, each against a byte-by-byte
// reading of its rule, on texts where the stops and the line ends fall at every place of a
// vector and a group.

#include "platform/text_scan.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>

namespace brivel {
namespace {

/// The rule read one byte at a time.
RunStop expected_stop(const std::string& text, bool stars) {
  RunStop found{text.size(), false};
  for (std::size_t at = 1; at < text.size(); ++at) {
    found.lone_line_feed = found.lone_line_feed || (text[at] == '\n' && text[at - 1] != '\r');
    const bool nul_after_lf = text[at] == '\0' && text[at - 1] == '\n';
    const bool second_star = stars && text[at] == '*' && text[at - 1] == '*';
    if (nul_after_lf || second_star) {
      found.at = at;
      return found;
    }
  }
  return found;
}

std::string width_name(const testing::TestParamInfo<Vectors>& width) {
  constexpr std::string_view kNames[] = {"Portable", "Narrow", "Wide"};
  return std::string(kNames[static_cast<int>(width.param)]);
}

/// A test run with each width of vector that this processor has.
class EachWidth : public testing::TestWithParam<Vectors> {
 protected:
  void SetUp() override {
    if (use_vectors(GetParam()) != GetParam()) GTEST_SKIP() << "this processor has no such vectors";
  }
  void TearDown() override { use_vectors(Vectors::kWide); }
};

INSTANTIATE_TEST_SUITE_P(Widths, EachWidth,
                         testing::Values(Vectors::kNone, Vectors::kNarrow, Vectors::kWide),
                         width_name);

TEST_P(EachWidth, FindsTheFirstStopAsTheByteRuleDoes) {
  // Few kinds of byte, so that pairs of them come often; lengths across several groups.
  const std::string alphabet("ab\r\n\n*\0", 7);
  std::mt19937 random(25);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 400, 'x');
    // Mostly CR LF text, so that a lone LF is as rare as the stops are.
    for (std::size_t at = 0; at + 1 < text.size(); at += 2 + random() % 90) {
      text[at] = '\r';
      text[at + 1] = '\n';
    }
    for (int change = random() % 3; change > 0 && !text.empty(); --change) {
      text[random() % text.size()] = alphabet[random() % alphabet.size()];
    }
    for (const bool stars : {false, true}) {
      const RunStop want = expected_stop(text, stars);
      const RunStop got = find_run_stop(text, stars);
      ASSERT_EQ(got.at, want.at) << round << " stars " << stars;
      // A lone LF before the stop must be told; one after it may be.
      if (want.lone_line_feed) {
        ASSERT_TRUE(got.lone_line_feed) << round << " stars " << stars;
      }
    }
  }
}

/// The copy with CRs made one byte at a time, with all the room it needs.
std::string expected_copy(const std::string& text, bool pairs_kept, bool after_cr) {
  std::string made;
  for (const char byte : text) {
    if (byte == '\n' && !(pairs_kept && after_cr)) made.push_back('\r');
    made.push_back(byte);
    after_cr = byte == '\r';
  }
  return made;
}

TEST_P(EachWidth, CopiesWithCrsAsTheByteRuleDoesInAnyRoom) {
  const std::string alphabet("ab\r\n\n\n");
  std::mt19937 random(26);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 500, 'x');
    for (char& byte : text) {
      if (random() % 4 == 0) byte = alphabet[random() % alphabet.size()];
    }
    const bool pairs_kept = random() % 2 == 0;
    const bool after_cr = random() % 2 == 0;
    // Rooms from the least that takes a byte to more than any text needs.
    const std::size_t room = 2 + random() % 700;
    std::string out(room + 1, '#');
    std::string made;
    std::string_view rest(text);
    bool before = after_cr;
    while (!rest.empty()) {
      const CrCopy copy = copy_with_crs(rest, out.data(), room, pairs_kept, before);
      ASSERT_GT(copy.taken, 0u) << round;
      ASSERT_LE(copy.made, room) << round;
      ASSERT_EQ(out[room], '#') << round << ": written past the room";
      made.append(out, 0, copy.made);
      rest.remove_prefix(copy.taken);
      before = copy.after_cr;
    }
    ASSERT_EQ(made, expected_copy(text, pairs_kept, after_cr)) << round;
  }
}

}  // namespace
}  // namespace brivel
