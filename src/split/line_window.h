// The pending-line window: the last lines read, held back until it is known
// whether they belong to the current file or to a separator block.
#pragma once

#include <array>
#include <string>

#include "textio/run/textfile.h"

namespace split {

constexpr int kSlots = 8;  // at most seven lines pending between operations

struct LineWindow {
  std::array<std::string, kSlots> slots;       // a slot keeps its text until overwritten
  std::array<textio::LineEnd, kSlots> ends{};  // each line's end, written after it
  int head = 0;                                // the slot the next line goes into
  int tail = 0;                                // the oldest pending line
  std::uint64_t written = 0;                   // the lines it wrote out, to every file
};

// Stores the line, to be written with CR LF; when the window would be full,
// writes the oldest to `out`.
void push(LineWindow& window, std::string&& line, textio::TextFile& out);
// The slot the next line goes into, which is never pending: a line read
// straight into it is pushed by pushVacant, without a copy.
std::string& vacantSlot(LineWindow& window);
// The end the line in the vacant slot is written with.
textio::LineEnd& vacantEnd(LineWindow& window);
void pushVacant(LineWindow& window, textio::TextFile& out);
int newest(const LineWindow& window);
// How many lines wait in the window.
int pendingLines(const LineWindow& window);
int before(int slot);
bool isOldest(const LineWindow& window, int slot);
const std::string& line(const LineWindow& window, int slot);
// Writes the pending lines from the oldest up to and including `slot`.
void writeThrough(LineWindow& window, int slot, textio::TextFile& out);
void drain(LineWindow& window, textio::TextFile& out);
void reset(LineWindow& window);

}  // namespace split
