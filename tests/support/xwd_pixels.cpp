// Prints the colour of chosen pixels of an X window dump (xwd), as RRGGBB:
//   xwd_pixels FILE X Y [X Y ...]
// Only the 24- and 32-bit true-colour dumps that xwd makes of a Xvfb screen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::uint32_t bigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Gives the position of the mask's lowest set bit: 0xFF0000 gives 16. A zero mask gives 0 instead
// of looping for ever.
int shiftOf(std::uint32_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & 1) == 0) mask >>= 1, ++shift;
  return shift;
}

}  // namespace

int main(int argc, char** argv) {
  // With the program's name and FILE counted, whole X Y pairs make argc even.
  if (argc < 4 || argc % 2 != 0) {
    std::fprintf(stderr, "usage: xwd_pixels FILE X Y [X Y ...]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string dump{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The highest field read below, 19, ends at byte 80, so this check covers them all.
  if (dump.size() < 100) return 1;
  auto field = [&](int index) { return bigEndian(dump, 4 * static_cast<std::size_t>(index)); };
  std::uint32_t headerSize = field(0), width = field(4), height = field(5), byteOrder = field(7);
  std::uint32_t bitsPerPixel = field(11), bytesPerLine = field(12);
  std::uint32_t masks[3] = {field(14), field(15), field(16)};
  std::uint32_t colours = field(19);
  // The pixels come after the header, whose stated size includes the window's name, and after the
  // colour map of 12 bytes an entry.
  std::size_t pixels = headerSize + 12 * static_cast<std::size_t>(colours);
  if (bitsPerPixel != 32 && bitsPerPixel != 24) return 1;
  for (int arg = 2; arg < argc; arg += 2) {
    std::uint32_t x = std::strtoul(argv[arg], nullptr, 10),
                  y = std::strtoul(argv[arg + 1], nullptr, 10);
    if (x >= width || y >= height) return 1;
    // Rows are stepped by bytesPerLine because they may be padded. At 32 bits and 2560 bytes a
    // line, pixel 10,2 lies 5120 + 40 bytes in.
    std::size_t at = pixels + y * bytesPerLine + x * (bitsPerPixel / 8);
    std::uint32_t value = 0;
    for (std::uint32_t i = 0; i < bitsPerPixel / 8; ++i) {
      auto byte = static_cast<unsigned char>(dump[at + i]);
      // Order 0 puts the least significant byte first: 33 22 11 00 becomes 0x00112233, and a red
      // mask of 0xFF0000 then yields 11.
      if (byteOrder == 0)
        value |= static_cast<std::uint32_t>(byte) << (8 * i);
      else
        value = value << 8 | byte;
    }
    std::printf("%02X%02X%02X\n", (value & masks[0]) >> shiftOf(masks[0]),
                (value & masks[1]) >> shiftOf(masks[1]), (value & masks[2]) >> shiftOf(masks[2]));
  }
  return 0;
}
