#include "platform/os/startup_marks.hpp"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace varnel::os {
namespace {

// Opened at the first mark; -1 when unasked or not writable.
int marks_file() {
  static const int fd = [] {
    const char* path = std::getenv(STARTUP_MARKS_VARIABLE);
    return path && *path ? open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600) : -1;
  }();
  return fd;
}

} // namespace

bool startup_marks_wanted() { return marks_file() >= 0; }

void mark_startup(const char* step) {
  if (marks_file() < 0) return;
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  mark_startup_at(step, static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6);
}

void mark_startup_at(const char* step, double epoch_ms) {
  if (marks_file() < 0) return;
  char line[160];
  int length = std::snprintf(line, sizeof line, "%s %.3f\n", step, epoch_ms);
  // One write per line: appended whole, never torn by another thread's mark.
  if (length > 0) (void)!write(marks_file(), line, static_cast<size_t>(length));
}

} // namespace varnel::os
