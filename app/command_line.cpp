/*
 * Answers the two informational arguments and leaves the rest to the caller. The chosen text is
 * built in full first, then written and flushed in one place, so a single check decides the exit
 * status. The help text passes through the translation lookup, so translations must be started
 * before this runs.
 */
#include "app/command_line.hpp"

#include "build_config.hpp"
#include "platform/os/error_report.hpp"
#include "platform/os/translation.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

namespace varnel {

namespace {

std::string version_text() { return std::string(PRODUCT_NAME) + " " + std::string(VERSION) + "\n"; }

std::string help_text() {
  // The description is the desktop entry's comment, translated with it.
  const char* format = _("Usage: varnel [--help | --version]\n"
                         "\n"
                         "%s, %s: the chat of %s in its own windows.\n"
                         "\n"
                         "  --help     print this help and exit\n"
                         "  --version  print the version and exit\n");
  const char* description = _(DESCRIPTION.data());
  // This first call only measures: with no buffer it returns the length without the terminator, or
  // a negative number on failure, which leaves the help empty.
  const int size = std::snprintf(nullptr, 0, format, PRODUCT_NAME.data(), description, SERVICE_DOMAIN.data());
  std::string help(size > 0 ? size : 0, '\0');
  // The extra byte is the string's own terminator, so the last character is not cut off.
  std::snprintf(help.data(), help.size() + 1, format, PRODUCT_NAME.data(), description, SERVICE_DOMAIN.data());
  return help;
}

// A full disk or a closed pipe must not pass for a printed answer.
int print(const std::string& text) {
  // Cleared so that an older error is not reported as the cause of this one.
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // The flush comes first in the test so that it runs even after a short write; buffered text may
  // meet a full disk only here.
  if (std::fflush(stdout) == 0 && written) return 0;
  write_error_line("failed to write to the standard output", errno != 0 ? std::strerror(errno) : "unknown error");
  return 1;
}

} // namespace

std::optional<int> answer_command_line(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--version") return print(version_text());
    if (argument == "--help") return print(help_text());
  }
  return std::nullopt;
}

} // namespace varnel
