/*
 * Judges names, command lines and console key events from the arguments alone, with no system call
 * and no state kept between calls, so the functions can be called in any order. Names are bytes in
 * which a wide mark fills five; wideMarkAt alone recognises one, and shownName and unitsIn step
 * through a name by its answer. The checks on file names and on folder names both cut at
 * separators and put each part to the same device test. Arguments and patterns are wide text
 * instead, walked by index.
 */
#include "textio/rules/windows_rules.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "textio/rules/dos_names.h"

namespace textio::windows {

namespace {

// Virtual-key codes, as numbers: this file is built on every host.
constexpr std::uint16_t kShift = 0x10, kControl = 0x11, kAlt = 0x12, kCapsLock = 0x14,
                        kLeftWindows = 0x5B, kRightWindows = 0x5C, kNumLock = 0x90,
                        kScrollLock = 0x91, kLeftShift = 0xA0, kRightAlt = 0xA5;
// kPageUp to kDown and kF1 to kF24 are the ends of ranges in isNamedKey, as kLeftShift to
// kRightAlt are in isModifierOrLock.
constexpr std::uint16_t kPageUp = 0x21, kDown = 0x28, kInsert = 0x2D, kDelete = 0x2E, kF1 = 0x70,
                        kF24 = 0x87;
constexpr unsigned char kSuperscriptTwo = 0xFD;  // ² in code page 437

bool isSeparator(char c) { return isFolderSeparator(c, NameRules::kWindows); }

// Only what stands before the first dot counts, less its trailing blanks: "con .txt" is cut to
// "con " and then "con", and so is the device CON.
bool isDeviceName(std::string_view part) {
  part = part.substr(0, part.find('.'));
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  std::string upper = inCapitals(part);
  for (const char* device : {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"})
    if (upper == device) return true;
  // Just one byte may follow COM or LPT: "COM1" is a device, "COM10" is not.
  if (upper.size() != 4 || !(upper.starts_with("COM") || upper.starts_with("LPT"))) return false;
  auto digit = static_cast<unsigned char>(upper[3]);
  return (digit >= '0' && digit <= '9') || digit == kSuperscriptTwo;
}

// An empty part is not blanks, so the doubled separator in "a\\b" does not make refusesName refuse
// the name.
bool blanksOnly(std::string_view part) {
  return !part.empty() && part.find_first_not_of(' ') == std::string_view::npos;
}

bool isModifierOrLock(std::uint16_t key) {
  switch (key) {
    case kShift:
    case kControl:
    case kAlt:
    case kCapsLock:
    case kLeftWindows:
    case kRightWindows:
    case kNumLock:
    case kScrollLock: return true;
    // The left and right forms of Shift, Ctrl and Alt have codes in one unbroken run.
    default: return key >= kLeftShift && key <= kRightAlt;
  }
}

// Page Up, Page Down, End, Home, the arrows, Insert, Delete and the function
// keys: no character, and the bell at the prompt.
bool isNamedKey(std::uint16_t key) {
  return (key >= kPageUp && key <= kDown) || key == kInsert || key == kDelete ||
         (key >= kF1 && key <= kF24);
}

}  // namespace

std::string wideMarkOf(std::uint16_t unit) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string mark(1, kWideMark);
  // The highest four bits come first: 20ACh is written as NUL and then "20AC".
  for (int shift = 12; shift >= 0; shift -= 4) mark += kHex[(unit >> shift) & 0xF];
  return mark;
}

// Fewer than five bytes, or a digit in lower case, is no mark. The four digits fill the 16 bits
// exactly, so the shift loses nothing: 2h, 20h, 20Ah, 20ACh.
std::optional<std::uint16_t> wideMarkAt(std::string_view name) {
  if (name.size() < kWideMarkSize || name[0] != kWideMark) return std::nullopt;
  std::uint16_t unit = 0;
  for (char c : name.substr(1, kWideMarkSize - 1)) {
    int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return std::nullopt;
    unit = static_cast<std::uint16_t>(unit << 4 | digit);
  }
  return unit;
}

// "A", a mark and "B" are seven bytes and come out as "A?B". A NUL that starts no whole mark is
// copied like any other byte.
std::string shownName(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  for (std::size_t at = 0; at < name.size();) {
    bool marked = wideMarkAt(name.substr(at)).has_value();
    shown += marked ? '?' : name[at];
    at += marked ? kWideMarkSize : 1;
  }
  return shown;
}

std::size_t unitsIn(std::string_view name) {
  std::size_t units = 0;
  for (std::size_t at = 0; at < name.size(); ++units)
    at += wideMarkAt(name.substr(at)) ? kWideMarkSize : 1;
  return units;
}

bool refusesName(std::string_view name) {
  if (name.empty()) return false;
  // The first test catches absolute names and shares, the ':' test drives and streams, so the loop
  // below has only relative components to judge.
  if (isSeparator(name[0]) || name.find(':') != std::string_view::npos) return true;
  while (!name.empty()) {
    std::size_t end = 0;
    while (end < name.size() && !isSeparator(name[end])) ++end;
    std::string_view part = name.substr(0, end);
    if (part == ".." || isDeviceName(part) || blanksOnly(part)) return true;
    // The last component has no separator after it; removing one byte more would run past the end
    // of the view.
    name.remove_prefix(end == name.size() ? end : end + 1);
  }
  return false;
}

std::size_t lengthOfPrefix(std::string_view name) {
  bool prefixed = name.size() >= 4 && isSeparator(name[0]) && isSeparator(name[1]) &&
                  (name[2] == '?' || name[2] == '.') && isSeparator(name[3]);
  return prefixed ? 4 : 0;
}

namespace {

// The parts of a name as DOS had them: false when it has none.
bool dosParts(std::string_view name, std::string_view& base, std::string_view& extension) {
  // Cutting at the first dot leaves a second one in the extension, where it is found and refused.
  // "NAME." is refused too, for its dot with nothing after it.
  std::size_t dot = name.find('.');
  base = name.substr(0, dot);
  extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
  if (extension.find('.') != std::string_view::npos) return false;
  if (dot != std::string_view::npos && extension.empty()) return false;
  // Small letters and bytes of 80h and above pass. The NUL of a wide mark is below 20h, so a
  // marked name is never a DOS name.
  for (char c : name)
    if (static_cast<unsigned char>(c) < 0x20 ||
        std::string_view(" +,;=[]\"*/:<>?|").find(c) != std::string_view::npos)
      return false;
  return true;
}

}  // namespace

bool looksLikeShortName(std::string_view name) {
  std::string_view base, extension;
  if (!dosParts(name, base, extension)) return false;
  std::size_t tilde = base.rfind('~');
  // The '~' needs a letter before it and a digit after it: "~1" and "A~" are no short names.
  if (tilde == std::string_view::npos || tilde == 0 || tilde + 1 == base.size()) return false;
  return base.substr(tilde + 1).find_first_not_of("0123456789") == std::string_view::npos;
}

std::string shortNameFamily(std::string_view name) {
  // The last dot counts here, unlike in dosParts. Dropped letters do not use up the count: "A
  // b.c.txt" keeps "Ab" of "A b.c" and gives "AB.TXT".
  std::size_t dot = name.rfind('.');
  auto kept = [](std::string_view part, std::size_t most) {
    std::string letters;
    for (char c : part)
      if (letters.size() < most && std::string_view(" .+,;=[]").find(c) == std::string_view::npos)
        letters += c;
    return inCapitals(letters);
  };
  std::string_view extension = dot == std::string_view::npos ? "" : name.substr(dot + 1);
  return kept(name.substr(0, dot), 2) + "." + kept(extension, 3);
}

bool needsShortName(std::string_view name) {
  std::string_view base, extension;
  // "." and ".." have an empty base, which dosParts refuses, so they are excepted by name.
  return name != "." && name != ".." && !dosParts(name, base, extension);
}

std::string separatorsForWindows(std::string_view name) {
  std::string opened(name);
  if (lengthOfPrefix(name) != 0) std::replace(opened.begin(), opened.end(), '/', '\\');
  return opened;
}

// Past a prefix, a share's "UNC" is no device.
bool namesNoFolder(std::string_view name) {
  if (std::size_t prefix = lengthOfPrefix(name)) {
    name.remove_prefix(prefix);
    if (name.size() >= 4 && inCapitals(name.substr(0, 3)) == "UNC" && isSeparator(name[3]))
      name.remove_prefix(4);
  }
  // The search for ':' starts after a drive's own, so "C:\a" passes and "C:\a:b" does not.
  bool drive = name.size() >= 2 && name[1] == ':';
  if (name.find(':', drive ? 2 : 0) != std::string_view::npos) return true;
  for (std::size_t at = drive ? 2 : 0; at <= name.size();) {
    std::size_t end = at;
    while (end < name.size() && !isSeparator(name[end])) ++end;
    if (isDeviceName(name.substr(at, end - at))) return true;
    // Steps over the separator; after the last component this is one past the size, which ends the
    // loop.
    at = end + 1;
  }
  return false;
}

bool looksLikeSlashOption(std::string_view argument) {
  return argument.size() > 1 && argument[0] == '/';
}

bool asksForHelpTheWindowsWay(std::string_view argument) {
  std::string upper = inCapitals(argument);
  return upper == "/?" || upper == "/H" || upper == "/HELP";
}

std::optional<Key> keyOf(bool down, std::uint16_t character, std::uint16_t virtualKey) {
  // The character typed with Alt and the pad arrives on a key-up event, so it must be recognised
  // before key-ups are dropped.
  bool altNumpad = !down && virtualKey == kAlt && character != 0;
  if (!down && !altNumpad) return std::nullopt;
  if (!altNumpad && character == 0 && isModifierOrLock(virtualKey)) return std::nullopt;
  if (character == '\r') return Key{KeyKind::kEnter};
  if (character == '\b') return Key{KeyKind::kBackspace};
  // 7Fh (Ctrl+Backspace) is a character here: Backspace has a code of its own.
  if (character >= 32 && character <= 127)
    return Key{KeyKind::kCharacter, static_cast<unsigned char>(character)};
  if (character == 0 && isNamedKey(virtualKey)) return Key{KeyKind::kNoCharacter};
  return Key{KeyKind::kIgnored};  // other control keys, other characters
}

std::optional<FileId> identityByIndex(std::uint32_t volumeSerial, std::uint64_t index,
                                      std::uint64_t indexHigh) {
  // Both halves must be 0: a low half of 0 under a high half that is set is still an index.
  if (index == 0 && indexHigh == 0) return std::nullopt;
  return FileId{volumeSerial, index, indexHigh, {}, 0};
}

// The program's name ends at the next quote when it starts with one, else at
// a blank, with no escapes; then 2n backslashes and a quote are n
// backslashes and a change between quoted and not, 2n+1 and a quote are n
// and a quote of the text, and a blank outside quotes ends an argument.
std::vector<bool> quotedArguments(std::wstring_view line) {
  std::size_t at = 0;
  if (!line.empty() && line[0] == L'"') {
    // The search starts past the opening quote. With no closing quote the name takes the whole
    // line, and no arguments follow.
    at = line.find(L'"', 1);
    at = at == std::wstring_view::npos ? line.size() : at + 1;
  }
  while (at < line.size() && line[at] != L' ' && line[at] != L'\t') ++at;
  std::vector<bool> quoted;
  auto blank = [&](std::size_t i) { return line[i] == L' ' || line[i] == L'\t'; };
  while (true) {
    while (at < line.size() && blank(at)) ++at;
    if (at >= line.size()) return quoted;
    bool inQuotes = false, any = false;
    while (at < line.size() && (inQuotes || !blank(at))) {
      std::size_t slashes = 0;
      while (at < line.size() && line[at] == L'\\') ++slashes, ++at;
      if (at < line.size() && line[at] == L'"') {
        // An odd count of backslashes makes the quote a letter of the text, which neither switches
        // quoting nor marks the argument as quoted.
        if (slashes % 2 == 0) {
          any = true;
          // "" within quotes is a quote of the text, and the quotes go on.
          if (inQuotes && at + 1 < line.size() && line[at + 1] == L'"')
            ++at;
          else
            inQuotes = !inQuotes;
        }
        ++at;
      } else if (slashes == 0) {
        // After backslashes with no quote behind them `at` is already past them. Stepping again
        // would skip a unit untested, perhaps the blank that ends the argument.
        ++at;
      }
    }
    // An empty "" is an argument too and gets its entry, which keeps the list in step with the
    // arguments.
    quoted.push_back(any);
  }
}

bool isFilePattern(std::wstring_view argument) {
  if (argument.empty() || argument[0] == L'-') return false;
  if (argument.size() > 1 && argument[0] == L'/') return false;
  if (argument.starts_with(L"\\\\?\\") || argument.starts_with(L"\\\\.\\"))
    argument.remove_prefix(4);
  return argument.find_first_of(L"*?") != std::wstring_view::npos;
}

namespace {

// '*' any run of units, '?' one, any other unit one that `same` takes for it.
bool wildcardsMatch(std::wstring_view name, std::wstring_view pattern,
                    bool (*same)(wchar_t, wchar_t)) {
  // `star` is the latest '*' in the pattern and `starAt` where the name goes on after the run it
  // takes, at first an empty one.
  std::size_t at = 0, from = 0;
  std::size_t star = std::wstring_view::npos, starAt = 0;
  while (at < name.size()) {
    if (from < pattern.size() && pattern[from] == L'*') {
      star = from++;
      starAt = at;
    } else if (from < pattern.size() && (pattern[from] == L'?' || same(pattern[from], name[at]))) {
      ++from;
      ++at;
    } else if (star != std::wstring_view::npos) {
      // On a mismatch the latest '*' takes one unit more and the rest is tried anew. With "a.b.c"
      // and "*.c", the dot at 1 fits but 'b' is not 'c', so matching resumes at 2 and succeeds
      // from the dot at 3.
      from = star + 1;
      at = ++starAt;
    } else {
      return false;
    }
  }
  while (from < pattern.size() && pattern[from] == L'*') ++from;
  // The name is used up, so only '*' may be left in the pattern: "ab" does not match "abc".
  return from == pattern.size();
}

}  // namespace

bool matchesPattern(std::wstring_view name, std::wstring_view pattern,
                    bool (*same)(wchar_t, wchar_t)) {
  if (wildcardsMatch(name, pattern, same)) return true;
  // Only a name without a dot gets a second try: README becomes "README.", where the last '*' of
  // "*.*" takes an empty run.
  if (name.find(L'.') != std::wstring_view::npos) return false;
  std::wstring dotted(name);
  dotted += L'.';
  return wildcardsMatch(dotted, pattern, same);
}

}  // namespace textio::windows
