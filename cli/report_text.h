// The run report as text, one finding per line: "PATH:LINE: KIND: explanation"
// ("PATH: KIND: explanation" for the run's own finding), then a summary line.
// The command-line tools print it; the window saves it in the same form.
#pragma once

#include <string>
#include <string_view>

#include "convert/report.h"

namespace tarvola::cli {

// What is wrong and which value the conversion used, in plain words.
std::string ExplainFinding(const convert::Finding& finding);
std::string ReportLine(std::string_view path, const convert::Finding& finding);
// "Report: 3 of 14 lines need a look (2 not-a-number, 1 short-line)".
std::string ReportSummary(const convert::ReportCounts& counts);

}  // namespace tarvola::cli
