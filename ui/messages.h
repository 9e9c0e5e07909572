// The window's wording of what the core reports, translatable with tr().
#pragma once

#include <QString>

#include <string>

#include "convert/batch.h"
#include "convert/point.h"

namespace tarvola::ui {

// A path as the core gives it (bytes in the file-name encoding), for showing.
QString ShownPath(const std::string& path);

QString DescribeBatchFailure(const convert::BatchFailure& failure);
QString DescribeCancelledRun(const std::string& outputPath);
QString DescribeBadPointBox(convert::PointField field);

}  // namespace tarvola::ui
