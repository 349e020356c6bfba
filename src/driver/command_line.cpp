// The check of the command line: the usage text, the word order and command checks,
// the option scan letter by letter, and the check for a source name. Each failure
// carries its own message text.
#include "driver/command_line.h"

#include <algorithm>
#include <utility>

#include "platform/conventions.h"

namespace brivel {

const std::string_view kUsageText =
    " Usage: brivel -f <filename> <-g<options] | -b[options]> [-d <dir>] \n"
    "   -f <filename>  - Source file name. (structure or menu file - required)\n"
    "   -b<l|m>[o]     - Menu build option.\n"
    "                     l - list filtered structure file on stdout.\n"
    "                     m <filename> - build filename from structure file.\n"
    "                     o - overwrite existing menu file without warning.\n"
    "   -g<l|s|m>[iop] - Structure and menu file generate option.\n"
    "                     l - list menu headers in source file to stdout.\n"
    "                     s - generate files for main and submenus.\n"
    "                     m - generate files for main menus only.\n"
    "                     i - include menu headers in generated files.\n"
    "                     p - include path in generated menu file names.\n"
    "                     o - overwrite existing menu files without warning.\n"
    "   -d <pathname>  - Directory where generated files will be put (-g option).\n"
    "                    or where source menus are to be found. (-b option).\n";

namespace {

/// How a word taken as a name is refused: no next word, or a next word that is an
/// option.
struct NameRule {
  Status missing;
  std::string_view missing_message;
  Status is_option;
  std::string_view is_option_message;
};

constexpr NameRule kSourceNameRule = {
    status::kSourceNameMissing, "brivel: Missing filename after -f.\n", status::kSourceNameIsOption,
    "brivel: Missing filename after -f.\n"};
constexpr NameRule kDirectoryRule = {
    status::kDirectoryMissing, "brivel: Missing directory name after -d.\n",
    status::kDirectoryIsOption, "brivel: Missing directory name after -d.\n"};
constexpr NameRule kOutputMenuRule = {
    status::kBuildNameMissing, "brivel: Missing filename after -bm\n", status::kBuildNameIsOption,
    "brivel: Missing filename after -bm.\n"};

/// The parts of a message, one after the other.
template <typename... Parts>
std::string joined(const Parts&... parts) {
  std::string text;
  (text.append(parts), ...);
  return text;
}

bool begins_with_hyphen(std::string_view word) { return !word.empty() && word[0] == '-'; }

/// An ASCII letter in lower case; option letters are case-blind.
char lower_case(char letter) {
  return letter >= 'A' && letter <= 'Z' ? static_cast<char>(letter - 'A' + 'a') : letter;
}

/// The character that selects the option of `word` (its second), in lower case, or NUL
/// when the word has none.
char option_character(std::string_view word) {
  return word.size() < 2 ? '\0' : lower_case(word[1]);
}

/// One check of one command line. Each step returns false once a check has failed,
/// with the failure recorded in the result.
class CommandLineChecker {
 public:
  CommandLineChecker(std::span<const std::string_view> words, std::span<const std::size_t> unheld)
      : words_(words), unheld_(unheld) {}

  CommandLineCheck run() {
    if (words_.empty()) {
      fail(status::kNoArguments, std::string(kUsageText));
    } else if (check_word_order() && check_command() && scan_options()) {
      check_source_name();
    }
    return std::move(result_);
  }

 private:
  bool fail(Status status, std::string message) {
    result_.status = status;
    result_.message = std::move(message);
    return false;
  }

  /// A word that is no option must follow one that is (the first word follows only the
  /// program's name).
  bool check_word_order() {
    for (std::size_t at = 0; at < words_.size(); ++at) {
      if (!begins_with_hyphen(words_[at]) && (at == 0 || !begins_with_hyphen(words_[at - 1]))) {
        return fail(status::kWordOutOfPlace,
                    joined("brivel: Check command syntax at or near ", words_[at], ".\n"));
      }
    }
    return true;
  }

  /// Exactly one of the two commands must be named, wherever its option stands.
  bool check_command() {
    const bool build = names_option('b');
    const bool generate = names_option('g');
    if (build && generate) {
      return fail(status::kBuildAndGenerate, "brivel: Illegal combination of -g and -b options.\n");
    }
    if (!build && !generate) return fail(status::kNoCommand, "brivel: Missing -g or -b option.\n");
    return true;
  }

  bool names_option(char option) const {
    return std::any_of(words_.begin(), words_.end(), [option](std::string_view word) {
      return begins_with_hyphen(word) && option_character(word) == option;
    });
  }

  /// Words that are no options were taken by an earlier option or follow -b: passed over.
  /// Each word is refused when the code page cannot hold it, at that word.
  bool scan_options() {
    for (std::size_t at = 0; at < words_.size(); ++at) {
      if (!check_held(at)) return false;
      if (begins_with_hyphen(words_[at]) && !scan_option(at)) return false;
    }
    return true;
  }

  /// A word that the code page of names cannot hold would name another file (Windows
  /// takes a look-alike), so it is refused rather than used.
  bool check_held(std::size_t at) {
    if (std::find(unheld_.begin(), unheld_.end(), at) == unheld_.end()) return true;
    return fail(status::kNameOutsideCodePage,
                joined("brivel: Name ", words_[at],
                       " can not be written in the code page of the console.\n"));
  }

