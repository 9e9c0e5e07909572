/*
 * Builds the window's controls from one table and hands them back as typed pointers. BuildForm
 * walks the rows: MakeControl creates the widget for the row's kind, Paint colours it, and an
 * array indexed by role collects it; the tab order is linked afterwards and Typed fills the Form
 * from the array. Purpose and Caption translate a row's texts when called, and FindControl leads
 * from a widget's object name back to its row, which ShowInLabel relies on. A new control needs a
 * row, and a role and Form member of its own if other code is to reach it.
 */
#include "ui/form_layout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <vector>

namespace tarvola::ui {
namespace {

using K = ControlKind;
using R = FormRole;
// Both macros mark a literal for Qt's translation tools and leave it unchanged; Purpose and
// Caption look it up later under kFormContext. That context has to match the one written here, or
// the source text is shown.
#define CAPTION(text) QT_TRANSLATE_NOOP("Venkora", text)
#define PURPOSE(text) QT_TRANSLATE_NOOP("Venkora", text)

// The table copies these colours while it is initialised, so they have to be defined above it. An
// empty {} in a row is an invalid QColor, which Paint takes as "keep the style's colour".
const QColor kPointBack(255, 224, 192), kGridBack(255, 192, 255), kZoneBack(255, 128, 255),
    kListBack(255, 255, 192), kRunBack(192, 255, 192), kTitleFore(0, 0, 255);
// Point sizes; the fractions survive because FormFont sets the size as a floating-point number.
constexpr double kSmall = 9.75, kWindow = 8.25;

// A row holds name, role, kind, tab stop, purpose, caption, rectangle in twips, back colour, text
// colour, font size and italic; fields left off at the end take their defaults. Names must be
// unique, since FindControl returns the first match. Tab stops run from 1 to 25 independently of
// row order, and 0 leaves a control out: Command6 (6) leads to the zone box Text3 (7) and then to
// Command1 (8), though the rows stand the other way round. Rule is the one role used twice.
const FormControl kControls[] = {
    {"Label3", R::Title, K::Label, 0, PURPOSE("Venkora converter"), CAPTION("Venkora converter"), {3480, 120, 3015, 495}, {}, kTitleFore, 13.5},
    {"Label4", R::PointHeading, K::Label, 0, PURPOSE("Point"), CAPTION("Point"), {480, 600, 1215, 255}, {}, {}, 12},
    {"Text2", R::Longitude, K::TextBox, 1, PURPOSE("Longitude"), CAPTION("Longitude  (lamb)"), {480, 960, 2295, 495}, kPointBack, {}, 12},
    {"Text1", R::Latitude, K::TextBox, 2, PURPOSE("Latitude"), CAPTION("Latitude  (fee)"), {3240, 960, 2295, 495}, kPointBack, {}, 12},
    {"Command2", R::PointToUTM, K::Button, 3, PURPOSE("Convert point to UTM"), CAPTION("Long Lat > EN"), {7320, 960, 2055, 495}, {}, {}, kSmall},
    {"Text4", R::Easting, K::TextBox, 4, PURPOSE("Easting"), CAPTION("East (x)"), {480, 1680, 2295, 495}, kGridBack, {}, 12},
    {"Text5", R::Northing, K::TextBox, 5, PURPOSE("Northing"), CAPTION("North (y)"), {3240, 1680, 2295, 495}, kGridBack, {}, 12},
    {"Command1", R::PointToGeo, K::Button, 8, PURPOSE("Convert point to longitude and latitude"), CAPTION("OK"), {5880, 1680, 615, 495}, {}, {}, kSmall},
    {"Text3", R::PointZone, K::TextBox, 7, PURPOSE("Zone of the point"), CAPTION("Zone"), {6600, 1680, 615, 495}, kZoneBack, {}, kSmall},
    {"Command6", R::RevealPointZone, K::Button, 6, PURPOSE("Enter the zone to convert a point to longitude and latitude"), CAPTION("EN> Long Lat"), {7320, 1680, 2055, 495}, {}, {}, kWindow},
    {"Line2", R::Rule, K::Line, 0, PURPOSE("Separator"), nullptr, {480, 2400, 8880, 15}},
    {"Check4", R::Dms, K::CheckBox, 9, PURPOSE("Degrees, minutes and seconds"), CAPTION("DMS"), {7560, 2520, 1215, 375}, {}, {}, kSmall},
    {"Option1", R::North, K::RadioButton, 10, PURPOSE("Northern hemisphere"), CAPTION("North HemiSphere"), {480, 2640, 1935, 195}},
    {"Option2", R::South, K::RadioButton, 11, PURPOSE("Southern hemisphere"), CAPTION("Sourth HemiSphere"), {2400, 2640, 2175, 195}},
    {"Line1", R::Rule, K::Line, 0, PURPOSE("Separator"), nullptr, {480, 3000, 8880, 15}},
    {"Check5", R::CsvOnly, K::CheckBox, 12, PURPOSE("List only csv files"), CAPTION("csv File"), {480, 3120, 1695, 375}, {}, {}, 13.5, true},
    {"Check3", R::SwappedOrder, K::CheckBox, 13, PURPOSE("Latitude or northing first"), CAPTION("NE_(Lat Long)"), {7560, 3120, 2055, 375}, {}, {}, kSmall, true},
    {"Label1", R::PathLabel, K::Label, 0, PURPOSE("Selected file"), nullptr, {600, 3480, 8655, 255}, {}, {}, kSmall},
    {"Drive1", R::Drives, K::DriveList, 14, PURPOSE("Drives"), nullptr, {480, 3840, 1215, 360}, kListBack},
    {"Dir1", R::Folders, K::FolderList, 15, PURPOSE("Folders"), nullptr, {1920, 3840, 2415, 1170}, kListBack},
    {"File1", R::Files, K::FileList, 16, PURPOSE("Files"), nullptr, {4560, 3840, 2415, 810}, kListBack, {}, kSmall},
    {"Check1", R::Header, K::CheckBox, 17, PURPOSE("First line is a header"), CAPTION("Ignor 1st Row"), {7560, 3840, 2175, 495}, {}, {}, kSmall, true},
    {"Check2", R::LeadField, K::CheckBox, 18, PURPOSE("First field is a point number"), CAPTION("Ignor 1st Field"), {7560, 4320, 2175, 495}, {}, {}, kSmall, true},
    {"Label5", R::OutputLabel, K::Label, 0, PURPOSE("Output file"), nullptr, {600, 5040, 8895, 255}, {}, {}, kSmall},
    {"Command3", R::FileToUTM, K::Button, 19, PURPOSE("Convert file to UTM"), CAPTION("Long Lat  >>> EN"), {480, 5400, 2055, 495}, kRunBack, {}, kSmall, true},
    {"Image1", R::Note, K::Picture, 0, PURPOSE("Note on signs and units"), nullptr, {4320, 5400, 3900, 1200}},
    {"Command7", R::RevealFileZone, K::Button, 20, PURPOSE("Enter the zone to convert a file to longitude and latitude"), CAPTION("EN >>> Long Lat"), {480, 6120, 2055, 495}, {}, {}, kSmall, true},
    {"Text6", R::FileZone, K::TextBox, 21, PURPOSE("Zone of the file's points"), CAPTION("Zone"), {2640, 6120, 615, 495}, kZoneBack, {}, kSmall},
    {"Command4", R::FileToGeo, K::Button, 22, PURPOSE("Convert file to longitude and latitude"), CAPTION("OK"), {3360, 6120, 615, 495}, {}, {}, kSmall, true},
    {"Command5", R::Help, K::Button, 23, PURPOSE("Help"), CAPTION("Help"), {8640, 6120, 735, 495}, {}, {}, kWindow},
    // Beyond the original form: the file format of file runs, under the file
    // list, and the line that offers it, at the foot of the window.
    {"Command8", R::FormatButton, K::Button, 24, PURPOSE("File format of the selected file"), CAPTION("File Format\u2026"),
     {4560, 4680, 2415, 330}, {}, {}, kSmall},
    {"Label6", R::FormatLine, K::Label, 0, PURPOSE("What the selected file seems to use"), nullptr, {480, 6720, 8895, 255}, {}, {},
     kSmall},
    // The map of the last conversion's points, in the free room above Help.
    {"Command9", R::MapButton, K::Button, 25, PURPOSE("Map of the points of the last conversion"), CAPTION("Map"),
     {8640, 5400, 735, 495}, {}, {}, kWindow},
};

// Changes one colour role in a copy of the widget's palette and leaves the others as they were.
void SetColor(QWidget* w, QPalette::ColorRole role, QColor color) {
  QPalette p = w->palette();
  p.setColor(role, color);
  w->setPalette(p);
  // A text colour switches filling off, so a label with coloured text lets the window show
  // through; a background colour switches it on. The last call decides, which is why Paint sets
  // the text colour first.
  w->setAutoFillBackground(role != QPalette::WindowText && role != QPalette::Text);
}

// The widget has no parent yet; until BuildForm gives it one, the caller owns it. The class chosen
// for a kind must agree with the type BuildForm asks Typed for.
QWidget* MakeControl(const FormControl& entry) {
  const QString caption = Caption(entry);
  switch (entry.kind) {
    case ControlKind::Label:
    case ControlKind::Picture:
      return new QLabel(caption);
    case ControlKind::TextBox:
      // The caption is the box's actual text, not a placeholder, so reading the box before
      // anything is typed returns the caption.
      return new QLineEdit(caption);
    case ControlKind::Button: {
      auto* b = new QPushButton(caption);
      // In a dialog, an auto-default button could be pressed by Enter in a text box; here a
      // conversion starts from its own button.
      b->setAutoDefault(false);
      return b;
    }
    case ControlKind::CheckBox:
      return new QCheckBox(caption);
    case ControlKind::RadioButton:
      return new QRadioButton(caption);
    case ControlKind::DriveList:
      // Lists are created empty and the row's caption is not used for them.
      return new QComboBox;
    case ControlKind::FolderList:
    case ControlKind::FileList:
      return new QListWidget;
    case ControlKind::Line: {
      auto* line = new QFrame;
      line->setFrameShape(QFrame::HLine);
      line->setFrameShadow(QFrame::Plain);
      return line;
    }
  }
  // The switch has no default, so a compiler can warn about a kind without a case; a value outside
  // the cases gets a plain widget.
  return new QWidget;
}

void Paint(QWidget* w, const FormControl& entry) {
  if (entry.fore.isValid()) SetColor(w, QPalette::WindowText, entry.fore);
  if (!entry.back.isValid()) return;
  switch (entry.kind) {
    // The palette role that shows as background depends on the kind of widget: Button for push
    // buttons, Base for text boxes and lists.
    case ControlKind::Button:
      SetColor(w, QPalette::Button, entry.back);
      break;
    // A combo box gets both, since styles may draw the closed box with one and the drop-down list
    // with the other.
    case ControlKind::DriveList:
      SetColor(w, QPalette::Base, entry.back);
      SetColor(w, QPalette::Button, entry.back);
      break;
    default:
      SetColor(w, QPalette::Base, entry.back);
  }
}

// Fetches the widget of a role as its concrete class. A role without a row, or a row whose kind
// makes another class, stops at the assertion in debug builds; where assertions are compiled out
// the result is null.
template <typename T>
T* Typed(const std::array<QWidget*, std::size_t(FormRole::Count)>& byRole, FormRole role) {
  auto* w = qobject_cast<T*>(byRole[std::size_t(role)]);
  Q_ASSERT(w);
  return w;
}

}  // namespace

// The span views a static table, so it stays valid for the whole run and callers must not free
// anything.
std::span<const FormControl> FormControls() { return kControls; }

// Translated at each call, but BuildForm stores the result in the widgets, so a translator has to
// be installed before the form is built.
QString Purpose(const FormControl& entry) { return QCoreApplication::translate(kFormContext, entry.purpose); }

QString Caption(const FormControl& entry) {
  // Rows for lines, lists and some labels have a null caption, which becomes an empty string
  // instead of reaching translate.
  return entry.caption ? QCoreApplication::translate(kFormContext, entry.caption) : QString();
}

// The window owns the controls through setParent; the pointers in the Form are borrowed and end
// with it. Meant to run before the window is shown, because Qt keeps a child hidden that is added
// to a visible parent.
Form BuildForm(QWidget* window) {
  std::array<QWidget*, std::size_t(FormRole::Count)> byRole{};
  std::vector<std::pair<int, QWidget*>> tabStops;
  for (const FormControl& entry : kControls) {
    QWidget* w = MakeControl(entry);
    w->setParent(window);
    // Tests and robots find each control by its form name; a screen reader
    // announces what it is for, with its caption as the description.
    w->setObjectName(entry.name);
    w->setAccessibleName(Purpose(entry));
    w->setAccessibleDescription(Caption(entry));
    // Positions are fixed and no layout manages them, so a control does not move or grow with the
    // window.
    w->setGeometry(TwipsToPixels(entry.twips));
    // Rows without a font size keep the font they inherit from the window; the others are bold
    // throughout.
    if (entry.points > 0) w->setFont(FormFont(entry.points, true, entry.italic));
    Paint(w, entry);
    // The second Rule line replaces the first in the array; this does no harm, as no Form member
    // is taken from that role.
    byRole[std::size_t(entry.role)] = w;
    if (entry.tabStop > 0) tabStops.emplace_back(entry.tabStop, w);
  }
  // Sorted by number because setTabOrder links neighbours: 25 stops give 24 links. It needs both
  // widgets in the same window, hence a pass of its own after the loop that sets the parents.
  std::sort(tabStops.begin(), tabStops.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // Written as i + 1 < size because size() - 1 would wrap round to a huge value for an empty list.
  for (std::size_t i = 0; i + 1 < tabStops.size(); ++i) QWidget::setTabOrder(tabStops[i].second, tabStops[i + 1].second);

  using R = FormRole;
  // Designated initialisers must follow the order in which Form declares its members. Controls
  // without a member here, such as the title and the lines, live on as children of the window.
  return Form{
      .longitudeBox = Typed<QLineEdit>(byRole, R::Longitude),
      .latitudeBox = Typed<QLineEdit>(byRole, R::Latitude),
      .eastingBox = Typed<QLineEdit>(byRole, R::Easting),
      .northingBox = Typed<QLineEdit>(byRole, R::Northing),
      .pointZoneBox = Typed<QLineEdit>(byRole, R::PointZone),
      .pointToUTMButton = Typed<QPushButton>(byRole, R::PointToUTM),
      .pointToGeoButton = Typed<QPushButton>(byRole, R::PointToGeo),
      .revealPointZoneButton = Typed<QPushButton>(byRole, R::RevealPointZone),
      .dmsBox = Typed<QCheckBox>(byRole, R::Dms),
      .northButton = Typed<QRadioButton>(byRole, R::North),
      .southButton = Typed<QRadioButton>(byRole, R::South),
      .csvOnlyBox = Typed<QCheckBox>(byRole, R::CsvOnly),
      .swappedOrderBox = Typed<QCheckBox>(byRole, R::SwappedOrder),
      .headerBox = Typed<QCheckBox>(byRole, R::Header),
      .leadFieldBox = Typed<QCheckBox>(byRole, R::LeadField),
      .driveList = Typed<QComboBox>(byRole, R::Drives),
      .folderList = Typed<QListWidget>(byRole, R::Folders),
      .fileList = Typed<QListWidget>(byRole, R::Files),
      .pathLabel = Typed<QLabel>(byRole, R::PathLabel),
      .outputLabel = Typed<QLabel>(byRole, R::OutputLabel),
      .fileToUTMButton = Typed<QPushButton>(byRole, R::FileToUTM),
      .revealFileZoneButton = Typed<QPushButton>(byRole, R::RevealFileZone),
      .fileZoneBox = Typed<QLineEdit>(byRole, R::FileZone),
      .fileToGeoButton = Typed<QPushButton>(byRole, R::FileToGeo),
      .formatButton = Typed<QPushButton>(byRole, R::FormatButton),
      .formatLine = Typed<QLabel>(byRole, R::FormatLine),
      .mapButton = Typed<QPushButton>(byRole, R::MapButton),
      .noteImage = Typed<QLabel>(byRole, R::Note),
      .helpButton = Typed<QPushButton>(byRole, R::Help),
  };
}

// The cut is measured with the label's font and its width at the time of the call, so the label
// needs its geometry first, and a later change of width would need a new call.
void ShowInLabel(QLabel* label, const QString& text) {
  // A long path is cut in the middle, where it says least; the tooltip and a
  // screen reader have all of it.
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width()));
  label->setToolTip(text);
  // Finds the row by the object name that BuildForm set; renaming the label would lose its purpose
  // here.
  const FormControl* entry = FindControl(label->objectName());
  const QString purpose = entry ? Purpose(*entry) : QString();
  // With text it reads like "Selected file: /data/a.csv"; with empty text it returns to the
  // purpose alone.
  label->setAccessibleName(text.isEmpty() ? purpose : purpose + ": " + text);
}

// Compares names exactly, case included, and returns null for an unknown one. The pointer leads
// into the static table and stays valid.
const FormControl* FindControl(const QString& name) {
  for (const FormControl& entry : kControls) {
    if (name == QLatin1String(entry.name)) return &entry;
  }
  return nullptr;
}

// A twip is 1/1440 inch, so at 96 dots per inch 15 make a pixel. The first separator, {480, 2400,
// 8880, 15}, becomes 32, 160, 592, 1: a line one pixel high.
QRect TwipsToPixels(const QRect& t) {
  return QRect(qRound(t.x() / 15.0), qRound(t.y() / 15.0), qRound(t.width() / 15.0), qRound(t.height() / 15.0));
}

QFont FormFont(double points, bool bold, bool italic) {
  QFont f;
  // Where MS Sans Serif is missing, Liberation Sans: metric-compatible with
  // Arial, close to the form's font, so the captions fit their controls
  // (DejaVu Sans is much wider).
  f.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"});
  // Lets Qt pick some sans-serif font when none of the named families is installed.
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(points);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

}  // namespace tarvola::ui
