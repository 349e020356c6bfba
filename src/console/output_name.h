// The output file name dialogue of generation: a proposed name becomes a short plain DOS
// file name in a directory, confirmed before an existing file is replaced.
#pragma once

#include <string>
#include <string_view>

namespace brivel {

/// choose_output_name's results.
inline constexpr int kNameChosen = 0;
inline constexpr int kNoAcceptableName = -1;
inline constexpr int kEmptyProposal = -4;

/// Turns the proposal in `name` into a usable output file name, asking at the console
/// when it is refused or the file exists (at most five passes). On 0, `name` holds the
/// path to create (`directory`, "\" and the plain name, or the plain name alone) and
/// `plain_name` the base name with `extension`. Returns -1 after five passes, -4 for an
/// empty proposal. `kind` ("structure", "output menu", "header") names the file in the
/// messages; `header` is shown when the proposal is too long. With `overwrite`, an
/// existing file is accepted without a question. An empty or invalid answer ends the run.
int choose_output_name(std::string_view kind, std::string& name, std::string_view extension,
                       std::string& plain_name, std::string_view directory, bool overwrite,
                       std::string_view header);

}  // namespace brivel
