// Lines on the standard error stream: the shell's only diagnostics.
#pragma once

#include <string_view>

namespace varnel {

// Writes `message`, ": ", `description` and a line end in one write, so lines
// from different threads never interleave.
void write_error_line(std::string_view message, std::string_view description);

// A start-up failure: writes the line and ends the process with a failure status.
[[noreturn]] void exit_fatal(std::string_view message, std::string_view description);

} // namespace varnel
