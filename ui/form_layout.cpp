#include "ui/form_layout.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QtGlobal>

namespace tarvola::ui {
namespace {

using K = ControlKind;
#define CAPTION(text) QT_TRANSLATE_NOOP("Venkora", text)
#define PURPOSE(text) QT_TRANSLATE_NOOP("Venkora", text)

const QColor kPointBack(255, 224, 192), kGridBack(255, 192, 255), kZoneBack(255, 128, 255),
    kListBack(255, 255, 192), kRunBack(192, 255, 192), kTitleFore(0, 0, 255);
constexpr double kSmall = 9.75, kWindow = 8.25;

const FormControl kControls[] = {
    {"Label3", K::Label, PURPOSE("Venkora converter"), CAPTION("Venkora converter"), {3480, 120, 3015, 495}, {}, kTitleFore, 13.5},
    {"Label4", K::Label, PURPOSE("Point"), CAPTION("Point"), {480, 600, 1215, 255}, {}, {}, 12},
    {"Text2", K::TextBox, PURPOSE("Longitude"), CAPTION("Longitude  (lamb)"), {480, 960, 2295, 495}, kPointBack, {}, 12},
    {"Text1", K::TextBox, PURPOSE("Latitude"), CAPTION("Latitude  (fee)"), {3240, 960, 2295, 495}, kPointBack, {}, 12},
    {"Command2", K::Button, PURPOSE("Convert point to UTM"), CAPTION("Long Lat > EN"), {7320, 960, 2055, 495}, {}, {}, kSmall},
    {"Text4", K::TextBox, PURPOSE("Easting"), CAPTION("East (x)"), {480, 1680, 2295, 495}, kGridBack, {}, 12},
    {"Text5", K::TextBox, PURPOSE("Northing"), CAPTION("North (y)"), {3240, 1680, 2295, 495}, kGridBack, {}, 12},
    {"Command1", K::Button, PURPOSE("Convert point to longitude and latitude"), CAPTION("OK"), {5880, 1680, 615, 495}, {}, {}, kSmall},
    {"Text3", K::TextBox, PURPOSE("Zone of the point"), CAPTION("Zone"), {6600, 1680, 615, 495}, kZoneBack, {}, kSmall},
    {"Command6", K::Button, PURPOSE("Enter the zone to convert a point to longitude and latitude"), CAPTION("EN> Long Lat"), {7320, 1680, 2055, 495}, {}, {}, kWindow},
    {"Line2", K::Line, PURPOSE("Separator"), nullptr, {480, 2400, 8880, 15}},
    {"Check4", K::CheckBox, PURPOSE("Degrees, minutes and seconds"), CAPTION("DMS"), {7560, 2520, 1215, 375}, {}, {}, kSmall},
    {"Option1", K::RadioButton, PURPOSE("Northern hemisphere"), CAPTION("North HemiSphere"), {480, 2640, 1935, 195}},
    {"Option2", K::RadioButton, PURPOSE("Southern hemisphere"), CAPTION("Sourth HemiSphere"), {2400, 2640, 2175, 195}},
    {"Line1", K::Line, PURPOSE("Separator"), nullptr, {480, 3000, 8880, 15}},
    {"Check5", K::CheckBox, PURPOSE("List only csv files"), CAPTION("csv File"), {480, 3120, 1695, 375}, {}, {}, 13.5, true},
    {"Check3", K::CheckBox, PURPOSE("Latitude or northing first"), CAPTION("NE_(Lat Long)"), {7560, 3120, 2055, 375}, {}, {}, kSmall, true},
    {"Label1", K::Label, PURPOSE("Selected file"), nullptr, {600, 3480, 8655, 255}, {}, {}, kSmall},
    {"Drive1", K::DriveList, PURPOSE("Drives"), nullptr, {480, 3840, 1215, 360}, kListBack},
    {"Dir1", K::FolderList, PURPOSE("Folders"), nullptr, {1920, 3840, 2415, 1170}, kListBack},
    {"File1", K::FileList, PURPOSE("Files"), nullptr, {4560, 3840, 2415, 810}, kListBack, {}, kSmall},
    {"Check1", K::CheckBox, PURPOSE("First line is a header"), CAPTION("Ignor 1st Row"), {7560, 3840, 2175, 495}, {}, {}, kSmall, true},
    {"Check2", K::CheckBox, PURPOSE("First field is a point number"), CAPTION("Ignor 1st Field"), {7560, 4320, 2175, 495}, {}, {}, kSmall, true},
    {"Label5", K::Label, PURPOSE("Output file"), nullptr, {600, 5040, 8895, 255}, {}, {}, kSmall},
    {"Command3", K::Button, PURPOSE("Convert file to UTM"), CAPTION("Long Lat  >>> EN"), {480, 5400, 2055, 495}, kRunBack, {}, kSmall, true},
    {"Image1", K::Picture, PURPOSE("Note on signs and units"), nullptr, {4320, 5400, 3900, 1200}},
    {"Command7", K::Button, PURPOSE("Enter the zone to convert a file to longitude and latitude"), CAPTION("EN >>> Long Lat"), {480, 6120, 2055, 495}, {}, {}, kSmall, true},
    {"Text6", K::TextBox, PURPOSE("Zone of the file's points"), CAPTION("Zone"), {2640, 6120, 615, 495}, kZoneBack, {}, kSmall},
    {"Command4", K::Button, PURPOSE("Convert file to longitude and latitude"), CAPTION("OK"), {3360, 6120, 615, 495}, {}, {}, kSmall, true},
    {"Command5", K::Button, PURPOSE("Help"), CAPTION("Help"), {8640, 6120, 735, 495}, {}, {}, kWindow},
    // Beyond the original form: the file format of file runs, under the file
    // list, and the line that offers it, at the foot of the window.
    {"Command8", K::Button, PURPOSE("File format of the selected file"), CAPTION("File Format\u2026"),
     {4560, 4680, 2415, 330}, {}, {}, kSmall},
    {"Label6", K::Label, PURPOSE("What the selected file seems to use"), nullptr, {480, 6720, 8895, 255}, {}, {},
     kSmall},
};

}  // namespace

std::span<const FormControl> FormControls() { return kControls; }

QString Purpose(const FormControl& entry) { return QCoreApplication::translate(kFormContext, entry.purpose); }

void ShowInLabel(QLabel* label, const QString& text) {
  // A long path is cut in the middle, where it says least; the tooltip and a
  // screen reader have all of it.
  label->setText(label->fontMetrics().elidedText(text, Qt::ElideMiddle, label->width()));
  label->setToolTip(text);
  const FormControl* entry = FindControl(label->objectName());
  const QString purpose = entry ? Purpose(*entry) : QString();
  label->setAccessibleName(text.isEmpty() ? purpose : purpose + ": " + text);
}

const FormControl* FindControl(const QString& name) {
  for (const FormControl& entry : kControls) {
    if (name == QLatin1String(entry.name)) return &entry;
  }
  return nullptr;
}

QRect TwipsToPixels(const QRect& t) {
  return QRect(qRound(t.x() / 15.0), qRound(t.y() / 15.0), qRound(t.width() / 15.0), qRound(t.height() / 15.0));
}

QFont FormFont(double points, bool bold, bool italic) {
  QFont f;
  // Where MS Sans Serif is missing, Liberation Sans: metric-compatible with
  // Arial, close to the form's font, so the captions fit their controls
  // (DejaVu Sans is much wider).
  f.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans", "Arial", "DejaVu Sans"});
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(points);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

}  // namespace tarvola::ui
