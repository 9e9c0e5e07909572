#include "ui/messages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>

namespace tarvola::ui {
namespace {

QString Tr(const char* text) { return QCoreApplication::translate("Messages", text); }

QString SystemReason(int error) {
  return error ? QString::fromLocal8Bit(std::strerror(error)) : Tr("unknown reason");
}

}  // namespace

QString ShownPath(const std::string& path) {
  return QDir::toNativeSeparators(QFile::decodeName(QByteArray::fromStdString(path)));
}

QString DescribeBatchFailure(const convert::BatchFailure& f) {
  using convert::BatchError;
  const QString path = ShownPath(f.path);
  switch (f.kind) {
    case BatchError::NoFileSelected:
      return Tr("No input file is selected. Click a file in the file list first.");
    case BatchError::InputNotRegular:
      return f.systemError == EISDIR ? Tr("The input file %1 is a folder, not a file.").arg(path)
                                     : Tr("The input file %1 is not a regular file.").arg(path);
    case BatchError::InputUnreadable:
      return Tr("The input file %1 cannot be read: %2.").arg(path, SystemReason(f.systemError));
    case BatchError::EmptyInput:
      return Tr("The input file %1 is empty, so it has no first row to keep as the header.").arg(path);
    case BatchError::ZoneNotANumber:
      return Tr("The zone box does not hold a number: type the zone of the points before converting the file.");
    case BatchError::OutputFailed:
      return Tr("The output file %1 could not be written: %2. Nothing was changed on the disk.")
          .arg(path, SystemReason(f.systemError));
    case BatchError::Cancelled:
      return DescribeCancelledRun(f.path);
  }
  return Tr("The conversion failed.");
}

QString DescribeCancelledRun(const std::string& outputPath) {
  return Tr("Cancelled: %1 was not changed.").arg(ShownPath(outputPath));
}

QString DescribeBadPointBox(convert::PointField field) {
  switch (field) {
    case convert::PointField::Easting:
      return Tr("The easting box does not hold a number.");
    case convert::PointField::Northing:
      return Tr("The northing box does not hold a number.");
    case convert::PointField::Zone:
      return Tr("The zone box does not hold a number.");
  }
  return {};
}

}  // namespace tarvola::ui
