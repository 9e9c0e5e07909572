// The run report as plain text, one finding per line: "PATH:LINE: KIND:
// explanation" ("PATH: KIND: explanation" for the run's own finding), then a
// summary line. The command-line tools print it; the window saves it in the
// same form. Also the plain-text wording of what stopped a run.
#pragma once

#include <string>
#include <string_view>

#include "convert/run/batch.h"
#include "convert/model/findings.h"

namespace tarvola::convert {

// Bytes as one readable line: quotes and backslashes escaped, control bytes
// and bytes beyond ASCII (the files' code page is not the terminal's) as \xNN.
std::string EscapedText(std::string_view bytes);
// A file name as printed: control bytes and bytes that are not UTF-8 as
// \xNN, a backslash doubled, so that a name cannot forge report lines or
// drive a terminal; other UTF-8 stays as it is.
std::string PrintableName(std::string_view name);
// What is wrong and which value the conversion used, in plain words.
// zoneTyped: as ExplanationOf says; a file's findings have it on line 0 only.
std::string ExplainFinding(const Finding& finding, bool zoneTyped);
inline std::string ExplainFinding(const Finding& finding) { return ExplainFinding(finding, finding.line == 0); }
std::string ReportLine(std::string_view path, const Finding& finding);
// The same with the path already as PrintableName gives it.
std::string ShownReportLine(std::string_view shownPath, const Finding& finding);
// "Report: 3 of 14 lines need a look (2 not-a-number, 1 short-line)".
std::string ReportSummary(const ReportCounts& counts);
// One sentence or two on what stopped a batch run, naming the file.
std::string DescribeFailure(const BatchFailure& failure);

}  // namespace tarvola::convert
