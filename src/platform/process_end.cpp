// The end of the process by the ending rule.

#include "platform/process_end.h"

#include "platform/console_io.h"
#include "platform/host.h"
#include "platform/interrupt.h"
#include "platform/text_file.h"

namespace brivel {

void end_process(Status status) {
  // From here on a Ctrl-C changes nothing: the run is already ending.
  ignore_interrupts();
  close_all_files();
  flush_output();
  host::exit_process(exit_code_of(status));
}

}  // namespace brivel
