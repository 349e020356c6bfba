// The end of the process, shared by every way in which a run ends: every file that the
// program opened is flushed and closed, both standard streams are flushed, and the exit
// code is the Status's low 8 bits.
#pragma once

#include "platform/status.h"

namespace brivel {

/// Ends the process with `status` by the ending rule. Never returns.
[[noreturn]] void end_process(Status status);

}  // namespace brivel
