// The output file name dialogue of generation: a proposed name becomes a short plain DOS
// file name in a directory, confirmed before an existing file is replaced.
#pragma once

#include <string>
#include <string_view>

#include "console/created_files.h"

namespace brivel {

/// Which existing files the dialogue replaces without a question: with the overwrite flag,
/// every one but the files that this run has created itself, which are asked about as if
/// the flag were clear (two headers with the same first word).
class OverwriteRule {
 public:
  /// The rule of the overwrite flag `overwrite`.
  explicit OverwriteRule(bool overwrite) : overwrite_(overwrite) {}
  /// Remembers that this run has created `path`.
  void record_created(const std::string& path) { created_.insert(path); }
  /// True when the existing file `path` is replaced without a question.
  bool replaces_without_asking(const std::string& path) const {
    return overwrite_ && !created_.contains(path);
  }

 private:
  bool overwrite_;
  CreatedFiles created_;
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
};

/// The dialogue's answer; the names are empty unless a name was chosen.
struct ChosenName {
  NameOutcome outcome = NameOutcome::kNoAcceptableName;
  std::string path;        ///< the directory, "\" and the plain name, or the plain name alone
  std::string plain_name;  ///< the base name with the extension

  bool chosen() const { return outcome == NameOutcome::kChosen; }
};

/// Turns `request.proposal` into a usable output file name, asking at the console when it
/// is refused or the file exists (at most five passes). `overwrite` tells which existing
/// files are accepted without a question. An empty or invalid answer ends the run.
ChosenName choose_output_name(const NameRequest& request, const OverwriteRule& overwrite);

}  // namespace brivel
