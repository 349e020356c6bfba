// The output file name dialogue of generation: a proposed name becomes a short plain DOS
// file name in a directory, confirmed before an existing file is replaced.
#pragma once

#include <string>
#include <string_view>

#include "console/created_files.h"

namespace brivel {

/// choose_output_name's results.
inline constexpr int kNameChosen = 0;
inline constexpr int kNoAcceptableName = -1;
inline constexpr int kEmptyProposal = -4;

/// Which existing files the dialogue replaces without a question: with the overwrite flag,
/// every one but the files that this run has created itself, which are asked about as if
/// the flag were clear (two headers with the same first word).
class OverwriteRule {
 public:
  /// The rule of the overwrite flag `overwrite`; a plain flag converts to it.
  OverwriteRule(bool overwrite) : overwrite_(overwrite) {}  // NOLINT(google-explicit-constructor)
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

/// Turns the proposal in `name` into a usable output file name, asking at the console
/// when it is refused or the file exists (at most five passes). On 0, `name` holds the
/// path to create (`directory`, "\" and the plain name, or the plain name alone) and
/// `plain_name` the base name with `extension`. Returns -1 after five passes, -4 for an
/// empty proposal. `kind` ("structure", "output menu", "header") names the file in the
/// messages; `header` is shown when the proposal is too long. `overwrite` tells which
/// existing files are accepted without a question. An empty or invalid answer ends the run.
int choose_output_name(std::string_view kind, std::string& name, std::string_view extension,
                       std::string& plain_name, std::string_view directory,
                       const OverwriteRule& overwrite, std::string_view header);

}  // namespace brivel
