// The failures of the build command.
#pragma once

#include <array>

#include "platform/status.h"

namespace brivel::status {

inline constexpr Status kNoStructureFileName = -101;
inline constexpr Status kStructureFileNotFound = -102;
inline constexpr Status kStructureFileNotOpened = -103;
// Returned by the listing alone; a failed read of the same file during a build gives -111.
inline constexpr Status kListingReadError = -104;
// The given name and four typed ones all exist and were refused; a fifth typed name ends here even
// if it is free.
inline constexpr Status kNoOutputMenuName = -105;
inline constexpr Status kOutputMenuNotOpened = -106;
// Tested only after the open fails; a source that exists gets -114 or -109 instead.
inline constexpr Status kSourceNotFound = -108;
inline constexpr Status kSourceNotOpened = -109;
inline constexpr Status kSourceReadError = -110;
inline constexpr Status kStructureReadError = -111;
// Covers a failed commit at the end as well as a failed write.
inline constexpr Status kOutputMenuWriteError = -112;
inline constexpr Status kOutputIsStructureFile = -113;
inline constexpr Status kSourceIsOutputMenu = -114;
// Comes from the commit, so the structure file was already read to its end.
inline constexpr Status kBuildStandardOutputError = -115;

/// Every failure of the build command, for the driver's table.
inline constexpr std::array kBuildFailures = {
    kNoStructureFileName, kStructureFileNotFound,   kStructureFileNotOpened, kListingReadError,
    kNoOutputMenuName,    kOutputMenuNotOpened,     kSourceNotFound,         kSourceNotOpened,
    kSourceReadError,     kStructureReadError,      kOutputMenuWriteError,   kOutputIsStructureFile,
    kSourceIsOutputMenu,  kBuildStandardOutputError};

}  // namespace brivel::status
