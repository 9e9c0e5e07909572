// The form Venkora as a table: every control's form name, what it is for, kind,
// tab stop, caption, place in twips, colours and font. The window is built
// from it and the layout test reads it, so the two cannot drift apart.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <span>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWidget;

namespace tarvola::ui {

// What a control does in the window; the window reaches its controls by it.
enum class FormRole {
  Title, PointHeading, Longitude, Latitude, PointToUTM, Easting, Northing, PointToGeo, PointZone, RevealPointZone,
  Rule, Dms, North, South, CsvOnly, SwappedOrder, PathLabel, Drives, Folders, Files, Header, LeadField,
  OutputLabel, FileToUTM, Note, RevealFileZone, FileZone, FileToGeo, Help, FormatButton, FormatLine, MapButton,
  Count
};

enum class ControlKind { Label, TextBox, Button, CheckBox, RadioButton, DriveList, FolderList, FileList, Picture, Line };

struct FormControl {
  const char* name;     // the form name: objectName, where tests and robots find it
  FormRole role;
  ControlKind kind;
  int tabStop;          // its place in the tab order, from 1; 0: not in it
  const char* purpose;  // the accessible name: what the control is for (untranslated)
  const char* caption;  // untranslated; nullptr for none
  QRect twips;
  QColor back = {};     // invalid: the style's own
  QColor fore = {};
  double points = 0;    // 0: the window's font
  bool italic = false;
};

// In creation order, which is also the order screen readers list them in.
std::span<const FormControl> FormControls();

// The window's controls, typed, by what they do.
struct Form {
  // Point rows.
  QLineEdit* longitudeBox = nullptr;
  QLineEdit* latitudeBox = nullptr;
  QLineEdit* eastingBox = nullptr;
  QLineEdit* northingBox = nullptr;
  QLineEdit* pointZoneBox = nullptr;
  QPushButton* pointToUTMButton = nullptr;
  QPushButton* pointToGeoButton = nullptr;
  QPushButton* revealPointZoneButton = nullptr;
  QCheckBox* dmsBox = nullptr;
  QRadioButton* northButton = nullptr;
  QRadioButton* southButton = nullptr;
  // Files.
  QCheckBox* csvOnlyBox = nullptr;
  QCheckBox* swappedOrderBox = nullptr;  // latitude/northing first
  QCheckBox* headerBox = nullptr;
  QCheckBox* leadFieldBox = nullptr;
  QComboBox* driveList = nullptr;
  QListWidget* folderList = nullptr;
  QListWidget* fileList = nullptr;
  QLabel* pathLabel = nullptr;
  QLabel* outputLabel = nullptr;
  QPushButton* fileToUTMButton = nullptr;
  QPushButton* revealFileZoneButton = nullptr;
  QLineEdit* fileZoneBox = nullptr;
  QPushButton* fileToGeoButton = nullptr;
  QPushButton* formatButton = nullptr;  // "File Format…"
  QLabel* formatLine = nullptr;         // the format offer
  QPushButton* mapButton = nullptr;     // "Map": the points of the last conversion
  QLabel* noteImage = nullptr;
  QPushButton* helpButton = nullptr;
};

// Every control of the table on window, named, placed, painted, its purpose
// for screen readers, in the table's tab order.
Form BuildForm(QWidget* window);

// The form is laid out in twips; 15 twips are one pixel at 96 dpi.
QRect TwipsToPixels(const QRect& twips);

// The form's bold sans-serif face at the given size.
QFont FormFont(double points, bool bold = true, bool italic = false);

// The translation context of the form's captions.
inline constexpr const char* kFormContext = "Venkora";

// The control's purpose, translated (the accessible name).
QString Purpose(const FormControl& entry);
// Its caption, translated; empty for none.
QString Caption(const FormControl& entry);
const FormControl* FindControl(const QString& name);

// Sets a label whose text changes (a path), so that a screen reader hears
// its purpose and its current text; a long text is elided in the middle and
// whole in the tooltip.
void ShowInLabel(QLabel* label, const QString& text);

}  // namespace tarvola::ui
