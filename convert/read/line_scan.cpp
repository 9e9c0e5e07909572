/*
 * Scans a block backwards for its last line end, so the cost is the length of the unfinished line.
 */
#include "convert/read/line_scan.h"

namespace tarvola::convert {

std::size_t FindCut(std::string_view data, bool eof, std::size_t from) {
  if (eof) return data.size();
  std::size_t i = data.size();
  while (i > from) {
    const char c = data[i - 1];
    if (c == '\n') return i;
    if (c == '\r' && i < data.size()) return i;
    --i;
  }
  return 0;
}

}  // namespace tarvola::convert
