// A terminal that shows nothing and needs no key: a preview's (preview_files.h),
// which leaves the user's screen and keyboard alone. It is a stream, never
// the keyboard; whether the console is the program's own is the real
// terminal's answer, because it decides where the outputs go.
#pragma once

#include "textio/run/terminal.h"

namespace textio {

class SilentTerminal final : public Terminal {
 public:
  explicit SilentTerminal(bool ownConsole) : ownConsole(ownConsole) {}

  bool inputIsTerminal() override { return false; }
  OutputTraits outputTraits() override { return {}; }
  bool outputIsRegularFile() override { return false; }
  bool consoleOfItsOwn() override { return ownConsole; }
  HostAnswer show(Frame& frame) override {
    frame.clear();
    return kDone;
  }
  void showIfPossible(Frame& frame) noexcept override { frame.clear(); }
  void writeBare(std::string_view) noexcept override {}
  std::int64_t milliseconds() override { return 0; }
  bool wasInForeground() override { return false; }
  HostAnswer readInputByte(int, int& byte) override {
    byte = kNoByte;
    return kInputEnded;
  }
  HostAnswer readKey(Key& key) override {
    key = {};
    return kDone;
  }
  void discardTypeahead() override {}
  bool pauseBriefly() override { return true; }
  void releaseKeyboard() override {}
  void retakeKeyboard() override {}

 private:
  bool ownConsole;
};

}  // namespace textio
