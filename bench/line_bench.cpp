// The user-time part of a split, apart from the kernel: the line reader over
// a file in memory, and the pending-line window writing into a file's buffer.
#include <benchmark/benchmark.h>

#include <string>

#include "fake_host/memory_host.h"
#include "split/line_window.h"
#include "textio/run/textfile.h"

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

// A session on the in-memory host with the text as its bound file, and an
// output that costs nothing.
struct Bench {
  explicit Bench(const std::string& text) {
    files.files["BOUND"] = text;
    files.sinks = {"OUT"};
  }
  fake::MemoryFiles files;
  fake::ScriptedTerminal terminal;
  textio::Session session{files, terminal, terminal.signals, {}, {}};
};

void lineReader(benchmark::State& state) {
  Bench bench(boundText());
  std::string line;
  for (auto _ : state) {
    textio::TextFile& file = textio::openForReading(bench.session, "BOUND");
    while (!textio::atEnd(file)) textio::readLine(file, line);
    textio::close(file);
    benchmark::DoNotOptimize(line.data());
  }
  state.SetBytesProcessed(
      static_cast<long>(state.iterations() * bench.files.files["BOUND"].size()));
}
BENCHMARK(lineReader);

void readerAndWindow(benchmark::State& state) {
  Bench bench(boundText());
  textio::TextFile& out = textio::openForWriting(bench.session, "OUT");
  split::LineWindow window;
  for (auto _ : state) {
    textio::TextFile& file = textio::openForReading(bench.session, "BOUND");
    while (!textio::atEnd(file)) {
      textio::readLine(file, split::vacantSlot(window));
      split::pushVacant(window, out);
    }
    split::drain(window, out);
    textio::close(file);
  }
  textio::closeAll(bench.session);
  state.SetBytesProcessed(
      static_cast<long>(state.iterations() * bench.files.files["BOUND"].size()));
}
BENCHMARK(readerAndWindow);

}  // namespace

BENCHMARK_MAIN();
