// "File Format…": every setting of a file's format for file runs, a Detect
// button, and a live preview of the file's first records as the format reads
// and converts them (the engine's own bytes). Window-modal, opened without
// blocking; what is chosen holds for that file while the window is open.
#pragma once

#include <QDialog>
#include <QString>

#include <string>

#include "convert/detect.h"
#include "convert/file_format.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableWidget;

namespace tarvola::ui {

struct HeldFormat {
  convert::Direction direction = convert::Direction::ToUtm;
  convert::FileFormat format;
  bool header = false;
};

// The start of a file (what detection and the preview read).
using FileStart = convert::InputStart;
FileStart ReadFileStart(const QByteArray& path);

// One line on what a detected format changes from the original layout, for
// the window's offer ("';' between fields, decimal commas"); empty when nothing.
QString DescribeFormat(const HeldFormat& held);

class FormatDialog : public QDialog {
  Q_OBJECT

 public:
  // zoneText: the window's zone box, for the preview of a UTM file.
  FormatDialog(const QString& shownPath, FileStart start, const HeldFormat& settings, const QString& zoneText,
               QWidget* parent);

  HeldFormat held() const;
  void setHeld(const HeldFormat& held);
  // The Detect button: the settings the file shows.
  void detect();

 signals:
  void chosen(const tarvola::ui::HeldFormat& held);

 private:
  void updatePreview();

  FileStart start_;
  QString zoneText_;
  QComboBox* direction_;
  QComboBox* delimiter_;
  QCheckBox* quotes_;
  QCheckBox* decimalComma_;
  QSpinBox* skip_;
  QLineEdit* comment_;
  QCheckBox* header_;
  QLineEdit* first_;
  QLineEdit* second_;
  QComboBox* form_;
  QCheckBox* westPositive_;
  QCheckBox* wrapLongitude_;
  QComboBox* badLines_;
  QComboBox* lineEnds_;
  QCheckBox* utf8_;
  QLineEdit* zone_;
  QCheckBox* exceptions_;
  QCheckBox* hemisphereField_;
  QLineEdit* zoneColumn_;
  QLineEdit* hemisphereColumn_;
  QLabel* note_;
  QTableWidget* preview_;
  bool updating_ = false;
};

}  // namespace tarvola::ui
