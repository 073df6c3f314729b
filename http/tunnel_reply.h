#pragma once
// TNetTunnelReply: reads a proxy's reply to CONNECT, the head only. Bytes are
// fed as they arrive; the reader takes those of the head and leaves the rest
// (a body of a refusal, or nothing at all once the tunnel is open). The head
// is bounded in the length of each line, in the number of lines and in its
// bytes, so a proxy cannot make it grow without end.
//
//   TNetTunnelReply reply;
//   while (!reply.Complete()) queue.Consume(reply.Feed(queue.Data(), queue.Size()));
//   if (reply.StatusCode / 100 == 2) ...

#include <cstddef>

#include "core/ansistring.h"
#include "http/header_list.h"

class TNetTunnelReply {
 public:
  static constexpr size_t MaxLineLength = 8192;
  static constexpr int MaxLines = 100;
  static constexpr size_t MaxHeadBytes = 64 * 1024;

  // Takes bytes up to the end of the head and returns how many it took; all
  // of them while the head goes on. Raises ENetException for a status line
  // that is not HTTP's, and for a head past its bounds.
  size_t Feed(const char* data, size_t size);
  // The empty line that ends the head has been read.
  bool Complete() const { return complete; }

  AnsiString StatusLine;
  // The three-digit code of the status line.
  int StatusCode = -1;
  // The status line after its code, trimmed ("Forbidden").
  AnsiString ReasonText;
  TNetHeaderList HeaderLines;

 private:
  void takeLine();

  AnsiString line;
  size_t headBytes = 0;
  bool complete = false;
};
