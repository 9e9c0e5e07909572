// "File Format…": every setting of a file's format for file runs, a Detect
// button, and a live preview of the file's first records as the format reads
// and converts them (the engine's own bytes). Window-modal, opened without
// blocking; what is chosen holds for that file while the window is open.
#pragma once

#include <QByteArray>
#include <QDialog>
#include <QString>

#include <vector>

#include <string>

#include "convert/detect/detect.h"
#include "convert/model/file_format.h"
#include "convert/model/findings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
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

struct WindowReading;
// One line on what a detected format changes from the original layout, for
// the window's offer ("';' between fields, decimal commas, the zone in field
// 1"); empty when nothing. With window, what it already reads the same way
// (the header, coordinates where its boxes put them) is left out.
QString DescribeFormat(const HeldFormat& held, const WindowReading* window = nullptr);

// What the window's own boxes say of a file's reading: the preview reads as
// the run does, with them where the format leaves them to the window.
struct WindowReading {
  bool lead = false, swapped = false, south = false;
  bool header = false;
  QString zoneText;  // the zone box, for the preview of a UTM file
  QByteArray path;   // the file, read again by Detect
};

class FormatDialog : public QDialog {
  Q_OBJECT

 public:
  FormatDialog(const QString& shownPath, FileStart start, const HeldFormat& settings, const WindowReading& window,
               QWidget* parent);

  HeldFormat held() const;
  void setHeld(const HeldFormat& held);
  // The Detect button: the settings the file shows.
  void detect();

 signals:
  void chosen(const tarvola::ui::HeldFormat& held);
  // The previewed records' points (line: the preview's row), for the map.
  void previewed(const std::vector<tarvola::convert::RunPoint>& points);

 private:
  void updatePreview();
  // What tarvola-convert would refuse of the boxes, in its words; empty when
  // nothing.
  QString BoxesRefused() const;
  QPushButton* ok_ = nullptr;

  FileStart start_;
  // When and how large the file was as start_ was read: the preview reads it
  // again once that changes.
  struct Stamp {
    long long mtimeNs = -1, size = -1, inode = -1;
    bool operator==(const Stamp&) const = default;
  } stamp_;
  Stamp fileStamp() const;
  // Reads the file's start again (fd open on it); false and a note if not.
  bool rereadStart();
  WindowReading window_;
  bool utf8Text_ = false;  // the file's start is UTF-8: names and fields read so
  // The settings the dialog has no box for (hemisphere and pair fields,
  // out-of-range records), kept as detection or the held format set them.
  convert::FileFormat unboxed_;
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
  QComboBox* outOfRange_;
  QComboBox* lineEnds_;
  QCheckBox* utf8_;
  QLineEdit* zone_;
  QCheckBox* exceptions_;
  QCheckBox* hemisphereField_;
  QLineEdit* zoneColumn_;
  QLineEdit* hemisphereColumn_;
  QCheckBox* mgrs_;
  QLineEdit* mgrsColumn_;
  QCheckBox* convergence_;
  QCheckBox* scale_;
  QLabel* note_;
  QTableWidget* preview_;
  bool updating_ = false;
};

}  // namespace tarvola::ui
