// One run of the program as a pipeline: the interrupt handler, the banner, the check of
// the command line, one command, and the ending (the completion message or the exit
// status line). Everything written here goes to standard error, but the answer to
// --help or --version, which goes to standard output without the banner.
#include "driver/program.h"

#include <new>
#include <string>

#include "console/ending.h"
#include "console/failure_report.h"
#include "driver/command_line.h"
#include "driver/statuses.h"
#include "generate/generate.h"
#include "menu_build/build.h"
#include "platform/console_io.h"
#include "platform/interrupt.h"
#include "platform/process_end.h"

namespace brivel {

namespace {

/// Installs on_interrupt; when the host refuses, reports why and ends the run at once,
/// before the banner.
void install_interrupt_handler_or_end() {
  if (install_interrupt_handler(on_interrupt)) return;
  write_error("brivel <ctrl-c>: " + interrupt_install_error() + "\n");
  end_process(status::kNoInterruptHandler);
}

// Memory kept back from the start, and given up when memory runs out, so that the
// ending's own few allocations (its messages, the last flush) still succeed.
constexpr std::size_t kMemoryReserve = 1024;
char* memory_reserve = nullptr;

/// The new-handler: memory has run out, so the run ends in order, its files closed and a
/// replacement's temporary file removed.
[[noreturn]] void end_for_lack_of_memory() {
  delete[] memory_reserve;
  memory_reserve = nullptr;
  // Should the ending itself run out, it ends at once.
  std::set_new_handler([] { end_process(status::kNotEnoughMemory); });
  write_error("brivel: Not enough memory.\n");
  exit_with_status(status::kNotEnoughMemory);
}

/// Answers --help or --version on standard output and ends the run with status 0, or
/// with its own failure when the answer could not be written.
[[noreturn]] void answer_inquiry(Inquiry inquiry) {
  write_output(inquiry_answer(inquiry));
  if (!flush_output()) end_process(report_standard_output_failure(status::kInquiryNotWritten));
  end_process(status::kSuccess);
}

void write_banner() {
  write_error("\n                 --- BRIVEL ---\n\n");
  write_error("  Menu file split and build utility, version " BRIVEL_VERSION "\n");
}

/// Runs the command that the settings name; a generate mode means the generate command.
Status run_command(RunSettings& settings) {
  if (settings.generate_mode == GenerateMode::kNone) {
    return run_build(settings.source_name, settings.output_menu_name, settings.target_directory,
                     settings.overwrite, settings.list);
  }
  return run_generate(settings.source_name, settings.target_directory, settings.overwrite,
                      settings.generate_mode, settings.include_value);
}

/// What a successful run did, as its completion message names it.
std::string_view completed_task(const RunSettings& settings) {
  switch (settings.generate_mode) {
    case GenerateMode::kList:
      return "Menu header listing";
    case GenerateMode::kSubmenus:
      return "Submenu extraction";
    case GenerateMode::kMainMenus:
      return "Main menu extraction";
    case GenerateMode::kNone:
      break;
  }
  return settings.list ? "Filterd listing" : "Menu build";
}

/// The file that a successful run names: the built menu file (as the build left its
/// name), otherwise the source file.
const std::string& completed_file(const RunSettings& settings) {
  const bool built = settings.generate_mode == GenerateMode::kNone && !settings.list;
  return built ? settings.output_menu_name : settings.source_name;
}

/// The status of a command that succeeded but could not write all of its standard output.
Status standard_output_failure(const RunSettings& settings) {
  return settings.generate_mode == GenerateMode::kNone ? status::kBuildStandardOutputError
                                                       : status::kGenerateStandardOutputError;
}

[[noreturn]] void end_run(const RunSettings& settings, Status status) {
  if (status != status::kSuccess) exit_with_status(status);
  // A listing that did not reach its reader is no success; the files stay as made.
  if (!flush_output())
    exit_with_status(report_standard_output_failure(standard_output_failure(settings)));
  write_error("\n" + std::string(completed_task(settings)) + " completed for " +
              completed_file(settings) + ".\n\n");
  end_process(status::kSuccess);
}

}  // namespace

void end_in_order_when_memory_runs_out() {
  std::set_new_handler(end_for_lack_of_memory);
  memory_reserve = new char[kMemoryReserve];
}

void run_program(std::span<const std::string_view> words, std::span<const std::size_t> unheld) {
  // Before any file is opened, so that none of them becomes a standard stream.
  open_missing_standard_streams();
  install_interrupt_handler_or_end();
  if (const Inquiry inquiry = inquiry_of(words); inquiry != Inquiry::kNone) {
    answer_inquiry(inquiry);
  }
  write_banner();
  CommandLineCheck check = check_command_line(words, unheld);
  if (check.status != status::kSuccess) {
    write_error(check.message);
    exit_with_status(check.status);
  }
  const Status status = run_command(check.settings);
  end_run(check.settings, status);
}

}  // namespace brivel
