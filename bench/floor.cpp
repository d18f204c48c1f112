// The floor for splitting a bound file on this machine: the least work any
// splitter must do. It reads the bound file in large blocks, cuts it at each
// line that starts with "PROCEDURE ", and creates each output file once with
// one write. No window, no console, no separator blocks taken out.
//   floor BOUND
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

void writeFile(const std::string& name, std::string_view bytes) {
  int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      ::close(fd) != 0) {
    std::perror(name.c_str());
    std::exit(1);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: floor BOUND\n");
    return 2;
  }
  int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[1]);
    return 1;
  }
  // The whole file in one buffer of its size, read in blocks of 1 MiB.
  struct stat st;
  if (::fstat(fd, &st) != 0) return 1;
  auto size = static_cast<std::size_t>(st.st_size);
  std::unique_ptr<char[]> bytes(new char[size]);
  std::size_t done = 0;
  while (done < size) {
    ssize_t n = ::read(fd, bytes.get() + done, std::min<std::size_t>(size - done, 1 << 20));
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  ::close(fd);
  std::string_view text(bytes.get(), done);
  constexpr std::string_view kKeyword = "\nPROCEDURE ";
  std::string name = "PREFACE";
  std::size_t from = 0;
  for (;;) {
    std::size_t cut = text.find(kKeyword, from);
    std::size_t end = cut == std::string_view::npos ? text.size() : cut + 1;
    writeFile(name, text.substr(from, end - from));
    if (cut == std::string_view::npos) return 0;
    std::size_t nameStart = cut + kKeyword.size();
    std::size_t lineEnd = text.find_first_of("\r\n", nameStart);
    if (lineEnd == std::string_view::npos) lineEnd = text.size();
    name = std::string(text.substr(nameStart, lineEnd - nameStart));
    from = text.find('\n', lineEnd);
    from = from == std::string_view::npos ? text.size() : from + 1;
  }
}
