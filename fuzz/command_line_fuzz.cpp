// Fuzzes the check of the command line. The input is an argument vector: its words are
// the pieces between NUL bytes. The check must never crash, must refuse only with a
// status from -1 to -19 and a message of that status's form, must give settings that the
// words really hold when it accepts, and must give the same answer twice.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "driver/command_line.h"

namespace {

void require(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "command_line_fuzz: %s\n", what);
  std::abort();
}

std::vector<std::string_view> words_of(const std::uint8_t* data, std::size_t size) {
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> words;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\0');
    words.push_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return words;
}

bool is_one_of(std::string_view name, const std::vector<std::string_view>& words) {
  for (std::string_view word : words) {
    if (word == name) return true;
  }
  return false;
}

/// A name that the settings hold is empty or one whole word that is no option.
bool is_taken_word(std::string_view name, const std::vector<std::string_view>& words) {
  if (name.empty()) return true;
  return name.size() <= brivel::kLongestName && name[0] != '-' && is_one_of(name, words);
}

bool has_command_letter(const std::vector<std::string_view>& words, char lower) {
  for (std::string_view word : words) {
    if (word.size() >= 2 && word[0] == '-' && (word[1] | 0x20) == lower) return true;
  }
  return false;
}

void check_refusal(const brivel::CommandLineCheck& check, std::size_t word_count) {
  require(check.status <= -1 && check.status >= -19, "a refusal outside -1 to -19");
  if (check.status == -1) {
    require(word_count == 0, "the usage text for a command line with words");
    require(check.message == brivel::kUsageText, "-1 without the usage text");
    return;
  }
  require(word_count > 0, "no arguments refused with another status than -1");
  require(check.message.starts_with("brivel: "), "a message without the program's name");
  // The one message without a line end: the exit status line supplies it.
  require(check.message.ends_with('\n') != (check.status == -17), "a message's line end");
}

void check_acceptance(const brivel::CommandLineCheck& check,
                      const std::vector<std::string_view>& words) {
  const brivel::RunSettings& settings = check.settings;
  require(check.message.empty(), "a message on success");
  require(!settings.source_name.empty(), "accepted without a source name");
  require(is_taken_word(settings.source_name, words), "a source name that is no word");
  require(is_taken_word(settings.output_menu_name, words), "an output name that is no word");
  require(is_taken_word(settings.target_directory, words), "a directory that is no word");
  require(settings.include_value >= 0, "a negative include value");
  const bool build = settings.generate_mode == brivel::GenerateMode::kNone;
  require(build ? has_command_letter(words, 'b') : has_command_letter(words, 'g'),
          "a command that no word asked for");
  require(!(has_command_letter(words, 'b') && has_command_letter(words, 'g')),
          "both commands accepted");
  require(build || (!settings.list && settings.output_menu_name.empty()),
          "build letters on a generate run");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> words = words_of(data, size);
  const brivel::CommandLineCheck check = brivel::check_command_line(words);
  if (check.status == 0) {
    check_acceptance(check, words);
  } else {
    check_refusal(check, words.size());
  }
  // A pure function: the same words give the same answer.
  const brivel::CommandLineCheck again = brivel::check_command_line(words);
  require(again.status == check.status && again.message == check.message &&
              again.settings == check.settings,
          "the same words checked twice differ");
  return 0;
}
