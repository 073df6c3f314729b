#pragma once
// The download's progress as the unattended road shows it on a terminal: the
// percent of the body's length when the server gave one, the bytes received
// otherwise. It also decides when the line is worth rewriting, so that a
// large package does not spend its time writing to the terminal.

#include <cstdint>
#include <string>

class TDownloadProgress {
 public:
  // How many received bytes make one step of a body whose length is unknown.
  static constexpr int64_t ByteStep = 64 * 1024;

  // A new body begins: size is its length in bytes, or 0 when unknown.
  void Start(int64_t size);
  // Counts bytes more of the body. True when the line's text should be shown
  // again: the percent changed, or, for an unknown length, another step of
  // bytes was passed (and for the first bytes of any body).
  bool Add(int64_t bytes);
  // True when the last text shown is not the current one.
  bool Behind() const { return shown != Text(); }
  // The line's text: "downloading 42% (180000 of 430000 bytes)" or
  // "downloading 180000 bytes". Remembers it as shown.
  std::string Show();
  std::string Text() const;

 private:
  int64_t size = 0;
  int64_t received = 0;
  // The percent or step last shown, or -1 before the first.
  int64_t shownMark = -1;
  std::string shown;

  int64_t mark() const;
};
