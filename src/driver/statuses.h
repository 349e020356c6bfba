// The failures of the command line, of the program's start and of its memory, and the
// whole table of the program's failures: these, each command's (beside the command) and
// the endings' (with the ending). No two share an exit code, which the check below proves.
#pragma once

#include <array>
#include <span>

#include "console/ending.h"
#include "generate/generate_statuses.h"
#include "menu_build/build_statuses.h"
#include "platform/status.h"

namespace brivel::status {

inline constexpr Status kNoArguments = -1;
inline constexpr Status kWordOutOfPlace = -2;
inline constexpr Status kBuildAndGenerate = -3;
inline constexpr Status kNoCommand = -4;
inline constexpr Status kSourceNameIsOption = -5;
inline constexpr Status kSourceNameMissing = -6;
inline constexpr Status kGenerateWithoutLetters = -7;
inline constexpr Status kWordAfterGenerate = -8;
inline constexpr Status kBuildNameIsOption = -9;
inline constexpr Status kBuildNameMissing = -10;
inline constexpr Status kBuildWithoutLetters = -11;
inline constexpr Status kDirectoryIsOption = -12;
inline constexpr Status kDirectoryMissing = -13;
inline constexpr Status kUnknownOption = -14;
inline constexpr Status kNoSourceName = -15;
inline constexpr Status kUnknownLetter = -16;
inline constexpr Status kNoGenerateMode = -17;
inline constexpr Status kConflictingModes = -18;
inline constexpr Status kNameTooLong = -19;
inline constexpr Status kNotEnoughMemory = -20;
inline constexpr Status kNameOutsideCodePage = -21;
inline constexpr Status kNoInterruptHandler = -130;
/// The answer to --help or --version could not be written: exit code 1, as GNU programs end.
inline constexpr Status kInquiryNotWritten = -255;

/// The failures of the command line, of the start and of the memory.
inline constexpr std::array kDriverFailures = {kNoArguments,
                                               kWordOutOfPlace,
                                               kBuildAndGenerate,
                                               kNoCommand,
                                               kSourceNameIsOption,
                                               kSourceNameMissing,
                                               kGenerateWithoutLetters,
                                               kWordAfterGenerate,
                                               kBuildNameIsOption,
                                               kBuildNameMissing,
                                               kBuildWithoutLetters,
                                               kDirectoryIsOption,
                                               kDirectoryMissing,
                                               kUnknownOption,
                                               kNoSourceName,
                                               kUnknownLetter,
                                               kNoGenerateMode,
                                               kConflictingModes,
                                               kNameTooLong,
                                               kNotEnoughMemory,
                                               kNameOutsideCodePage,
                                               kNoInterruptHandler,
                                               kInquiryNotWritten};

/// Every failure of the program, table by table.
inline constexpr std::array<std::span<const Status>, 4> kAllFailures = {
    kDriverFailures, kBuildFailures, kGenerateFailures, kEndings};

/// True when no failure has the exit code of success or of another failure.
constexpr bool exit_codes_are_distinct() {
  std::array<bool, 256> taken{};
  taken[exit_code_of(kSuccess)] = true;
  for (const std::span<const Status> table : kAllFailures) {
    for (const Status failure : table) {
      if (taken[exit_code_of(failure)]) return false;
      taken[exit_code_of(failure)] = true;
    }
  }
  return true;
}
static_assert(exit_codes_are_distinct(), "two statuses share an exit code");

}  // namespace brivel::status
