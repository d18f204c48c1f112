// The program's split over the in-memory host, linked without any system
// host: it builds only while no call of the run or the split reaches host
// code, and it splits a bound file as the program does.
#include <cstdio>

#include "fake_host/memory_host.h"

int main() {
  fake::MemoryFiles files;
  fake::ScriptedTerminal terminal;
  files.files["TEST.PRG"] = "pre\r\nPROCEDURE A\r\na\r\n";
  fake::Outcome outcome = fake::splitEachInMemory(files, terminal, {"TEST.PRG"}, {});
  bool split = outcome.status == 0 && files.files["A"] == "a\r\n";
  if (!split) std::fputs("portable_link: the split in memory failed\n", stderr);
  return split ? 0 : 1;
}
