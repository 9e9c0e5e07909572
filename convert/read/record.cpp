#include "convert/read/record.h"

#include <cstring>

namespace tarvola::convert {
namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

std::string DerivedOutputPath(std::string_view inputPath, std::string_view suffix) {
  const std::size_t slash = inputPath.find_last_of("/\\");
  const std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
  // Walk back four code points from the end, not past the file name.
  std::size_t cut = inputPath.size();
  int chars = 0;
  while (chars < 4 && cut > nameStart) {
    --cut;
    while (cut > nameStart && IsContinuationByte(inputPath[cut])) --cut;
    ++chars;
  }
  if (chars < 4) cut = inputPath.size();
  std::string out;
  out.reserve(inputPath.size() + suffix.size());
  out.append(inputPath.substr(0, cut));
  out.append(suffix);
  out.append(inputPath.substr(cut));
  return out;
}

RecordFields SplitRecord(std::string_view line, bool skipLead) {
  RecordFields f;
  auto nextField = [&line](std::size_t& pos, bool& open) {
    // The field from pos to the next comma; open stays true while a comma
    // follows, i.e. while there is a further field.
    const std::size_t comma = line.find(',', pos);
    std::string_view field;
    if (comma == std::string_view::npos) {
      field = line.substr(pos);
      open = false;
      pos = line.size();
    } else {
      field = line.substr(pos, comma - pos);
      pos = comma + 1;
    }
    return field;
  };
  std::size_t pos = 0;
  bool open = true;
  if (skipLead) f.lead = nextField(pos, open);
  if (open) f.first = nextField(pos, open);
  if (open) f.second = nextField(pos, open);
  if (open) f.tail = line.substr(pos);
  return f;
}

}  // namespace tarvola::convert
