// A field that holds both coordinates (--pair-column), split in two: what
// the records' reading and detection share.
#include <utility>
#include <vector>

#include "convert/point/formatted_line.h"
#include "convert/read/field_read.h"
#include "convert/read/record_syntax.h"
#include "textformat/number_text.h"

namespace tarvola::convert {

using namespace tarvola::textformat;

// At blanks: after the first lone hemisphere letter ("38.9 N 77.0 W"), or
// between the halves of its words.
bool SplitPair(std::string_view t, bool decimalComma, std::string_view& first, std::string_view& second) {
  t = TrimFormBlanks(t);
  std::size_t cut = t.find(';');
  std::size_t skip = 1;
  if (cut == std::string_view::npos && !decimalComma) cut = t.find(',');
  if (cut == std::string_view::npos) {
    std::vector<std::pair<std::size_t, std::size_t>> words;  // begin, end
    for (std::size_t i = 0; i < t.size();) {
      while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
      const std::size_t b = i;
      while (i < t.size() && t[i] != ' ' && t[i] != '\t') ++i;
      if (i > b) words.emplace_back(b, i);
    }
    if (words.size() < 2) return false;
    std::size_t after = words.size() / 2 - 1;  // the last word of the first half
    for (std::size_t w = 0; w + 1 < words.size(); ++w) {
      const std::string_view word = t.substr(words[w].first, words[w].second - words[w].first);
      if (word.size() == 1 && IsHemisphereLetter(word[0])) {
        after = w;
        break;
      }
    }
    cut = words[after].second;
    skip = 0;
  }
  first = TrimFormBlanks(t.substr(0, cut));
  second = TrimFormBlanks(t.substr(std::min(t.size(), cut + skip)));
  return !first.empty() && !second.empty();
}

}  // namespace tarvola::convert
