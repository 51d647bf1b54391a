// Runs the real GIO launch against a recording handler installed through a
// private set of XDG folders.
#include "platform/os/default_handler.hpp"

#include "platform/os/own_environment.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

std::optional<std::string> read_when_present(const fs::path& path, std::chrono::seconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    if (fs::exists(path)) {
      std::stringstream text;
      text << std::ifstream(path).rdbuf();
      return text.str();
    }
    std::this_thread::sleep_for(20ms);
  }
  return std::nullopt;
}

class DefaultHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "varnel-handler-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    record_ = root_ / "record";

    // Writes its argument count, arguments and two variables the shell set
    // for itself, then lingers so a launcher that waited for it would be seen to.
    write_file(root_ / "bin/record",
               "#!/bin/sh\n"
               "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '%s\\n' \"$a\"; done;\n"
               "  printf '%s\\n' \"${VARNEL_DRAWING-unset}\" \"${VARNEL_DRAWING_FLAGS-unset}\"; } > '" +
                   record_.string() + ".tmp'\n"
                   "mv '" + record_.string() + ".tmp' '" + record_.string() + "'\n"
                   "exec >/dev/null 2>&1\nsleep 3\n");
    fs::permissions(root_ / "bin/record", fs::perms::owner_all);
    write_file(root_ / "data/applications/varnel-record.desktop",
               "[Desktop Entry]\nType=Application\nName=Record\nNoDisplay=true\n"
               "Exec=" + (root_ / "bin/record").string() + " %u\n"
               "MimeType=x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/x-varnel-test;\n");
    write_file(root_ / "config/mimeapps.list",
               "[Default Applications]\n"
               "x-scheme-handler/https=varnel-record.desktop\n"
               "x-scheme-handler/mailto=varnel-record.desktop\n"
               "x-scheme-handler/x-varnel-test=varnel-record.desktop\n");
    fs::create_directories(root_ / "empty");

    // Only this private set of folders counts: no system handler may answer.
    ::setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_DIRS", (root_ / "empty").c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (root_ / "empty").c_str(), 1);
    ::unsetenv("XDG_CURRENT_DESKTOP");
  }

  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
  fs::path record_;
};

// One test, because GIO reads the associations once per process.
TEST_F(DefaultHandler, NamesTheProgramAndHandsTheUrlOverAsOneArgumentWithoutWaitingInTheUsersEnvironment) {
  // The name the user is shown is that of the program the launch starts.
  EXPECT_EQ(varnel::os::default_program_for_scheme("x-varnel-test"), "Record");
  EXPECT_EQ(varnel::os::default_program_for_scheme("https"), "Record");
  EXPECT_EQ(varnel::os::default_program_for_scheme("varnel-unhandled"), std::nullopt);

  const std::string url = R"(https://example.com/a b?x=1&y=2|3^4%PATH%"q"<b>'c'$(id)`id`;)";
  ::unsetenv("VARNEL_DRAWING");
  ::setenv("VARNEL_DRAWING_FLAGS", "user", 1);
  ASSERT_EQ(varnel::os::set_own_environment_variable("VARNEL_DRAWING", "cairo"), std::nullopt);
  ASSERT_EQ(varnel::os::set_own_environment_variable("VARNEL_DRAWING_FLAGS", "user:gl-disable"), std::nullopt);

  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(varnel::os::open_with_default_handler(url), std::nullopt);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "waited for the handler";

  auto recorded = read_when_present(record_, 10s);
  ASSERT_TRUE(recorded.has_value()) << "the handler never ran";
  EXPECT_EQ(*recorded, "1\n" + url + "\nunset\nuser\n");

  auto refused = varnel::os::open_with_default_handler("varnel-unhandled:thing");
  ASSERT_TRUE(refused.has_value());
  EXPECT_FALSE(refused->empty());
}

} // namespace
