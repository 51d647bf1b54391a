// The time of each named step of the start-up, for the start-up benchmark.
// With VARNEL_STARTUP_MARKS=<file> set, each step is appended to the file as a
// line "<step> <ms since the epoch>": the wall clock, which the benchmark
// starts the program by and which the engine's processes share. Without it,
// nothing is written and a mark costs a test of one flag.
#pragma once

namespace varnel::os {

inline constexpr const char* STARTUP_MARKS_VARIABLE = "VARNEL_STARTUP_MARKS";

bool startup_marks_wanted();

// `step` now.
void mark_startup(const char* step);

// `step` at `epoch_ms`, a time taken elsewhere (another process).
void mark_startup_at(const char* step, double epoch_ms);

} // namespace varnel::os
