/*
 * Joins the parts into one buffer before writing to stderr; the fatal variant writes first, then
 * exits.
 */
#include "platform/os/error_report.hpp"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace varnel {

void write_error_line(std::string_view message, std::string_view description) {
  std::string line;
  line.append(message).append(": ").append(description).push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void exit_fatal(std::string_view message, std::string_view description) {
  write_error_line(message, description);
  // Static destructors and atexit handlers run here, but not the destructors of callers' locals.
  std::exit(EXIT_FAILURE);
}

} // namespace varnel