  bool scan_option(std::size_t at) {
    switch (option_character(words_[at])) {
      case 'f':
        return take_name(at, kSourceNameRule, result_.settings.source_name);
      case 'd':
        return take_name(at, kDirectoryRule, result_.settings.target_directory);
      case 'b':
        return scan_build_letters(at);
      case 'g':
        return scan_generate_letters(at);
      default:
        return fail(status::kUnknownOption, joined("brivel: Unknown option: ", words_[at], "\n"));
    }
  }

  /// Takes the word after the option at `at` as a name; a later one replaces it.
  bool take_name(std::size_t at, const NameRule& rule, std::string& name) {
    if (at + 1 >= words_.size()) return fail(rule.missing, std::string(rule.missing_message));
    const std::string_view word = words_[at + 1];
    if (begins_with_hyphen(word)) return fail(rule.is_option, std::string(rule.is_option_message));
    if (!check_held(at + 1)) return false;
    if (word.size() > kLongestName) {
      return fail(status::kNameTooLong, joined("brivel: Name too long: ", word, "\n"));
    }
    name.assign(word);
    return true;
  }

  bool scan_build_letters(std::size_t at) {
    const std::string_view word = words_[at];
    if (word.size() < 3)
      return fail(status::kBuildWithoutLetters, "brivel: Missing -b<?> option.\n");
    for (const char letter : word.substr(2)) {
      if (!take_build_letter(at, letter)) return false;
    }
    // Neither l nor m is required, and a word after -b that m did not take is passed over.
    return true;
  }

  bool take_build_letter(std::size_t at, char letter) {
    switch (lower_case(letter)) {
      case 'l':
        result_.settings.list = true;
        return true;
      case 'o':
        result_.settings.overwrite = true;
        return true;
      case 'm':
        return take_name(at, kOutputMenuRule, result_.settings.output_menu_name);
      default:
        return fail_unknown_letter("brivel: Unknown -b<?> option: ", letter);
    }
  }

  bool scan_generate_letters(std::size_t at) {
    const std::string_view word = words_[at];
    if (word.size() < 3) {
      return fail(status::kGenerateWithoutLetters, "brivel: Missing -g<?> option.\n");
    }
    for (const char letter : word.substr(2)) {
      if (!take_generate_letter(letter)) return false;
    }
    if (result_.settings.generate_mode == GenerateMode::kNone) {
      // No line end: the exit status line that follows begins with one.
      return fail(status::kNoGenerateMode, R"(brivel: Missing "l","s" or "m" -g option)");
    }
    if (at + 1 < words_.size() && !begins_with_hyphen(words_[at + 1])) {
      return fail(status::kWordAfterGenerate,
                  joined("brivel: Check command syntax at or near ", words_[at + 1], ".\n"));
    }
    return true;
  }

  bool take_generate_letter(char letter) {
    switch (lower_case(letter)) {
      case 'l':
        return set_generate_mode(GenerateMode::kList);
      case 's':
        return set_generate_mode(GenerateMode::kSubmenus);
      case 'm':
        return set_generate_mode(GenerateMode::kMainMenus);
      case 'i':
        result_.settings.include_value += 1;
        return true;
      case 'p':
        result_.settings.include_value += 2;
        return true;
      case 'o':
        result_.settings.overwrite = true;
        return true;
      default:
        return fail_unknown_letter("brivel: Unknown -g<?> option: ", letter);
    }
  }

  /// One mode letter in all -g arguments together: a second one conflicts, even the same.
  bool set_generate_mode(GenerateMode mode) {
    if (result_.settings.generate_mode != GenerateMode::kNone) {
      return fail(status::kConflictingModes,
                  "brivel: Conflicting \"l\",\"s\" or \"m\" -g options.\n");
    }
    result_.settings.generate_mode = mode;
    return true;
  }

  bool fail_unknown_letter(std::string_view text, char letter) {
    return fail(status::kUnknownLetter, joined(text, std::string_view(&letter, 1), "\n"));
  }

  bool check_source_name() {
    if (!result_.settings.source_name.empty()) return true;
    return fail(status::kNoSourceName, "brivel: Missing -f option.\n");
  }

  std::span<const std::string_view> words_;
  std::span<const std::size_t> unheld_;
  CommandLineCheck result_;
};

}  // namespace

Inquiry inquiry_of(std::span<const std::string_view> words) {
  if (words.size() != 1) return Inquiry::kNone;
  if (words[0] == "--help" || is_host_help_switch(words[0])) return Inquiry::kHelp;
  if (words[0] == "--version") return Inquiry::kVersion;
  return Inquiry::kNone;
}

std::string inquiry_answer(Inquiry inquiry) {
  if (inquiry == Inquiry::kHelp) {
    return joined(kUsageText, "Full documentation: ", manual_reference(), "\n");
  }
  return joined("brivel ", BRIVEL_VERSION, "\n", "Copyright (C) 2026 brivel developers\n",
                "License MIT: free software, free to change and redistribute; NO WARRANTY.\n");
}

CommandLineCheck check_command_line(std::span<const std::string_view> words,
                                    std::span<const std::size_t> unheld) {
  return CommandLineChecker(words, unheld).run();
}

}  // namespace brivel
