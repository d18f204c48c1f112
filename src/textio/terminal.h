// The device layer: the escape sequences the program sends, the terminal's
// modes for the run, signals, and the raw reads and writes of the standard
// streams. No console rule lives here.
#pragma once

#include <string>

#include "textio/console.h"

namespace textio {

// Encoders for the screen updates the console's rules ask for.
void appendClear(std::string& out);
void appendMove(std::string& out, int row, int column);
void appendScrollUp(std::string& out);  // the cursor stands on the region's last row
void appendGlyph(std::string& out, unsigned char byte, bool utf8);
void appendCursorShown(std::string& out, bool shown);

// Holds the terminal for the run: it records once whether the standard
// streams are terminals, puts the keyboard in raw mode, keeps the break keys
// from stopping the run, and undoes all of it on every end it can catch.
struct TerminalSession {
  TerminalSession();
  ~TerminalSession();
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;
};

bool inputIsTerminal();
bool outputIsTerminal();
bool terminalTakesUtf8();

// Writes the bytes to standard output and empties them; raises on failure.
void writeOutput(std::string& bytes);
// The row the cursor is left on when the run ends.
void noteFinalRow(int row);

Key readTerminalKey();           // one key; escape sequences are read whole
unsigned char readStreamByte();  // one byte of a redirected standard input
void discardTypeahead();
void pauseBriefly();

}  // namespace textio
