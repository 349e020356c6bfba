// The Status of a run: 0 for success, a negative value that names each failure.
// Every status of the program is listed here once; the process exit code is the
// Status's low 8 bits, and no two statuses share those bits.
#pragma once

#include <array>
#include <cstdint>

namespace brivel {

using Status = std::int16_t;

/// The process exit code of `status`: its low 8 bits.
constexpr int exit_code_of(Status status) { return static_cast<std::uint8_t>(status); }

namespace status {
// Zero is left out of kAllFailures, so it is the zero test in exit_codes_are_distinct, not the
// pairwise one, that keeps success apart from every listed failure.
inline constexpr Status kSuccess = 0;

// Command line.
inline constexpr Status kNoArguments = -1;
// exit_code_of wraps a negative value modulo 256, so -2 becomes 256 - 2 = 254. The run from -1 to
// -19 takes the exit codes 255 down to 237.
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
// The exit code is 256 - 130 = 126, clear of the 255 to 237 of the values above, of the build
// codes (155 to 141) and of the generate codes (55 to 30).
inline constexpr Status kNoInterruptHandler = -130;

// Build command.
inline constexpr Status kNoStructureFileName = -101;
inline constexpr Status kStructureFileNotFound = -102;
inline constexpr Status kStructureFileNotOpened = -103;
inline constexpr Status kListingReadError = -104;
inline constexpr Status kNoOutputMenuName = -105;
inline constexpr Status kOutputMenuNotOpened = -106;
// No status has the value -107, so the exit code 149 has no meaning here: -106 gives 150 and -108
// gives 148.
inline constexpr Status kSourceNotFound = -108;
inline constexpr Status kSourceNotOpened = -109;
inline constexpr Status kSourceReadError = -110;
inline constexpr Status kStructureReadError = -111;
inline constexpr Status kOutputMenuWriteError = -112;
inline constexpr Status kOutputIsStructureFile = -113;
inline constexpr Status kSourceIsOutputMenu = -114;
// Values below this one are free down to -129 (exit code 127); -130 is kNoInterruptHandler.
// Further down, -133 and -134 would clash with kTerminated and kInterrupted, whose exit codes are
// 123 and 122.
inline constexpr Status kBuildStandardOutputError = -115;

// Generate command.
inline constexpr Status kNoMenuFileName = -201;
inline constexpr Status kMenuFileNotFound = -202;
inline constexpr Status kMenuFileNotOpened = -203;
inline constexpr Status kHeaderListingReadError = -204;
inline constexpr Status kWantedHeadersNotFound = -205;
inline constexpr Status kHeaderSearchReadError = -206;
inline constexpr Status kMenuFileNotReset = -207;
inline constexpr Status kTargetDirectoryMissing = -208;
inline constexpr Status kTargetNotDirectory = -209;
// -210 is not in use, so the exit codes step from 47 for -209 to 45 for this one.
inline constexpr Status kNoStructureName = -211;
inline constexpr Status kStructureNotCreated = -212;
inline constexpr Status kNoHeaderNameText = -213;
inline constexpr Status kNoWantedMenuName = -214;
inline constexpr Status kWantedMenuNotReopened = -215;
inline constexpr Status kWantedMenuNotOpened = -216;
inline constexpr Status kNoPieceName = -217;
inline constexpr Status kPieceNotOpened = -218;
// -219 is not in use either: the exit codes go from 38 for -218 to 36 here.
inline constexpr Status kExtractionReadError = -220;
inline constexpr Status kNoWorkingDirectory = -221;
inline constexpr Status kDirectoryNotChanged = -222;
inline constexpr Status kNoTargetDirectoryPath = -223;
inline constexpr Status kGeneratedWriteError = -224;
inline constexpr Status kGeneratesMenuFile = -225;
// This gives 30, the lowest exit code in use apart from success. The group can grow down to -255
// (exit code 1), but -256 would give 0 and look like success to the caller of the process.
inline constexpr Status kGenerateStandardOutputError = -226;

// Endings of a run.
inline constexpr Status kTerminated = -901;
// For a value below -256 several multiples of 256 drop out: -902 + 4 * 256 = 122, and kTerminated
// gives 123 in the same way. Check a new value here against all groups, since its exit code can
// land in any of them.
inline constexpr Status kInterrupted = -902;

/// Every failure status, for the check below and for the tests.
inline constexpr std::array kAllFailures = {kNoArguments,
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
                                            kNoInterruptHandler,
                                            kNoStructureFileName,
                                            kStructureFileNotFound,
                                            kStructureFileNotOpened,
                                            kListingReadError,
                                            kNoOutputMenuName,
                                            kOutputMenuNotOpened,
                                            kSourceNotFound,
                                            kSourceNotOpened,
                                            kSourceReadError,
                                            kStructureReadError,
                                            kOutputMenuWriteError,
                                            kOutputIsStructureFile,
                                            kSourceIsOutputMenu,
                                            kBuildStandardOutputError,
                                            kNoMenuFileName,
                                            kMenuFileNotFound,
                                            kMenuFileNotOpened,
                                            kHeaderListingReadError,
                                            kWantedHeadersNotFound,
                                            kHeaderSearchReadError,
                                            kMenuFileNotReset,
                                            kTargetDirectoryMissing,
                                            kTargetNotDirectory,
                                            kNoStructureName,
                                            kStructureNotCreated,
                                            kNoHeaderNameText,
                                            kNoWantedMenuName,
                                            kWantedMenuNotReopened,
                                            kWantedMenuNotOpened,
                                            kNoPieceName,
                                            kPieceNotOpened,
                                            kExtractionReadError,
                                            kNoWorkingDirectory,
                                            kDirectoryNotChanged,
                                            kNoTargetDirectoryPath,
                                            kGeneratedWriteError,
                                            kGeneratesMenuFile,
                                            kGenerateStandardOutputError,
                                            kTerminated,
                                            kInterrupted};

// Sees only what kAllFailures lists: a status declared above but not entered there escapes the
// check. As an example of a clash, -357 + 512 = 155 is also the exit code of kNoStructureFileName,
// 256 - 101.
constexpr bool exit_codes_are_distinct() {
  for (std::size_t i = 0; i < kAllFailures.size(); ++i) {
    // Catches a failure that would pass for success, such as -256 or -512, whose low 8 bits are
    // all zero.
    if (exit_code_of(kAllFailures[i]) == 0) return false;
    // Starting after `i` compares each pair once and no entry with itself, which would always
    // match. A status entered twice in the array does count as a clash.
    for (std::size_t j = i + 1; j < kAllFailures.size(); ++j) {
      if (exit_code_of(kAllFailures[i]) == exit_code_of(kAllFailures[j])) return false;
    }
  }
  return true;
}
// The check runs at compile time in every source that includes this header, so a clash stops the
// build. The message does not tell which two values collide, and it is the same when a failure
// maps to 0.
static_assert(exit_codes_are_distinct(), "two statuses share an exit code");
}  // namespace status

}  // namespace brivel
