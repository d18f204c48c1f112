/*
 * Pushes numbered lines through a ring of eight slots and compares the bytes that reach an
 * in-memory file. Head is the slot for the next line and tail the oldest pending one. Equal
 * indexes mean empty, so at most seven lines wait.
 */
#include "split/line_window.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_host/memory_host.h"
#include "textio/run/textfile.h"

using namespace split;

namespace {

class LineWindowTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so the files and terminal the session was built on
  // still exist.
  ~LineWindowTest() override { textio::closeAll(session); }
  // What the window has written so far.
  std::string written() {
    textio::close(*out);
    std::string bytes = files.files[std::to_string(part)];
    // A fresh file name each time makes the next call return only bytes written since this one.
    out = &textio::openForWriting(session, std::to_string(++part));
    return bytes;
  }
  void pushLines(int from, int to) {
    for (int i = from; i <= to; ++i) push(window, "L" + std::to_string(i), *out);
  }
  fake::MemoryFiles files;
  fake::ScriptedTerminal terminal;
  textio::Session session{files, terminal, terminal.signals, {}, {}};
  int part = 0;
  textio::TextFile* out = &textio::openForWriting(session, "0");
  LineWindow window;
};

TEST_F(LineWindowTest, HoldsSevenLinesAndWritesTheOldestAtTheEighth) {
  pushLines(1, 7);
  EXPECT_EQ(window.head, 7);
  EXPECT_EQ(written(), "");
  // L8 fills slot 7 and head wraps to 0, meeting tail; L1 is written out and tail moves to 1.
  pushLines(8, 8);
  EXPECT_EQ(window.head, 0);
  EXPECT_EQ(window.tail, 1);
  pushLines(9, 9);
  EXPECT_EQ(written(), "L1\r\nL2\r\n");
  drain(window, *out);
  EXPECT_EQ(written(), "L3\r\nL4\r\nL5\r\nL6\r\nL7\r\nL8\r\nL9\r\n");
  EXPECT_EQ(window.head, window.tail);
}

TEST_F(LineWindowTest, ScanHelpersWalkBackwardsAcrossTheWrap) {
  pushLines(1, 10);  // pending L4..L10 in slots 3..7,0,1
  int slot = newest(window);
  EXPECT_EQ(line(window, slot), "L10");
  EXPECT_EQ(before(0), 7);
  // From slot 1 the walk visits 0, 7, 6, 5, 4 and 3.
  int steps = 0;
  while (!isOldest(window, slot)) slot = before(slot), ++steps;
  EXPECT_EQ(steps, 6);
  EXPECT_EQ(line(window, slot), "L4");
}

TEST_F(LineWindowTest, WriteThroughWritesUpToAndIncludingTheSlot) {
  pushLines(1, 9);
  // Discards L1 and L2, already pushed out.
  written();
  int third = (window.tail + 2) % kSlots;
  writeThrough(window, third, *out);
  EXPECT_EQ(written(), "L3\r\nL4\r\nL5\r\n");
  EXPECT_EQ(window.tail, (third + 1) % kSlots);
}

TEST_F(LineWindowTest, ResetDropsPendingLinesUnwritten) {
  pushLines(1, 5);
  reset(window);
  EXPECT_EQ(window.head, 0);
  EXPECT_EQ(window.tail, 0);
  EXPECT_EQ(line(window, 0), "L1");  // old text stays in its slot
  // Nothing is pending, so this adds no bytes.
  drain(window, *out);
  pushLines(6, 6);
  drain(window, *out);
  EXPECT_EQ(written(), "L6\r\n");
}

}  // namespace
