// Writes a bound file for the benchmark to standard output, the same bytes
// for the same arguments on every machine:
//   make_bound many SIZE   procedures of a few hundred bytes to tens of kilobytes
//   make_bound one SIZE    one long procedure
//   make_bound tiny COUNT  COUNT procedures of one line each
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

std::mt19937_64 random64(19900101);

// A whole number in [low, high], by arithmetic of our own so that it does not
// depend on the library's distributions.
std::uint64_t between(std::uint64_t low, std::uint64_t high) {
  return low + random64() % (high - low + 1);
}

std::string codeLine() {
  static const char* words[] = {
      "DO",     "WHILE",   "IF",   "ENDIF", "STORE", "TO",   "SAY",    "GET",
      "USE",    "REPLACE", "WITH", "total", "name",  "city", "@ 10,5", "\"Customer\"",
      "RETURN", "SKIP",    "SEEK", "=",     "+",     "1"};
  std::string line(between(0, 3) * 3, ' ');
  std::size_t length = between(8, 70);
  while (line.size() < length) line += std::string(words[between(0, 21)]) + " ";
  return line;
}

std::string block(const std::string& name) {
  std::string stars(60, '*');
  return "\r\n\r\n" + stars + "\r\n*    " + name + ".PRG\r\n" + stars + "\r\n\r\n";
}

void emit(const std::string& bytes, std::uint64_t& written) {
  std::fwrite(bytes.data(), 1, bytes.size(), stdout);
  written += bytes.size();
}

}  // namespace

int main(int argc, char** argv) {
  bool known = argc == 3 && (std::strcmp(argv[1], "many") == 0 ||
                             std::strcmp(argv[1], "one") == 0 || std::strcmp(argv[1], "tiny") == 0);
  if (!known) {
    std::fprintf(stderr, "usage: make_bound many|one SIZE, or make_bound tiny COUNT\n");
    return 2;
  }
  std::uint64_t written = 0;
  if (std::strcmp(argv[1], "tiny") == 0) {
    emit("* bound by the benchmark\r\n", written);
    for (std::uint64_t procedure = 1, count = std::strtoull(argv[2], nullptr, 10);
         procedure <= count; ++procedure) {
      std::string name = "P" + std::to_string(procedure);
      emit(block(name) + "PROCEDURE " + name + "\r\n" + codeLine() + "\r\n", written);
    }
    return 0;
  }
  bool many = std::strcmp(argv[1], "many") == 0;
  std::uint64_t size = std::strtoull(argv[2], nullptr, 10);
  emit("* bound by the benchmark\r\nSET TALK OFF\r\n", written);
  for (unsigned procedure = 1; written < size; ++procedure) {
    std::string name = "P" + std::to_string(procedure);
    emit(block(name) + "PROCEDURE " + name + "\r\n", written);
    // Body sizes spread evenly on a log scale from 150 bytes to 20 kB.
    double body =
        many ? std::exp(std::log(150.0) + (std::log(20000.0) - std::log(150.0)) *
                                              static_cast<double>(between(0, 1000000)) / 1e6)
             : static_cast<double>(size);
    for (std::uint64_t bodyBytes = 0; bodyBytes < body && written < size;) {
      std::string line = codeLine() + "\r\n";
      bodyBytes += line.size();
      emit(line, written);
    }
  }
  return 0;
}
