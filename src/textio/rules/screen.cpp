/*
 * Gathers a frame as a list of operations beside one string of bytes, where text operations hold
 * an offset and a length.
 */
#include "textio/rules/screen.h"

namespace textio {

void addText(Frame& frame, ScreenOpKind kind, std::string_view text) {
  if (text.empty()) return;
  auto length = static_cast<std::uint32_t>(text.size());
  if (!frame.ops.empty() && frame.ops.back().kind == kind) {
    // The last operation's bytes end where the string ends, so a greater length takes in the new
    // ones.
    frame.ops.back().length += length;
  } else {
    ScreenOp op{kind};
    op.offset = static_cast<std::uint32_t>(frame.bytes.size());
    op.length = length;
    frame.ops.push_back(op);
  }
  frame.bytes += text;
}

void addOp(Frame& frame, ScreenOp op) { frame.ops.push_back(op); }

void reserveFrame(Frame& frame, std::size_t ops, std::size_t bytes) {
  frame.ops.reserve(ops);
  frame.bytes.reserve(bytes);
}

}  // namespace textio
