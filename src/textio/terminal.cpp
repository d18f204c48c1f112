/*
 * Drives the terminal for the run: it builds escape sequences into strings, sends them, puts the
 * keyboard in raw mode and turns incoming bytes into keys. Constructing a TerminalSession fills
 * the file-wide flags and saved modes that the later calls and the restoring rely on, so it comes
 * first. The append functions only extend a string, which writeOutput sends. restoreTerminal is
 * shared by the destructor and the handler for SIGTERM and SIGHUP.
 */
#include "textio/terminal.h"

#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>

#include "textio/errors.h"

namespace textio {

namespace {

// Every escape sequence the program sends.
// Clear: cursor hidden, grey on black, rows 1-24 scroll, home, erase.
constexpr char kClear[] = "\033[?25l\033[0;37;40m\033[1;24r\033[H\033[2J";
constexpr char kMoveFormat[] = "\033[%d;%dH";
// Index: on the scroll region's last row it scrolls the region up.
constexpr char kScrollUp[] = "\033D";
constexpr char kShowCursor[] = "\033[?25h";
constexpr char kHideCursor[] = "\033[?25l";
// Restore: whole-screen region, default colours, cursor shown.
constexpr char kRestore[] = "\033[r\033[0m\033[?25h";
constexpr unsigned char kEsc = 0x1B;
constexpr int kEscapeWaitMs = 50;
constexpr long kPauseNs = 300'000'000;

// The display's glyphs for the bytes that are not printable ASCII.
constexpr const char* kLowGlyphs[32] = {" ", "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
                                        "♂", "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
                                        "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
constexpr const char* kHighGlyphs[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å", "É", "æ", "Æ",
    "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á", "í", "ó", "ú", "ñ", "Ñ",
    "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»", "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕",
    "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦",
    "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐",
    "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩", "≡", "±",
    "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " "};

bool inputTerminal = false;
bool outputTerminal = false;
bool utf8Terminal = false;
bool keyboardRaw = false;
struct termios savedModes;
struct sigaction savedInt, savedQuit, savedPipe, savedTerm, savedHup;
volatile sig_atomic_t finalRow = 1;
int pushedBack = -1;  // a byte read after a lone Esc, still to be handled

// Only async-signal-safe calls: it also runs from the signal handler.
void restoreTerminal() {
  // The text is built by hand because snprintf is not async-signal-safe. After kRestore comes a
  // cursor move of at most 7 bytes, which the 16 spare ones hold.
  if (outputTerminal) {
    char text[sizeof kRestore + 16];
    std::size_t n = sizeof kRestore - 1;
    std::memcpy(text, kRestore, n);
    int row = finalRow;
    text[n++] = '\x1b';
    text[n++] = '[';
    // Row 24 gives '2' then '4'; row 7 gives '7' alone. Two digits are the limit, so the row must
    // stay below 100.
    if (row >= 10) text[n++] = static_cast<char>('0' + row / 10);
    text[n++] = static_cast<char>('0' + row % 10);
    std::memcpy(text + n, ";1H", 3);
    n += 3;
    ssize_t ignored = ::write(STDOUT_FILENO, text, n);
    (void)ignored;
  }
  if (keyboardRaw) ::tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
}

// Restores the terminal, then raises the same signal with its default action, so the process still
// ends by that signal. The signal is blocked while its handler runs and takes effect on return.
extern "C" void onFatalSignal(int signal) {
  restoreTerminal();
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

void setHandler(int signal, void (*handler)(int), struct sigaction& saved) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, &saved);
}

// One byte from the keyboard, or -1 when none arrives within the wait.
int keyboardByte(int waitMs) {
  // The byte put back was typed earlier than anything still in the input queue, so it goes first
  // and no wait applies.
  if (pushedBack >= 0) return std::exchange(pushedBack, -1);
  if (waitMs >= 0) {
    struct pollfd ready = {STDIN_FILENO, POLLIN, 0};
    if (::poll(&ready, 1, waitMs) <= 0) return -1;
  }
  unsigned char byte;
  ssize_t n = ::read(STDIN_FILENO, &byte, 1);
  if (n == 0) raise(kInputPastEnd, at::kKeyRead);
  if (n < 0) raise(errorForRead(errno), at::kKeyRead);
  return byte;
}

}  // namespace

void appendClear(std::string& out) { out += kClear; }

void appendMove(std::string& out, int row, int column) {
  char text[24];
  int n = std::snprintf(text, sizeof text, kMoveFormat, row, column);
  out.append(text, static_cast<std::size_t>(n));
}

void appendScrollUp(std::string& out) { out += kScrollUp; }

void appendGlyph(std::string& out, unsigned char byte, bool utf8) {
  if (byte >= 0x20 && byte < 0x7F) {
    out += static_cast<char>(byte);
    return;
  }
  if (!utf8) {
    // Without UTF-8 the two bytes whose glyph is a blank stay blank, and the rest become '?'.
    out += byte == 0 || byte == 0xFF ? ' ' : '?';
    return;
  }
  // 0x03 takes low glyph 3, "♥"; 0x80 takes high glyph 0, "Ç".
  out += byte < 0x20 ? kLowGlyphs[byte] : byte == 0x7F ? "⌂" : kHighGlyphs[byte - 0x80];
}

void appendCursorShown(std::string& out, bool shown) { out += shown ? kShowCursor : kHideCursor; }

TerminalSession::TerminalSession() {
  inputTerminal = ::isatty(STDIN_FILENO);
  outputTerminal = ::isatty(STDOUT_FILENO);
  // nl_langinfo reports on the locale in force, so the user's locale has to be set first.
  if (outputTerminal && std::setlocale(LC_CTYPE, "") != nullptr)
    utf8Terminal = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (inputTerminal && ::tcgetattr(STDIN_FILENO, &savedModes) == 0) {
    struct termios raw = savedModes;
    // Without ISIG, Ctrl-C and its like arrive as plain bytes; without ICRNL, Enter arrives as CR,
    // distinct from LF.
    raw.c_lflag &= ~(ECHO | ICANON | ISIG | IEXTEN);
    raw.c_iflag &= ~(ICRNL | INLCR | IGNCR);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    keyboardRaw = ::tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
  }
  setHandler(SIGINT, SIG_IGN, savedInt);
  setHandler(SIGQUIT, SIG_IGN, savedQuit);
  // With SIGPIPE ignored, writing to a closed pipe fails in writeOutput with EPIPE and is raised
  // as an error there.
  setHandler(SIGPIPE, SIG_IGN, savedPipe);
  setHandler(SIGTERM, onFatalSignal, savedTerm);
  setHandler(SIGHUP, onFatalSignal, savedHup);
}

TerminalSession::~TerminalSession() {
  restoreTerminal();
  ::sigaction(SIGINT, &savedInt, nullptr);
  ::sigaction(SIGQUIT, &savedQuit, nullptr);
  ::sigaction(SIGPIPE, &savedPipe, nullptr);
  ::sigaction(SIGTERM, &savedTerm, nullptr);
  ::sigaction(SIGHUP, &savedHup, nullptr);
}

bool inputIsTerminal() { return inputTerminal; }
bool outputIsTerminal() { return outputTerminal; }
bool terminalTakesUtf8() { return utf8Terminal; }

void writeOutput(std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n <= 0) {
      // The error is taken before the string is emptied, and it is emptied so that a later call
      // does not send these bytes again.
      int error = n == 0 ? kDiskFull : errorForWrite(errno);
      bytes.clear();
      raise(error, at::kConsoleWrite);
    }
    done += static_cast<std::size_t>(n);
  }
  bytes.clear();
}

