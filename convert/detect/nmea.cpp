// An NMEA 0183 log ("$GPGGA,..."): one sentence type holds the positions
// (GGA, else RMC, else GLL), its DDMM fields each followed by a hemisphere
// field; the other sentences are comments, one mark each.
#include <algorithm>

#include "convert/detect/table.h"

namespace tarvola::convert::detection {

std::optional<Detection> DetectNmea(const std::vector<std::string_view>& lines, std::optional<Direction> direction,
                                    const DetectGiven& given) {
  Detection d;
  std::size_t sentences = 0, all = 0;
  std::vector<std::string> types;  // "$GPGGA", in order of appearance
  for (std::string_view r : lines) {
    const std::string_view t = TrimFieldBlanks(r);
    if (t.empty()) continue;
    ++all;
    const bool sentence = t.size() > 6 && t[0] == '$' &&
                          std::all_of(t.begin() + 1, t.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; });
    if (!sentence) continue;
    ++sentences;
    const std::string type(t.substr(0, t.find(',')));
    if (std::find(types.begin(), types.end(), type) == types.end()) types.push_back(type);
  }
  if (sentences > 0 && sentences * 2 >= all) {
    auto has = [&types](std::string_view kind) {
      return std::any_of(types.begin(), types.end(),
                         [kind](const std::string& t) { return t.size() == 6 && t.substr(3) == kind; });
    };
    const char* kind = has("GGA") ? "GGA" : has("RMC") ? "RMC" : has("GLL") ? "GLL" : nullptr;
    if (!kind || given.delimiter || (direction && *direction != Direction::ToUtm)) {
      d.why = "an NMEA 0183 log without GGA, RMC or GLL sentences";
      return d;
    }
    // The latitude's field (from 1) in each sentence type.
    const std::size_t lat = std::string_view(kind) == "GGA" ? 3 : std::string_view(kind) == "RMC" ? 4 : 2;
    DetectedFormat g;
    g.direction = Direction::ToUtm;
    g.format.form = NumberForm::Ddmm;
    g.format.second.number = lat;
    g.format.latHemisphereColumn.number = lat + 1;
    g.format.first.number = lat + 2;
    g.format.lonHemisphereColumn.number = lat + 3;
    // Sentences without a fix have empty positions; none is made a point.
    g.format.badLines = BadLines::Empty;
    g.format.outOfRange = BadLines::Empty;
    std::string marks;
    for (const std::string& t : types) {
      if (t.size() == 6 && t.substr(3) == kind) continue;
      marks += (marks.empty() ? "" : "\n") + t;
    }
    g.format.comment = marks;
    g.unsure.push_back(std::string("an NMEA log: the positions of its ") + kind +
                       " sentences, the other sentences copied as comments");
    d.best = g;
    return d;
  }
  return std::nullopt;
}

}  // namespace tarvola::convert::detection
