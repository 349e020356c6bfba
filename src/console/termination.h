// The end of a run that a console answer decides.
#pragma once

#include <string_view>

namespace brivel {

inline constexpr std::string_view kInvalidCharacter = "Invalid character entered.";
inline constexpr std::string_view kCancelledByUser = "Cancelled by user.";

/// Writes "\n\nbrivel: Program terminated; <reason>\n" to standard error and ends the run
/// with status -901 by the ending rule. Never returns.
[[noreturn]] void terminate_run(std::string_view reason);

}  // namespace brivel
