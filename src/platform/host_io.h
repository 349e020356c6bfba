// Small helpers of the platform layer over the host's descriptors: the Ctrl-Z byte, a whole
// write that waits where the descriptor must, and the host path of a DOS path. Only the
// platform layer includes this header.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace brivel {

/// The Ctrl-Z byte, which ends a DOS text file and the console's input.
inline constexpr char kCtrlZ = 26;

/// Writes all `size` bytes to `descriptor`, waiting (interruptibly) when the descriptor
/// is not ready; `may_block` says whether it can be. False on a write failure.
bool write_fully(int descriptor, const char* data, std::size_t size, bool may_block);

/// Sets `host` to the host path of `dos_path`; false when it holds a NUL byte, which
/// names no file on the host.
bool to_host_path(std::string_view dos_path, std::string& host);

}  // namespace brivel
