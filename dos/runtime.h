// What the pieces of the DOS runtime share.
#pragma once

namespace brivel_dos {

/// Ends the run for want of memory: through the program's new-handler, which ends it in
/// order, where one is set; otherwise with the message, the exit status line and exit
/// code 236 (status -20) at once.
[[noreturn]] void end_for_lack_of_memory();

}  // namespace brivel_dos
