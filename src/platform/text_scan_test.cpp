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

TEST(TextScanTest, FindsTheFirstStopAsTheByteRuleDoes) {
  // Few kinds of byte, so that pairs of them come often; lengths across several groups.
  const std::string alphabet("ab\r\n\n*\0", 7);
  std::mt19937 random(25);
  for (int round = 0; round < 20000; ++round) {
    std::string text(random() % 300, 'x');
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

}  // namespace
}  // namespace brivel
