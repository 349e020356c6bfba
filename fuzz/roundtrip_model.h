// A model of a split (-gs or -gm, with or without i, always with o, standard input at
// its end) into the directory OUT and of the build (-bmo) from the structure file that
// the split wrote. It plays the two commands over the text model: which files the split
// makes and what each holds, the status it ends with (a dialogue that would have to ask
// ends the run: -901), and what the build then writes. Where the two commands together
// fall short of a faithful round trip, the model says so (`Split::faults`).
#pragma once

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "text_model.h"

namespace brivel::model {

inline constexpr int kTerminated = -901;

/// What the split is asked to do.
struct SplitRequest {
  std::string menu_name;    ///< as given after -f; "\" or "/" separate directories
  bool main_menus = false;  ///< -gm rather than -gs
  bool include = false;     ///< the letter i
};

/// Where a faithful round trip is out of reach by the rules of the two commands.
struct Faults {
  /// A line of the menu file went into no file (-gm: a submenu header before any file).
  bool dropped_line = false;
  /// A read that continues a header line (no part of a piece) begins with NUL: it begins
  /// a line of its piece, which the build reads as empty.
  bool emptied_line = false;
};

/// The outcome of a split: its status and every file it made (host path, as text).
struct Split {
  int status = 0;
  std::map<std::string, std::string> files;
  std::string structure_path;  ///< host path of the structure file, once named
  Faults faults;
  /// What a faithful round trip gives back (-gs only): each live header as its first
  /// word, as far as its line in the structure file holds it, every other line as it was,
  /// a line end before a header where one is missing.
  std::string faithful;
};

/// `text` as a text-mode write puts it on disk: each LF as CR LF.
inline std::string on_disk(std::string_view text) {
  std::string bytes;
  for (char c : text) {
    if (c == '\n') bytes.push_back('\r');
    bytes.push_back(c);
  }
  return bytes;
}

/// A DOS path on the host: each "\" as "/".
inline std::string host_of(std::string_view dos_path) {
  std::string host(dos_path);
  for (char& c : host) c = c == '\\' ? '/' : c;
  return host;
}

inline std::string_view after_directory(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

/// The header name text: after the leading asterisks, less one LF and then one CR.
inline std::string header_name(std::string_view line) {
  line.remove_prefix(std::min(line.find_first_not_of('*'), line.size()));
  if (line.ends_with('\n')) line.remove_suffix(1);
  if (line.ends_with('\r')) line.remove_suffix(1);
  return std::string(line);
}

/// A character that no base name may hold: one of ":./\\", one that DOS and Windows keep
/// out of short names, or a control character (with NUL and DEL).
inline bool refused_in_names(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return std::string_view(":./\\*?\"<>|+,;=[]").find(c) != std::string_view::npos || byte < 32 ||
         byte == 127;
}

/// A name as DOS compares it: ASCII letters in one case.
inline std::string dos_key(std::string_view name) {
  std::string key(name);
  for (char& c : key) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return key;
}

/// True for a base name that DOS and Windows keep for a device, in any case.
inline bool is_device_name(std::string_view name) {
  const std::string upper = dos_key(name);
  static const std::set<std::string> devices = {"CON",    "PRN",    "AUX",    "NUL",
                                                "CLOCK$", "CONIN$", "CONOUT$"};
  if (devices.count(upper) != 0) return true;
  // A port: COM or LPT and one digit, or a superscript one, two or three (UTF-8 here).
  if (upper.size() < 4 || (upper.substr(0, 3) != "COM" && upper.substr(0, 3) != "LPT")) {
    return false;
  }
  const std::string_view digit = std::string_view(upper).substr(3);
  return (digit.size() == 1 && digit[0] >= '0' && digit[0] <= '9') || digit == "\xC2\xB9" ||
         digit == "\xC2\xB2" || digit == "\xC2\xB3";
}

/// The split, one step at a time, in the order the command takes them.
class SplitModel {
 public:
  SplitModel(const SplitRequest& request, std::string_view menu_bytes)
      : request_(request), menu_(menu_bytes), menu_host_(host_of(request.menu_name)) {}

  Split run() {
    split_.status = set_up();
    if (split_.status == 0) split_.status = extract();
    return split_;
  }

 private:
  int wanted() const { return request_.main_menus ? kMain : kSub; }
  std::string_view indent() const { return request_.main_menus ? "" : "  "; }

  int set_up() {
    for (;;) {
      const int result = menu_.call(menu_rule);
      if (result == wanted()) break;
      if (result == kEnd) return -205;
      if (result == kFailure) return -206;
    }
    menu_.rewind();
    const std::string base(after_directory(request_.menu_name));
    if (const int named = name_file(base, ".str"); named != 0) return named == -4 ? -211 : named;
    split_.structure_path = path_;
    split_.files[path_];
    proposed_ = base;
    return 0;
  }

  /// Settles `path_` and `plain_` for a proposed name as the dialogue would; 0, -4 for an
  /// empty proposal, -901 where it would ask, -225 for the menu file itself.
  int name_file(std::string_view proposal, std::string_view extension) {
    if (proposal.empty()) return -4;
    std::string_view name = proposal.substr(0, proposal.find('.'));
    name.remove_prefix(std::min(name.find_first_not_of(" \t"), name.size()));
    name = name.substr(0, name.find_first_of(" \t"));
    const bool refused = name.empty() || name.size() > 8 ||
                         std::any_of(name.begin(), name.end(), refused_in_names) ||
                         is_device_name(name);
    if (refused) return kTerminated;
    plain_ = std::string(name) + std::string(extension);
    path_ = "OUT/" + plain_;
    // With o only a file that this run made itself, in any case, is asked about.
    if (created_.count(dos_key(path_))) return kTerminated;
    if (dos_key(path_) == dos_key(menu_host_)) return -225;
    created_.insert(dos_key(path_));
    return 0;
  }

  void write_structure(std::string_view text) { split_.files[split_.structure_path] += text; }

  /// A header line as the structure file holds it: after `prefix`, cut to fit one read of
  /// the structure file, with its line end.
  static std::string structure_header(std::string_view prefix, std::string_view line) {
    std::string text = std::string(prefix) + std::string(line);
    if (text.ends_with('\n')) text.pop_back();
    if (text.size() >= kPieceLimit) text.resize(kPieceLimit - 1);
    return text + "\n";
  }

  void write_structure_header(std::string_view prefix, std::string_view line) {
    write_structure(structure_header(prefix, line));
  }

  /// A live header comes back as the first word that the structure file holds of it.
  void faithful_live_header(std::string_view prefix, std::string_view line) {
    faithful_header(first_word(structure_header(prefix, line)) + "\n");
  }

  void write_name_line() { write_structure("    " + plain_ + "\n"); }

  void faithful_header(std::string_view text) {
    if (!split_.faithful.empty() && !split_.faithful.ends_with('\n')) split_.faithful += '\n';
    split_.faithful += text;
  }

  int extract() {
    for (;;) {
      const int result = menu_.call(menu_rule);
      if (result == kEnd) return 0;
      if (result == kFailure) return -220;
      const std::string line = menu_.line();
      const int handled = result > 0 ? ordinary(line) : header(result, line);
      if (handled != 0) return handled;
    }
  }

  int ordinary(const std::string& line) {
    split_.faithful += line;
    // Only a read that continues a long line is handed over with a NUL first.
    const bool begins_piece_line =
        output_.empty() || split_.files[output_].empty() || split_.files[output_].ends_with('\n');
    if (line.starts_with('\0') && begins_piece_line) split_.faults.emptied_line = true;
    if (output_.empty()) {
      const bool header_file = !header_seen_;
      const int named = name_file(proposed_, header_file ? ".mnh" : ".mnu");
      if (named != 0) return named == -4 ? -217 : named;
      output_ = path_;
      split_.files[output_];
      if (header_file) write_structure("; Header file - " + plain_ + "\n");
      write_name_line();
    }
    split_.files[output_] += line;
    return 0;
  }

  int header(int kind, const std::string& line) {
    proposed_ = header_name(line);
    header_seen_ = true;
    if (kind == wanted()) return wanted_header(line);
    if (!request_.main_menus) {
      // A main menu header of -gs: it closes the piece and stays live in the structure.
      output_.clear();
      write_structure_header("", line);
      faithful_live_header("", line);
    } else if (!output_.empty()) {
      split_.files[output_] += line;
    } else {
      split_.faults.dropped_line = true;
    }
    return 0;
  }

  int wanted_header(const std::string& line) {
    const int named = name_file(proposed_, ".mnu");
    if (named != 0) return named == -4 ? -214 : named;
    output_ = path_;
    split_.files[output_];
    write_structure_header(request_.include ? ";" + std::string(indent()) : indent(), line);
    write_name_line();
    if (request_.include) {
      faithful_header(line);
    } else {
      faithful_live_header(indent(), line);
    }
    if (request_.include) split_.files[output_] += line;
    return 0;
  }

  SplitRequest request_;
  Stream menu_;
  std::string menu_host_;
  Split split_;
  std::set<std::string> created_;
  std::string proposed_;
  std::string path_;
  std::string plain_;
  std::string output_;
  bool header_seen_ = false;
};

/// The outcome of the build: its status and the output menu file's text. `known` is
/// false where the build would open a file that the model cannot know.
struct Build {
  int status = 0;
  std::string text;
  bool known = true;
};

/// The build of the output menu file from the split's structure file, -d OUT. Files
/// that the split made are looked up in `split`; anything else is looked up on disk.
inline Build build_from(const Split& split) {
  Build build;
  Stream structure(on_disk(split.files.at(split.structure_path)));
  bool missing_line_end = false;
  auto write = [&](std::string_view text) {
    if (text.empty()) return;
    if (missing_line_end) build.text += '\n';
    build.text += text;
    missing_line_end = !text.ends_with('\n');
  };
  for (;;) {
    const int result = structure.call(structure_rule);
    if (result == kEnd) return build;
    if (result == kFailure) return {-111, build.text};
    const std::string word = structure.line();
    if (result < 0) {
      write(word + "\n");
      continue;
    }
    const bool plain = word.find_first_of(":/\\") == std::string::npos;
    const std::string host = host_of(plain ? "OUT\\" + word : word);
    const auto made = split.files.find(host);
    // A name that holds a NUL names no file.
    if (made == split.files.end() && host.find('\0') != std::string::npos) {
      return {-108, build.text};
    }
    if (made == split.files.end()) {
      std::error_code error;
      if (std::filesystem::exists(host, error)) {
        if (std::filesystem::is_directory(host, error)) return {-109, build.text};
        return {0, build.text, false};
      }
      return {-108, build.text};
    }
    Stream source(on_disk(made->second));
    std::string copied;
    int copy;
    while ((copy = source.call(raw_rule)) > 0) copied += source.line();
    write(copied);
    if (copy == kFailure) return {-110, build.text};
  }
}

}  // namespace brivel::model
