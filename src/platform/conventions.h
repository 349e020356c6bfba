// The conventions of the host that a user meets before any run: its own switch that asks
// for help, and where the manual is to be found there.
#pragma once

#include <string_view>

namespace brivel {

/// True when `word` is the host's own way to ask a program for help besides --help:
/// "/?" on Windows; none on POSIX hosts.
bool is_host_help_switch(std::string_view word);

/// Where the manual is on this host, as its last line of --help names it: a command
/// that shows it, or the file that holds it.
std::string_view manual_reference();

}  // namespace brivel
