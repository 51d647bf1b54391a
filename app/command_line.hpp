// The shell ignores its arguments, except for the two that answer without
// opening a window.
#pragma once

#include <optional>

namespace varnel {

// For "--version" or "--help" anywhere among the arguments (the first of them
// wins), prints the version or a short help to the standard output and returns
// the exit status: 0, or 1 if the text could not be written. Returns nullopt
// for any other arguments: the shell then starts as usual.
std::optional<int> answer_command_line(int argc, char** argv);

} // namespace varnel
