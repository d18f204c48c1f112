// The terminal as a split shows its progress on it. A standard output that
// is no terminal (a pipe, a file, a device) carries a copy of the screen,
// not the work: when it stops taking bytes (its reader gone, the device
// full), the progress is dropped from there on and the split goes on, to
// its own end and status. Quiet, nothing is shown at all. Keys, signals and
// the console's facts are the shown terminal's.
#pragma once

#include "textio/run/terminal.h"

namespace textio {

class ProgressTerminal final : public Terminal {
 public:
  ProgressTerminal(Terminal& shown, bool quiet);

  // The error number that dropped the progress; kDone while it is shown.
  HostAnswer lost() const { return lostBy; }

  bool inputIsTerminal() override { return shown.inputIsTerminal(); }
  OutputTraits outputTraits() override;
  bool outputIsRegularFile() override { return shown.outputIsRegularFile(); }
  bool consoleOfItsOwn() override { return shown.consoleOfItsOwn(); }
  HostAnswer show(Frame& frame) override;
  void showIfPossible(Frame& frame) noexcept override;
  void writeBare(std::string_view bytes) noexcept override;
  std::int64_t milliseconds() override { return shown.milliseconds(); }
  bool wasInForeground() override { return shown.wasInForeground(); }
  HostAnswer readInputByte(int waitMs, int& byte) override {
    return shown.readInputByte(waitMs, byte);
  }
  HostAnswer readKey(Key& key) override { return shown.readKey(key); }
  void discardTypeahead() override { shown.discardTypeahead(); }
  bool pauseBriefly() override { return shown.pauseBriefly(); }
  void releaseKeyboard() override { shown.releaseKeyboard(); }
  void retakeKeyboard() override { shown.retakeKeyboard(); }

 private:
  bool dropped() const { return quiet || lostBy != kDone; }

  Terminal& shown;
  bool quiet;
  bool stream;  // standard output is no terminal
  HostAnswer lostBy = kDone;
};

}  // namespace textio
