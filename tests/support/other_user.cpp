/*
 * Prepares a run as user 65534 and tells whether it can work: the program is copied into an opened
 * scratch folder, a forked child asks whether that user may execute it, and only then is the
 * setpriv wrapper set.
 */
#include "support/other_user.h"

#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testing_support {

bool nobodyMay(const std::filesystem::path& path, int mode) {
  pid_t child = ::fork();
  if (child == 0) {
    // The user goes last: once setuid has given up root, setgroups and setgid would be refused.
    // access asks for the real ids, which these calls change too when root makes them.
    bool dropped = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
    ::_exit(dropped && ::access(path.c_str(), mode) == 0 ? 0 : 1);
  }
  int status = 0;
  return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

std::string runAsNobody(const ScratchDir& dir, RunOptions& options) {
  namespace fs = std::filesystem;
  fs::permissions(dir.path, fs::perms::all);
  fs::path copy = dir.path / "quillmar";
  fs::copy_file(programCommand().back(), copy, fs::copy_options::overwrite_existing);
  fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  if (!nobodyMay(copy, X_OK))
    return "nobody cannot reach " + dir.path.string() +
           ": a folder above it is closed to other users (give TMPDIR a folder they may search)";
  options.wrapper = {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  options.program = copy.string();
  return {};
}

}  // namespace testing_support
