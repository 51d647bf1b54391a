// Preloaded into the shell by the download tests: a folder into which files
// cannot be moved, as on a FUSE file system (sshfs, rclone) without
// renameat2's flags or hard links. Only the shell's own process is touched;
// the engine's processes move their files as usual.
//
//   VARNEL_TEST_UNMOVABLE_FOLDER  the folder
//   VARNEL_TEST_UNMOVABLE_ALL     non-empty: plain rename fails too
// Neither <stdio.h> nor <unistd.h>: their declarations of these calls would
// clash with the definitions here.
#include <dlfcn.h>
#include <errno.h>

#include <cstdlib>
#include <cstring>

namespace {

bool into_folder(const char* to) {
  const char* folder = getenv("VARNEL_TEST_UNMOVABLE_FOLDER");
  if (!folder || !to || strcmp(program_invocation_short_name, "varnel") != 0) return 0;
  const size_t length = strlen(folder);
  return strncmp(to, folder, length) == 0 && to[length] == '/';
}

bool plain_refused(const char* to) {
  const char* all = getenv("VARNEL_TEST_UNMOVABLE_ALL");
  return into_folder(to) && all && *all;
}

template <typename Function>
Function* real(const char* name) {
  return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int renameat2(int from_dir, const char* from, int to_dir, const char* to, unsigned int flags) {
  if (into_folder(to)) {
    errno = EINVAL; // the flags are not supported
    return -1;
  }
  return real<int(int, const char*, int, const char*, unsigned int)>("renameat2")(from_dir, from, to_dir, to, flags);
}

int link(const char* from, const char* to) {
  if (into_folder(to)) {
    errno = EPERM; // no hard links here
    return -1;
  }
  return real<int(const char*, const char*)>("link")(from, to);
}

int linkat(int from_dir, const char* from, int to_dir, const char* to, int flags) {
  if (into_folder(to)) {
    errno = EPERM;
    return -1;
  }
  return real<int(int, const char*, int, const char*, int)>("linkat")(from_dir, from, to_dir, to, flags);
}

int rename(const char* from, const char* to) {
  if (plain_refused(to)) {
    errno = EIO;
    return -1;
  }
  return real<int(const char*, const char*)>("rename")(from, to);
}

int renameat(int from_dir, const char* from, int to_dir, const char* to) {
  if (plain_refused(to)) {
    errno = EIO;
    return -1;
  }
  return real<int(int, const char*, int, const char*)>("renameat")(from_dir, from, to_dir, to);
}

} // extern "C"
