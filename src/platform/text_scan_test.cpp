// The test for the stops of a bulk run, against a byte-by-byte reading of its rule, on
// texts where the stops and the line ends fall at every place of a vector and a group.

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

/// A text of up to 300 bytes, lengths across several groups: mostly CR LF text, so that
/// a lone LF is as rare as the stops are, with up to two bytes of `alphabet` (few kinds of
/// byte, so that pairs of them come often) put anywhere.
std::string random_text(std::mt19937& random, const std::string& alphabet) {
  std::string text(random() % 300, 'x');
  for (std::size_t at = 0; at + 1 < text.size(); at += 2 + random() % 90) {
    text[at] = '\r';
    text[at + 1] = '\n';
  }
  for (int change = random() % 3; change > 0 && !text.empty(); --change) {
    text[random() % text.size()] = alphabet[random() % alphabet.size()];
  }
  return text;
}

TEST(TextScanTest, FindsTheFirstStopAsTheByteRuleDoes) {
  const std::string alphabet("ab\r\n\n*\0", 7);
  std::mt19937 random(25);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = random_text(random, alphabet);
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

TEST(TextScanTest, FindsTheStopOfAStoredRunAsTheByteRuleDoes) {
  // The bytes that may stop it fall at every place of a group and of the last bytes,
  // which are tested in the group that ends the text.
  const std::string alphabet("ab\r\n\n\0\032", 7);
  std::mt19937 random(26);
  for (int round = 0; round < 20000; ++round) {
    const std::string text = random_text(random, alphabet);
    ASSERT_EQ(find_stored_run_stop(text), expected_stored_stop(text)) << round;
  }
}

}  // namespace
}  // namespace brivel
