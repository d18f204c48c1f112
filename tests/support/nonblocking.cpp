// Runs a command with its standard input and output made non-blocking, as a
// careless parent may leave them: nonblocking COMMAND [ARGUMENT...]
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  for (int fd : {STDIN_FILENO, STDOUT_FILENO})
    if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) return 2;
  ::execvp(argv[1], argv + 1);
  std::perror(argv[1]);
  return 127;
}
