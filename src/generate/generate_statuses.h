// The failures of the generate command.
#pragma once

#include <array>

#include "platform/status.h"

namespace brivel::status {

// A status added to this group must also go into kGenerateFailures, because the driver's
// compile-time check for clashing exit codes sees only what that array holds.
inline constexpr Status kNoMenuFileName = -201;
inline constexpr Status kMenuFileNotFound = -202;
// The name passed the existence test but the open failed; a name that fails that test ends with
// -202 instead.
inline constexpr Status kMenuFileNotOpened = -203;
inline constexpr Status kHeaderListingReadError = -204;
inline constexpr Status kWantedHeadersNotFound = -205;
inline constexpr Status kHeaderSearchReadError = -206;
inline constexpr Status kMenuFileNotReset = -207;
inline constexpr Status kTargetDirectoryMissing = -208;
inline constexpr Status kTargetNotDirectory = -209;
inline constexpr Status kNoStructureName = -211;
inline constexpr Status kStructureNotCreated = -212;
inline constexpr Status kNoHeaderNameText = -213;
// The name dialogue ended with no name chosen and no failure reported; an open or close that
// failed returns its own status first.
inline constexpr Status kNoWantedMenuName = -214;
// Chosen before the open, which closes the previous piece: a wanted header met while a piece is
// open gives -215, one met with none open gives -216.
inline constexpr Status kWantedMenuNotReopened = -215;
inline constexpr Status kWantedMenuNotOpened = -216;
inline constexpr Status kNoPieceName = -217;
inline constexpr Status kPieceNotOpened = -218;
// The piece being written is closed as it stands, so a partial file can remain.
inline constexpr Status kExtractionReadError = -220;
inline constexpr Status kNoWorkingDirectory = -221;
inline constexpr Status kDirectoryNotChanged = -222;
inline constexpr Status kNoTargetDirectoryPath = -223;
inline constexpr Status kGeneratedWriteError = -224;
// Takes precedence over the request's own open failure, for the structure file and for existing
// pieces alike.
inline constexpr Status kGeneratesMenuFile = -225;
inline constexpr Status kGenerateStandardOutputError = -226;
inline constexpr Status kFullPathNotWritable = -227;

/// Every failure of the generate command, for the driver's table.
inline constexpr std::array kGenerateFailures = {
    kNoMenuFileName,        kMenuFileNotFound,
    kMenuFileNotOpened,     kHeaderListingReadError,
    kWantedHeadersNotFound, kHeaderSearchReadError,
    kMenuFileNotReset,      kTargetDirectoryMissing,
    kTargetNotDirectory,    kNoStructureName,
    kStructureNotCreated,   kNoHeaderNameText,
    kNoWantedMenuName,      kWantedMenuNotReopened,
    kWantedMenuNotOpened,   kNoPieceName,
    kPieceNotOpened,        kExtractionReadError,
    kNoWorkingDirectory,    kDirectoryNotChanged,
    kNoTargetDirectoryPath, kGeneratedWriteError,
    kGeneratesMenuFile,     kGenerateStandardOutputError,
    kFullPathNotWritable};

}  // namespace brivel::status
