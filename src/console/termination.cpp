// The end of a run that a console answer decides: an empty answer to a file name prompt,
// or an answer that holds a control character or cannot be read.
#include "console/termination.h"

#include <string>

#include "platform/console_io.h"
#include "platform/process_end.h"
#include "platform/status.h"

namespace brivel {

void terminate_run(std::string_view reason) {
  write_error("\n\nbrivel: Program terminated; " + std::string(reason) + "\n");
  // Ending the process flushes and closes every file the run opened.
  end_process(status::kTerminated);
}

}  // namespace brivel
