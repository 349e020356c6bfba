// The output file name dialogue of generation: a proposed name becomes a short plain DOS
// file name in a directory, confirmed before an existing file is replaced.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "console/created_files.h"
#include "platform/text_file.h"

namespace brivel {

/// Which files the dialogue asks about before they are replaced: without the overwrite
/// flag every existing one; with it only the files that this run has written itself (two
/// headers with the same first word), by any name, as if the flag were clear. A name that
/// the run holds (the structure file's, where no file stands yet) is asked about as well.
class OverwriteRule {
 public:
  /// The rule of the overwrite flag `overwrite`.
  explicit OverwriteRule(bool overwrite) : overwrite_(overwrite) {}
  /// Remembers the file that this run has opened as `file` to write.
  void record_written(const TextWriter& file) {
    written_.record(file);
    last_.reset();
  }
  /// Remembers that the name `path` is this run's (the structure file's).
  void hold_name(std::string_view path) {
    written_.hold(path);
    last_.reset();
  }
  /// Counts the files that the set `pieces` replaces as this run's too.
  void watch_set(const FileSet& pieces) {
    written_.watch_set(pieces);
    last_.reset();
  }
  /// True when `path` leads to a file that this run has written; `exists` is what the
  /// existence test found.
  bool is_own(const std::string& path, bool exists) const;
  /// True when the user is asked before the file of `path` is written; `exists` is what
  /// the existence test found.
  bool asks_about(const std::string& path, bool exists) const {
    if (exists && !overwrite_) return true;
    return is_own(path, exists);
  }

 private:
  /// The last answer of is_own, which the open of the name that it was asked about takes
  /// again without a second look at the files; forgotten once the run records a file.
  struct Answer {
    std::string path;
    bool exists = false;
    bool own = false;
  };

  bool overwrite_;
  CreatedFiles written_;
  mutable std::optional<Answer> last_;
};

/// What became of the open of a name that the dialogue settled.
enum class NameOpen { kOpened, kExists, kFailed };

/// Opens the file of a name that the dialogue has settled, as its caller wants it.
class NameOpener {
 public:
  /// Opens the file of `path`: as a new file when `is_new` (the existence test found none
  /// there), and then kExists when one stands there after all, made meanwhile, so that
  /// the dialogue asks about it. kFailed when the open failed and the opener has told why.
  virtual NameOpen open(const std::string& path, bool is_new) = 0;

 protected:
  ~NameOpener() = default;
};

/// One question to the output file name dialogue.
struct NameRequest {
  std::string_view kind;       ///< "structure", "output menu" or "header": the file in messages
  std::string_view proposal;   ///< the name proposed, cut down to a base name on the first pass
  std::string_view extension;  ///< added to the base name
  std::string_view directory;  ///< the target directory, empty for the working directory
  std::string_view header;     ///< shown when the proposal is too long
};

/// How the dialogue ended.
enum class NameOutcome {
  kChosen,            ///< a name is settled
  kNoAcceptableName,  ///< five passes settled none
  kEmptyProposal,     ///< nothing was proposed, and nothing was asked
  kOpenFailed,        ///< a name was settled, and its open failed
};

/// The dialogue's answer; the names are empty unless a name was chosen.
struct ChosenName {
  NameOutcome outcome = NameOutcome::kNoAcceptableName;
  std::string path;        ///< the directory, "\" and the plain name, or the plain name alone
  std::string plain_name;  ///< the base name with the extension

  bool chosen() const { return outcome == NameOutcome::kChosen; }
};

/// Turns `request.proposal` into a usable output file name, asking at the console when it
/// is refused or the file exists (at most five passes), and opens its file with `opener`.
/// `overwrite` tells which existing files are accepted without a question. An empty or
/// invalid answer ends the run.
ChosenName choose_output_name(const NameRequest& request, const OverwriteRule& overwrite,
                              NameOpener& opener);

}  // namespace brivel
