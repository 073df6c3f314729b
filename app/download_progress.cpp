#include "app/download_progress.h"

#include <algorithm>

void TDownloadProgress::Start(int64_t bodySize) {
  size = std::max<int64_t>(bodySize, 0);
  received = 0;
  shownMark = -1;
  shown.clear();
}

bool TDownloadProgress::Add(int64_t bytes) {
  if (bytes > 0) received += bytes;
  return mark() != shownMark;
}

std::string TDownloadProgress::Show() {
  shownMark = mark();
  shown = Text();
  return shown;
}

std::string TDownloadProgress::Text() const {
  if (size == 0) return "downloading " + std::to_string(received) + " bytes";
  return "downloading " + std::to_string(mark()) + "% (" + std::to_string(received) + " of " +
         std::to_string(size) + " bytes)";
}

int64_t TDownloadProgress::mark() const {
  // A server that sends more than it announced shows 100%, never more.
  if (size > 0) return std::min<int64_t>(received, size) * 100 / size;
  return received / ByteStep;
}
