// File layout shared by both batch conversions: output names and record fields.
#pragma once

#include <string>
#include <string_view>

namespace tarvola::convert {

// The input path with suffix inserted before its last four characters (UTF-8
// code points), so "pts.csv" gives "pts_UTM.csv". "/" and "\" both separate
// folders; a file name shorter than four characters gets the suffix at its end,
// so the output never lands in another folder.
std::string DerivedOutputPath(std::string_view inputPath, std::string_view suffix);

// One line cut at its commas. The views point into the line.
struct RecordFields {
  std::string_view lead;    // before the first comma, when the line has a lead field
  std::string_view first;   // first coordinate field
  std::string_view second;  // second coordinate field
  std::string_view tail;    // everything after the comma closing the second field
};

// Cuts a line (without its line end). With skipLead the first field is the
// lead. A line that stops before the second coordinate field has empty fields
// for what it lacks and an empty tail; a field the line never reaches is a
// null view (data() == nullptr), one that begins and is empty is not.
RecordFields SplitRecord(std::string_view line, bool skipLead);

}  // namespace tarvola::convert