void noteFinalRow(int row) { finalRow = row; }

Key readTerminalKey() {
  int byte = keyboardByte(-1);
  if (byte != kEsc) return keyFromTerminalByte(static_cast<unsigned char>(byte));
  int next = keyboardByte(kEscapeWaitMs);
  if (next == '[') {  // CSI: parameter and intermediate bytes up to a final byte
    int c;
    // Esc [ A ends at 'A' (0x41); in Esc [ 3 ~ the '3' (0x33) is passed over and '~' (0x7E) ends
    // it. A wait that runs out gives -1 and also ends it.
    do c = keyboardByte(kEscapeWaitMs);
    while (c >= 0 && (c < 0x40 || c > 0x7E));
    return {KeyKind::kNoCharacter};
  }
  if (next == 'O') {  // SS3: one more byte
    keyboardByte(kEscapeWaitMs);
    return {KeyKind::kNoCharacter};
  }
  // If next is -1, nothing is put back. After Esc Esc [ A, the second Esc is put back and starts a
  // whole sequence on the next call.
  pushedBack = next;  // a lone Esc is ignored; what followed it is a key of its own
  return {KeyKind::kIgnored};
}

unsigned char readStreamByte() {
  unsigned char byte;
  ssize_t n = ::read(STDIN_FILENO, &byte, 1);
  if (n == 0) raise(kInputPastEnd, at::kTypedLineEnd);
  if (n < 0) raise(errorForRead(errno), at::kTypedLineRead);
  return byte;
}

void discardTypeahead() {
  ::tcflush(STDIN_FILENO, TCIFLUSH);
  // This byte has already left the kernel's queue, so tcflush cannot drop it.
  pushedBack = -1;
}

void pauseBriefly() {
  struct timespec pause = {0, kPauseNs};
  ::nanosleep(&pause, nullptr);
}

}  // namespace textio
