// The terminal as the run holds it: what the standard streams are, the
// screen's operations carried out on standard output, keys and bytes read,
// and the keyboard's modes. No console rule lives here, and nothing here
// acts on a signal: a call that a signal cut short answers so, and its
// caller attends (interrupts.h). The system's is systemTerminal()
// (process.h), one per platform; the tests have one in memory.
#pragma once

#include <cstdint>
#include <string_view>

#include "textio/rules/console.h"
#include "textio/rules/errors.h"
#include "textio/rules/screen.h"
#include "textio/run/host_answer.h"

namespace textio {

constexpr int kNoByte = -1;  // none arrived in the time given

class Terminal {
 public:
  virtual ~Terminal() = default;

  virtual bool inputIsTerminal() = 0;
  // Standard output as it is now (its size read again).
  virtual OutputTraits outputTraits() = 0;
  // Standard output is a regular file: its bytes may be gathered.
  virtual bool outputIsRegularFile() = 0;
  // The program has its console to itself (Windows, started from Explorer, a
  // shortcut or a drop): its rows would vanish with it, so every end waits
  // for a key. Never so on POSIX.
  virtual bool consoleOfItsOwn() = 0;

  // Carries out the frame on standard output, as one write (one batch of
  // console calls), and empties it. kCutShort when a signal came first:
  // what is left is kept and goes out first at the next call.
  virtual HostAnswer show(Frame& frame) = 0;
  // For the ends of a run: carries out what it can of what is kept and the
  // frame, and empties it; never raises.
  virtual void showIfPossible(Frame& frame) noexcept = 0;
  // Bytes to standard output as they are, when there is not even memory for
  // a console; never raises.
  virtual void writeBare(std::string_view bytes) noexcept = 0;
  // A clock that only goes forward, in milliseconds: how long rows gathered
  // for standard output have waited.
  virtual std::int64_t milliseconds() = 0;
  // Whether the run held the terminal's foreground when it last took the
  // keyboard: a terminal that is gone can no longer be asked.
  virtual bool wasInForeground() = 0;

  // One byte of standard input, or kNoByte when `waitMs` passed first (-1:
  // no limit).
  virtual HostAnswer readInputByte(int waitMs, int& byte) = 0;
  // One key of the keyboard; a key's sequence is read whole.
  virtual HostAnswer readKey(Key& key) = 0;
  virtual void discardTypeahead() = 0;
  // False when a signal cut the pause short.
  virtual bool pauseBriefly() = 0;

  // Gives the keyboard its own modes back, before the process stops.
  virtual void releaseKeyboard() = 0;
  // After any continue: whoever held the terminal meanwhile (a shell, after
  // a stop the run did not make) may have set modes of its own. Those are
  // the modes to give back at the end, and the keyboard is taken again.
  virtual void retakeKeyboard() = 0;
};

}  // namespace textio
