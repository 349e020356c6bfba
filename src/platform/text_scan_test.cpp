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

/// A text of up to 400 bytes, lengths across several groups: mostly CR LF text, so that
/// a lone LF is as rare as the stops are, with up to two bytes of `alphabet` (few kinds of
/// byte, so that pairs of them come often) put anywhere.
std::string crlf_text(std::mt19937& random, const std::string& alphabet) {
  std::string text(random() % 400, 'x');
  for (std::size_t at = 0; at + 1 < text.size(); at += 2 + random() % 90) {
    text[at] = '\r';
    text[at + 1] = '\n';
  }
  for (int change = random() % 3; change > 0 && !text.empty(); --change) {
    text[random() % text.size()] = alphabet[random() % alphabet.size()];
  }
  return text;
}

TEST_P(EachWidth, FindsTheFirstStopAsTheByteRuleDoes) {
  const std::string alphabet("ab\r\n\n*\0", 7);
  std::mt19937 random(25);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = crlf_text(random, alphabet);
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

/// The stop of a run of lines kept as stored, read one byte at a time: the text begins
/// where a line begins, as after an LF.
std::size_t expected_stored_stop(const std::string& text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char before = at == 0 ? '\n' : text[at - 1];
    const bool nul_first = text[at] == '\0' && before == '\n';
    const bool lone_lf = text[at] == '\n' && before != '\r';
    if (nul_first || lone_lf || text[at] == '\032') return at;
  }
  return text.size();
}

TEST_P(EachWidth, FindsTheStopOfAStoredRunAsTheByteRuleDoes) {
  // The bytes that may stop it fall at every place of a group and of the last bytes,
  // which are tested in the group that ends the text.
  const std::string alphabet("ab\r\n\n\0\032", 7);
  std::mt19937 random(26);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = crlf_text(random, alphabet);
    ASSERT_EQ(find_stored_run_stop(text), expected_stored_stop(text)) << round;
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

/// A text of up to `longest` bytes of 'x', about one in `one_in` of them from `alphabet`.
std::string random_text(std::mt19937& random, std::size_t longest, const std::string& alphabet,
                        unsigned one_in) {
  std::string text(random() % longest, 'x');
  for (char& byte : text) {
    if (random() % one_in == 0) byte = alphabet[random() % alphabet.size()];
  }
  return text;
}

TEST_P(EachWidth, CopiesWithCrsAsTheByteRuleDoesInAnyRoom) {
  const std::string alphabet("ab\r\n\n\n");
  std::mt19937 random(26);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = random_text(random, 500, alphabet, 4);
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

TEST_P(EachWidth, CopiesTheWholeLinesBeforeTheStopInAnyRoom) {
  // Mostly CR LF and LF lines, with the stops (a NUL after an LF, "**") now and then.
  const std::string alphabet("ab\r\n\n\n**\0", 9);
  std::mt19937 random(27);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = random_text(random, 600, alphabet, 8);
    const bool stars = random() % 2 == 0;
    const std::size_t stop = text.empty() || text[0] == '\0' ? 0 : expected_stop(text, stars).at;
    const std::size_t last_lf = stop == 0 ? std::string::npos : text.rfind('\n', stop - 1);
    const std::string lines = text.substr(0, last_lf == std::string::npos ? 0 : last_lf + 1);
    const std::size_t room = 2 + random() % 800;
    std::string out(room + 1, '#');
    std::string made;
    std::size_t taken = 0;
    for (;;) {
      const LinesCopy copy =
          copy_lines_with_crs(std::string_view(text).substr(taken), out.data(), room, stars);
      ASSERT_LE(copy.made, room) << round;
      ASSERT_EQ(out[room], '#') << round << ": written past the room";
      made.append(out, 0, copy.made);
      taken += copy.taken;
      if (copy.stopped || copy.taken == 0) break;
    }
    // Whole lines only, and all of them unless the room cannot hold the next one.
    ASSERT_LE(taken, lines.size()) << round;
    ASSERT_TRUE(taken == 0 || text[taken - 1] == '\n') << round;
    ASSERT_EQ(made, expected_copy(text.substr(0, taken), true, false)) << round;
    if (taken < lines.size()) {
      const std::size_t next_lf = text.find('\n', taken);
      ASSERT_GT(expected_copy(text.substr(taken, next_lf + 1 - taken), true, false).size(),
                room / 2)
          << round << ": a line that fits was left";
    }
  }
}

TEST_P(EachWidth, FindsTheLastLineFeedAsASearchFromTheEndDoes) {
  // The LFs fall at every place of a chunk, and texts shorter than one are searched too.
  std::mt19937 random(28);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = random_text(random, 100, "ab\r\n", 8);
    ASSERT_EQ(find_last_line_feed(text), text.rfind('\n')) << round;
  }
}

}  // namespace
}  // namespace brivel
