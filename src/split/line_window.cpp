/*
 * Holds lines back in a ring of slots: they enter at head and leave for the output at tail, and
 * equal indexes mean an empty window.
 */
#include "split/line_window.h"

#include <utility>

namespace split {

namespace {

int after(int slot) { return (slot + 1) % kSlots; }

void writeOldest(LineWindow& window, textio::TextFile& out) {
  textio::writeLine(out, window.slots[window.tail], window.ends[window.tail]);
  window.tail = after(window.tail);
  ++window.written;
}

}  // namespace

void push(LineWindow& window, std::string&& line, textio::TextFile& out) {
  vacantSlot(window) = std::move(line);
  vacantEnd(window) = textio::LineEnd::kCrLf;
  pushVacant(window, out);
}

std::string& vacantSlot(LineWindow& window) { return window.slots[window.head]; }

textio::LineEnd& vacantEnd(LineWindow& window) { return window.ends[window.head]; }

void pushVacant(LineWindow& window, textio::TextFile& out) {
  window.head = after(window.head);
  // A full ring would look empty, so the oldest line goes out at once: head 7 wraps to 0, and with
  // tail 0 slot 0 is written.
  if (window.head == window.tail) writeOldest(window, out);
}

int newest(const LineWindow& window) { return before(window.head); }

// Adding kSlots keeps a wrapped difference from going negative: head 2 and tail 6 give 4.
int pendingLines(const LineWindow& window) { return (window.head - window.tail + kSlots) % kSlots; }

int before(int slot) { return (slot + kSlots - 1) % kSlots; }

bool isOldest(const LineWindow& window, int slot) { return slot == window.tail; }

const std::string& line(const LineWindow& window, int slot) { return window.slots[slot]; }

// The slot must be pending, or tail could pass head and write stale slots.
void writeThrough(LineWindow& window, int slot, textio::TextFile& out) {
  int stop = after(slot);
  while (window.tail != stop) writeOldest(window, out);
}

void drain(LineWindow& window, textio::TextFile& out) {
  while (window.tail != window.head) writeOldest(window, out);
}

// Drops pending lines unwritten; `written` keeps its count.
void reset(LineWindow& window) { window.head = window.tail = 0; }

}  // namespace split
