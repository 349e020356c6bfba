// The output file name dialogue of generation. Each pass cuts the name down to one plain
// word, tests it, adds the extension and the directory, and asks before an existing file
// is replaced; a refused or declined name is replaced by one the user types, for at most
// five passes.
#include "console/output_name.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/answer.h"
#include "console/ending.h"
#include "platform/console_io.h"
#include "platform/paths.h"

namespace brivel {
namespace {

constexpr int kPasses = 5;
constexpr std::size_t kBaseNameLimit = 8;
constexpr std::string_view kPathCharacters = ":./\\";
constexpr std::string_view kForbiddenCharacters = "*?\"<>|+,;=[]";

bool is_blank(char c) { return c == ' ' || c == '\t'; }

/// `name` cut down to one plain word: no extension, no leading blanks or tabs, nothing
/// from the first blank or tab on.
std::string_view base_name(std::string_view name) {
  name = name.substr(0, std::min(name.find('.'), name.size()));
  name.remove_prefix(std::find_if_not(name.begin(), name.end(), is_blank) - name.begin());
  return name.substr(0, std::find_if(name.begin(), name.end(), is_blank) - name.begin());
}

/// The bytes that no base name may hold, a bit each: the path characters, and every
/// character that DOS and Windows forbid in a name, where the pieces are used. A control
/// character or a "*" would also make the name line of the structure file read back as
/// something else (a blank line for a leading CR, a header for a leading "**"), so that
/// the build would leave the file out.
constexpr std::array<std::uint8_t, 32> kRefusedBytes = [] {
  std::array<std::uint8_t, 32> refused{};
  const auto refuse = [&refused](unsigned byte) {
    refused[byte / 8] = static_cast<std::uint8_t>(refused[byte / 8] | 1U << (byte % 8));
  };
  for (const std::string_view bytes : {kPathCharacters, kForbiddenCharacters}) {
    for (const char c : bytes) refuse(static_cast<unsigned char>(c));
  }
  for (unsigned byte = 0; byte < 32; ++byte) refuse(byte);
  refuse(127);
  return refused;
}();

bool is_refused(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (kRefusedBytes[byte / 8] >> (byte % 8) & 1U) != 0;
}

/// True when a character of `name` is refused. The second byte of a two-byte character of
/// the code page of names belongs to its character, which is an ordinary one, whatever
/// that byte is on its own ("\\" or "|" in code page 932).
bool holds_refused_character(std::string_view name) {
  for (std::size_t at = 0; at < name.size();) {
    const std::size_t length = character_length(name, at);
    if (length == 1 && is_refused(name[at])) return true;
    at += length;
  }
  return false;
}

/// True for `name` in upper case, letter for letter.
bool equals_upper_case(std::string_view name, std::string_view upper) {
  return name.size() == upper.size() &&
         std::equal(name.begin(), name.end(), upper.begin(), [](char c, char u) {
           return (c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c) == u;
         });
}

/// True for a name that DOS and Windows keep for a device, in any mix of case: CON, PRN,
/// AUX, NUL, CLOCK$, CONIN$, CONOUT$, and COM and LPT with a digit (0 to 9, or a
/// superscript digit of the code page of names).
bool is_device_name(std::string_view name) {
  static constexpr std::array<std::string_view, 7> kDevices = {"CON",    "PRN",    "AUX",    "NUL",
                                                               "CLOCK$", "CONIN$", "CONOUT$"};
  for (const std::string_view device : kDevices) {
    if (equals_upper_case(name, device)) return true;
  }
  if (name.size() < 4) return false;
  const std::string_view digit = name.substr(3);
  const bool numbered =
      (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || is_superscript_digit(digit);
  return numbered && (equals_upper_case(name.substr(0, 3), "COM") ||
                      equals_upper_case(name.substr(0, 3), "LPT"));
}

/// Writes the too-long message, which names the header on the first pass.
void report_too_long(const NameRequest& request, std::string_view name, int pass) {
  if (pass == 1) {
    write_output({"\nFor menu header: ", request.header, "Extracted ", request.kind, " filename ",
                  name, " is to long.\n"});
  } else {
    write_output({"\nEntered filename ", name, " to long\n"});
  }
}

/// Writes why `name` cannot be a base name; false when it can.
bool report_refusal(const NameRequest& request, std::string_view name, int pass) {
  if (name.empty()) {
    // Nothing but an extension would be left: no such file is ever made.
    write_output({"\nEmpty ", request.kind, " filename.\n"});
    return true;
  }
  const bool invalid = holds_refused_character(name);
  if (invalid) write_output({"\nInvalid character in ", request.kind, " filename ", name, ".\n"});
  const bool too_long = name.size() > kBaseNameLimit;
  if (too_long) report_too_long(request, name, pass);
  if (invalid || too_long) return true;
  if (!is_device_name(name)) return false;
  write_output({"\nReserved ", request.kind, " filename ", name, ".\n"});
  return true;
}

/// `kind` with its first letter in upper case, to begin a sentence.
std::string capitalised(std::string_view kind) {
  std::string text(kind);
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  return text;
}

/// Asks whether the existing `path` may be replaced; true when the answer begins with y.
bool user_agrees_to_overwrite(const NameRequest& request, std::string_view path, int pass) {
  if (pass == 1) {
    write_output({"\n", capitalised(request.kind), " file ", path, " exists - overwrite <n>: "});
  } else {
    write_output({"\nEntered file ", path, " exists - overwrite <n>: "});
  }
  std::string answer;
  // An empty answer stands for the default no.
  if (read_answer(answer, '\n') < 0) terminate_run(kInvalidCharacter);
  if (answer[0] != 'y' && answer[0] != 'Y') return false;
  write_output("\n");
  return true;
}

/// Asks for another base name and puts it into `name`, cut down to its base name. An empty
/// answer or an invalid one ends the run.
void ask_for_replacement(std::string& name) {
  write_output("Please enter a new filename - (no paths or extensions)\n");
  write_output("Filename (<CR> to quit) : ");
  std::string answer;
  const int result = read_answer(answer, 0);
  if (result < 0) terminate_run(kInvalidCharacter);
  if (result == 0) terminate_run(kCancelledByUser);
  write_output("\n");
  name.assign(base_name(answer));
}

/// The answer of a dialogue that settled no name, for `why`.
ChosenName no_name(NameOutcome why) { return {.outcome = why, .path = {}, .plain_name = {}}; }

/// Runs one pass on the base name `name`: the name that it settles and opens, or nothing
/// when the name is refused or the user declines to replace its file.
std::optional<ChosenName> settle_in_pass(const NameRequest& request, const OverwriteRule& overwrite,
                                         NameOpener& opener, std::string_view name, int pass) {
  if (report_refusal(request, name, pass)) return std::nullopt;
  std::string plain_name = std::string(name).append(request.extension);
  std::string path = join_dos_path(request.directory, plain_name);
  bool exists = path_exists(path);
  for (;;) {
    if (overwrite.asks_about(path, exists) && !user_agrees_to_overwrite(request, path, pass)) {
      return std::nullopt;
    }
    switch (opener.open(path, !exists)) {
      case NameOpen::kOpened:
        return ChosenName{NameOutcome::kChosen, std::move(path), std::move(plain_name)};
      case NameOpen::kFailed:
        return no_name(NameOutcome::kOpenFailed);
      case NameOpen::kExists:
        break;
    }
    // A file made since the existence test is asked about as any other.
    exists = true;
  }
}

}  // namespace

bool OverwriteRule::is_own(const std::string& path, bool exists) const {
  if (!last_ || last_->path != path || last_->exists != exists) {
    last_ = Answer{path, exists, written_.contains(path, exists)};
  }
  return last_->own;
}

ChosenName choose_output_name(const NameRequest& request, const OverwriteRule& overwrite,
                              NameOpener& opener) {
  if (request.proposal.empty()) return no_name(NameOutcome::kEmptyProposal);
  std::string name(base_name(request.proposal));
  for (int pass = 1; pass <= kPasses; ++pass) {
    if (std::optional<ChosenName> chosen = settle_in_pass(request, overwrite, opener, name, pass)) {
      return *std::move(chosen);
    }
    // The answer after the last pass is read, so an empty one still ends the run, but
    // it is never tested.
    ask_for_replacement(name);
  }
  return no_name(NameOutcome::kNoAcceptableName);
}

}  // namespace brivel
