// The user-time part of a split, apart from the kernel: the line reader over
// a fixed buffer, and the pending-line window writing into a file's buffer.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "split/line_window.h"
#include "textio/rules/textfile.h"

namespace {

// 4 MiB of code lines of 8 to 70 bytes with CR LF ends.
std::string boundText() {
  std::string text;
  unsigned seed = 1;
  while (text.size() < (4u << 20)) {
    seed = seed * 1103515245 + 12345;
    text.append(8 + (seed >> 16) % 63, 'x');
    text += "\r\n";
  }
  return text;
}

// A file for reading whose whole text is already in its buffer.
void holdInBuffer(textio::TextFile& file, const std::string& text) {
  file.buffer.reset(new char[text.size()]);
  std::memcpy(file.buffer.get(), text.data(), text.size());
  file.capacity = file.end = text.size();
  file.start = 0;
  file.textEnded = true;  // nothing more to read from the host
}

void lineReader(benchmark::State& state) {
  const std::string text = boundText();
  textio::TextFile file;
  std::string line;
  for (auto _ : state) {
    holdInBuffer(file, text);
    while (!textio::atEnd(file)) textio::readLine(file, line);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(static_cast<long>(state.iterations() * text.size()));
}
BENCHMARK(lineReader);

void readerAndWindow(benchmark::State& state) {
  const std::string text = boundText();
  // Written out in large blocks, as a regular file is, to a device that costs nothing.
  textio::TextFile& out = textio::openForWriting("/dev/null");
  out.buffer.reset(new char[textio::kLargeBlock]);
  out.capacity = textio::kLargeBlock;
  textio::TextFile file;
  split::LineWindow window;
  for (auto _ : state) {
    holdInBuffer(file, text);
    while (!textio::atEnd(file)) {
      textio::readLine(file, split::vacantSlot(window));
      split::pushVacant(window, out);
    }
    split::drain(window, out);
  }
  textio::closeAll();
  state.SetBytesProcessed(static_cast<long>(state.iterations() * text.size()));
}
BENCHMARK(readerAndWindow);

}  // namespace

BENCHMARK_MAIN();
