// The Status of a run: 0 for success, a negative value that names each failure. The
// failures are listed where they happen: the command line's in src/driver, each
// command's beside it, the endings' with the ending (src/console/ending.h); the driver
// holds the whole table. The process exit code is the Status's low 8 bits.
#pragma once

#include <cstdint>

namespace brivel {

using Status = std::int16_t;

/// The process exit code of `status`: its low 8 bits.
constexpr int exit_code_of(Status status) { return static_cast<std::uint8_t>(status); }

namespace status {
inline constexpr Status kSuccess = 0;
}  // namespace status

}  // namespace brivel
