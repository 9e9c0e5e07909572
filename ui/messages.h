// The window's wording of what the core reports, translatable with tr().
#pragma once

#include <QMessageBox>
#include <QString>

#include <string>

#include "convert/run/batch.h"
#include "convert/point/point.h"

namespace tarvola::ui {

// A path as the core gives it (bytes in the file-name encoding), for showing.
QString ShownPath(const std::string& path);
// A path for a message or a label: the system's separators, on one line.
QString ShownPath(const QString& path);
// Words (a path, mostly) longer than longest characters cut in the middle,
// so that a message box keeps a size that fits the screen.
QString ElideLongWords(const QString& text, qsizetype longest = 100);

// A message box of the window: window-modal and opened without blocking (the
// caller calls open()), so the window stays as it was and keeps working;
// tests find it by its name. Deleted when closed.
QMessageBox* WindowMessageBox(QWidget* window, QMessageBox::Icon icon, const char* name, const QString& text);

QString DescribeBatchFailure(const convert::BatchFailure& failure);
QString DescribeCancelledRun(const std::string& outputPath);
QString DescribeBadPointBox(convert::PointField field);

// The run report in the window's words.
QString KindInWords(convert::FindingKind kind);
// "Line 4: the longitude "abc" is not a number; converted as 0."
QString DescribeFinding(const convert::Finding& finding);
// "The latitude box holds "95": out of range, beyond 90 degrees. Converted
// with 95." geographicRow: the finding is of the longitude/latitude row.
QString DescribePointFinding(const convert::Finding& finding, bool geographicRow);
// "3 of 1 204 lines need a look: 2 not a number, 1 outside the UTM band"
QString DescribeReportCounts(const convert::ReportCounts& counts);

}  // namespace tarvola::ui
