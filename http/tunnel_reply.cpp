#include "http/tunnel_reply.h"

#include <cstring>

#include "net/exceptions.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

[[noreturn]] void raiseTooLong() {
  throw ENetException("The proxy's reply to CONNECT exceeds its bounds.");
}

}  // namespace

size_t TNetTunnelReply::Feed(const char* data, size_t size) {
  size_t taken = 0;
  while (taken < size && !complete) {
    const char* end = static_cast<const char*>(std::memchr(data + taken, '\n', size - taken));
    const size_t piece = end != nullptr ? static_cast<size_t>(end - (data + taken)) : size - taken;
    // The line end counts against the line, so that a line of exactly
    // MaxLineLength bytes with its CR still fits.
    if (line.size() + piece > MaxLineLength + 1) raiseTooLong();
    line.append(data + taken, piece);
    taken += piece;
    headBytes += piece;
    if (end == nullptr) break;
    ++taken;
    ++headBytes;
    if (headBytes > MaxHeadBytes) raiseTooLong();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > MaxLineLength) raiseTooLong();
    takeLine();
    line.clear();
  }
  if (headBytes > MaxHeadBytes) raiseTooLong();
  return taken;
}

void TNetTunnelReply::takeLine() {
  if (StatusLine.empty()) {
    // "HTTP/1.x NNN reason": anything else is no HTTP reply at all.
    const bool valid =
        line.size() >= 12 && line.compare(0, 5, "HTTP/") == 0 && line.find(' ') != AnsiString::npos;
    const size_t codeAt = valid ? line.find(' ') + 1 : 0;
    if (!valid || codeAt + 3 > line.size() || !IsDigit(line[codeAt]) ||
        !IsDigit(line[codeAt + 1]) || !IsDigit(line[codeAt + 2]) ||
        (codeAt + 3 < line.size() && line[codeAt + 3] != ' ')) {
      throw ENetException("The proxy's reply to CONNECT is not HTTP.");
    }
    StatusLine = line;
    StatusCode =
        (line[codeAt] - '0') * 100 + (line[codeAt + 1] - '0') * 10 + (line[codeAt + 2] - '0');
    ReasonText = Trim(line.substr(codeAt + 3));
    return;
  }
  if (line.empty()) {
    complete = true;
    return;
  }
  if (HeaderLines.Count() >= MaxLines) raiseTooLong();
  HeaderLines.Add(line);
}
