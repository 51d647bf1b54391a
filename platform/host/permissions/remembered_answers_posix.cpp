// The answers file on POSIX: flock on a lock file beside it, and a rename to
// replace it whole.
#include "platform/host/permissions/remembered_answers.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace varnel::host {
namespace {

// Another shell holds the lock only while it saves; one stopped halfway must
// not hang this one's window for good.
constexpr auto LOCK_PATIENCE = std::chrono::seconds(2);
constexpr auto LOCK_RETRY = std::chrono::milliseconds(10);

class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // The close's own failure: a write the kernel deferred may only fail here.
  int release_and_close() { return ::close(std::exchange(fd_, -1)); }

private:
  int fd_;
};

std::string failure(const char* what, const std::string& path, int error) {
  return std::string(what) + " " + path + ": " + std::strerror(error);
}

std::int64_t nanoseconds(const timespec& time) {
  return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

FileStamp stamp_of(const struct stat& status) {
  return {0, static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino),
          static_cast<std::uint64_t>(status.st_size), nanoseconds(status.st_mtim), nanoseconds(status.st_ctim)};
}

FileStamp missing(int error) { return {.missing = error}; }

FileStamp look_at(const std::string& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0 ? stamp_of(status) : missing(errno);
}

// Fills `text`, and `stamp` with what was read; an absent file reads as empty.
std::optional<std::string> read_text(const std::string& path, std::string& text, FileStamp& stamp) {
  text.clear();
  Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) {
    if (errno != ENOENT) return failure("cannot open", path, errno);
    stamp = missing(ENOENT);
    return std::nullopt;
  }
  char buffer[8192];
  for (;;) {
    ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got == 0) break;
    if (got < 0) {
      if (errno == EINTR) continue;
      return failure("cannot read", path, errno);
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return failure("cannot look at", path, errno);
  stamp = stamp_of(status);
  return std::nullopt;
}

std::optional<std::string> write_whole(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t put = ::write(fd, text.data(), text.size());
    if (put < 0) {
      if (errno == EINTR) continue;
      return std::strerror(errno);
    }
    text.remove_prefix(static_cast<std::size_t>(put));
  }
  return std::nullopt;
}

// Written beside the file and renamed over it: a crash or a full disk leaves
// the old answers or the new ones, never half a file.
std::optional<std::string> replace_file(const std::string& path, std::string_view text) {
  std::string temporary = path + ".XXXXXX";
  Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC)); // mode 0600
  if (file.get() < 0) return failure("cannot write beside", path, errno);
  std::optional<std::string> error = write_whole(file.get(), text);
  if (!error && ::fsync(file.get()) != 0) error = std::strerror(errno);
  if (file.release_and_close() != 0 && !error) error = std::strerror(errno);
  if (!error && ::rename(temporary.c_str(), path.c_str()) != 0) error = std::strerror(errno);
  if (error) {
    ::unlink(temporary.c_str());
    return "cannot save " + path + ": " + *error;
  }
  return std::nullopt;
}

// Held until the descriptor closes. A file system without locks is saved to
// unlocked rather than never.
std::optional<std::string> take_lock(const Descriptor& lock, const std::string& path) {
  const auto give_up = std::chrono::steady_clock::now() + LOCK_PATIENCE;
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return std::nullopt;
    if (errno != EWOULDBLOCK && errno != EINTR) return failure("cannot lock", path, errno);
    if (std::chrono::steady_clock::now() >= give_up) return "another shell keeps " + path + " locked";
    std::this_thread::sleep_for(LOCK_RETRY);
  }
  return std::nullopt;
}

} // namespace

std::optional<std::string> load_remembered_answers(const std::string& path, RememberedAnswers& remembered) {
  std::string text;
  FileStamp stamp;
  if (auto error = read_text(path, text, stamp)) {
    remembered.read = look_at(path); // not tried again until it changes
    return error;
  }
  RememberedAnswers read = parse_remembered_answers(text);
  for (const auto& [key, answer] : remembered.unsaved) read.answers[key] = answer;
  remembered.answers = std::move(read.answers);
  remembered.read = stamp;
  return std::nullopt;
}

std::optional<std::string> refresh_remembered_answers(const std::string& path, RememberedAnswers& remembered) {
  if (remembered.read && *remembered.read == look_at(path)) return std::nullopt;
  return load_remembered_answers(path, remembered);
}

std::optional<std::string> save_remembered_answers(const std::string& path, RememberedAnswers& remembered) {
  const std::string lock_path = path + ".lock";
  Descriptor lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (lock.get() < 0) return failure("cannot open", lock_path, errno);
  if (auto error = take_lock(lock, lock_path)) return error;

  std::string text;
  FileStamp stamp;
  if (auto error = read_text(path, text, stamp)) return error;
  const std::string merged = merge_remembered_answers(text, remembered.unsaved);
  if (auto error = replace_file(path, merged)) return error;
  remembered.answers = parse_remembered_answers(merged).answers;
  remembered.unsaved.clear();
  remembered.read = look_at(path); // still under the lock: what was just written
  return std::nullopt;
}

} // namespace varnel::host
