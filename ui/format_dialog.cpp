/*
 * Lets the user set how a coordinate file is read and written, tries the settings on the file's
 * own first records and puts a format into words. The widgets hold the settings: held() turns them
 * into a HeldFormat, setHeld() fills them from one, and settings without a box travel in unboxed_.
 * A change in a box runs updatePreview(), which rereads the file if its stamp moved, asks
 * BoxesRefused() for an objection, converts the records and enables or disables OK. detect()
 * rereads the file, merges what it finds into held() and hands the result to setHeld(). OK emits
 * chosen() with held().
 */
#include "ui/format_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMetaObject>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "convert/point/formatted_line.h"
#include "convert/read/record_syntax.h"
#include "convert/options/run_options.h"
#include "geodesy/constants.h"
#include "convert/model/findings.h"
#include "textformat/number_text.h"
#include "ui/box_text.h"

namespace tarvola::ui {
namespace {

using convert::Column;
using convert::FileFormat;

constexpr int kPreviewRecords = 20;
// The order is that of the items in the delimiter box, whose index picks the character here in
// held() and BoxesRefused(). setHeld() searches the same five entries, so a new delimiter needs an
// item, an entry and a longer loop there.
const char kDelimiters[] = {',', ';', '\t', '|', ' '};

// Names and fields as the file holds them: UTF-8 where its start is valid
// UTF-8, else the single-byte code page (as tarvola-convert, which matches
// bytes, takes a name typed in the file's own encoding).
QString FromFile(const std::string& bytes, bool utf8) { return utf8 ? FromUtf8(bytes) : FromCodePage(bytes); }
// The inverse of FromFile. Both must get the same flag, or a header name with an accent no longer
// matches the bytes in the file.
std::string ToFile(const QString& text, bool utf8) { return utf8 ? ToUtf8(text) : ToCodePage(text); }

bool IsUtf8Text(const std::string& bytes, bool complete) {
  // A start cut inside a character is still UTF-8.
  const std::string whole = complete || bytes.size() < 4 ? bytes : bytes.substr(0, bytes.size() - 3);
  // Pure ASCII counts as not UTF-8. Its bytes read the same either way, but a name or comment mark
  // typed in the dialog is then encoded in the code page.
  if (std::all_of(whole.begin(), whole.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) return false;
  // Bytes that are not valid UTF-8 decode to the replacement character, which encodes back to
  // other bytes, so the comparison fails for them.
  return QString::fromUtf8(whole.data(), qsizetype(whole.size())).toUtf8() == QByteArray(whole.data(), qsizetype(whole.size()));
}

// A number of 0 means that the column goes by its header name, so the name is shown instead.
// ColumnOf reads the text back.
QString ColumnText(const Column& c, bool utf8) {
  return c.number ? QString::number(c.number) : FromFile(c.name, utf8);
}

// Text that parses as a whole number is a field position, anything else a header name in the
// file's encoding: "3" gives number 3, " Lon " gives the name "Lon". A header whose name is all
// digits can therefore only be reached by its position.
Column ColumnOf(const QString& text, bool utf8) {
  Column c;
  const QString t = text.trimmed();
  bool number = false;
  const uint n = t.toUInt(&number);
  if (number) {
    c.number = n;
  } else {
    c.name = ToFile(t, utf8);
  }
  return c;
}

}  // namespace

// Returns an empty FileStart when the file cannot be opened, with no reason given. O_NONBLOCK
// keeps the open from hanging on a named pipe that has no writer, which would freeze the window.
FileStart ReadFileStart(const QByteArray& path) {
  const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  FileStart s = convert::ReadInputStart(fd);
  ::close(fd);
  return s;
}

namespace {

// "field 3" or the field's header name.
QString ColumnWords(const convert::Column& c) {
  if (c.number > 0) return QCoreApplication::translate("FileFormat", "field %1").arg(c.number);
  return QCoreApplication::translate("FileFormat", "\"%1\"").arg(QString::fromUtf8(c.name.c_str()));
}

}  // namespace

// Builds a comma-separated list of what departs from a plain comma-separated file of decimal
// degrees; an empty result means there is nothing to mention. With a window, its header, lead and
// order boxes are the baseline and only differences from them are named. Without one, the
// direction and the header are judged on their own.
QString DescribeFormat(const HeldFormat& h, const WindowReading* window) {
  const FileFormat& f = h.format;
  QStringList parts;
  // A comma falls to the default and adds nothing, since it is the ordinary case.
  switch (f.delimiter) {
    case ';':
      parts << QCoreApplication::translate("FileFormat", "';' between fields");
      break;
    case '\t':
      parts << QCoreApplication::translate("FileFormat", "tabs between fields");
      break;
    case '|':
      parts << QCoreApplication::translate("FileFormat", "'|' between fields");
      break;
    case ' ':
      parts << QCoreApplication::translate("FileFormat", "blanks between fields");
      break;
    default:
      break;
  }
  if (f.quotes) parts << QCoreApplication::translate("FileFormat", "quoted fields");
  if (f.decimalComma) parts << QCoreApplication::translate("FileFormat", "decimal commas");
  if (!f.comment.empty()) parts << QCoreApplication::translate("FileFormat", "comment lines");
  if (f.form != convert::NumberForm::Decimal) parts << QCoreApplication::translate("FileFormat", "another angle form");
  // A free function has no tr() of its own; this one keeps the strings in the same "FileFormat"
  // context as the calls above.
  auto tr = [](const char* text) { return QCoreApplication::translate("FileFormat", text); };
  if (h.direction == convert::Direction::ToGeo && window == nullptr) parts << tr("UTM coordinates");
  // %n takes its value from the last argument and lets the translation choose the plural form.
  if (f.skip > 0) parts << QCoreApplication::translate("FileFormat", "%n line(s) to skip", nullptr, static_cast<int>(f.skip));
  if (h.header && (window == nullptr || !window->header)) parts << tr("a header line");
  if (!h.header && window != nullptr && window->header) parts << tr("no header line");
  // A single column holding both coordinates wins over separate fields, so the two are never
  // listed together.
  if (f.pairColumn.set()) {
    parts << tr("both coordinates in %1").arg(ColumnWords(f.pairColumn));
  } else if (f.first.set()) {
    // Where the window's lead and order boxes already put them, nothing changes.
    const std::size_t lead = window && window->lead ? 1 : 0;
    // first is the longitude or easting whatever the order in the file. With a lead field and the
    // swapped order, lead is 1, so first is expected at 1 + 2 = 3 and second at 1 + 1 = 2; a
    // format with just these numbers adds no words. Columns given by header name have number 0 and
    // are always spelled out.
    const bool sameAsBoxes = window && f.first.number > 0 && f.second.number > 0 &&
                             f.first.number == lead + (window->swapped ? 2 : 1) &&
                             f.second.number == lead + (window->swapped ? 1 : 2);
    if (sameAsBoxes) {
    } else if (f.first.number > 0 && f.second.number > 0) {
      parts << tr("the coordinates in fields %1 and %2").arg(f.first.number).arg(f.second.number);
    } else {
      parts << tr("the coordinates in %1 and %2").arg(ColumnWords(f.first), ColumnWords(f.second));
    }
  }
  if (f.zoneColumn.set()) parts << tr("the zone in %1").arg(ColumnWords(f.zoneColumn));
  if (f.hemisphereColumn.set()) parts << tr("the hemisphere in %1").arg(ColumnWords(f.hemisphereColumn));
  if (f.latHemisphereColumn.set() || f.lonHemisphereColumn.set()) parts << tr("hemisphere letters in fields of their own");
  if (f.zone > 0) parts << tr("zone %1 for every point").arg(f.zone);
  if (f.westPositive) parts << tr("longitudes positive west");
  if (f.wrapLongitude) parts << tr("longitudes from 0 to 360");
  return parts.join(", ");
}

// The widgets are made first, then named and laid out, then filled by setHeld(), and only then
// connected. utf8Text_ is worked out from start_, and members are initialised in the order of
// their declaration, so start_ has to be declared ahead of it. window is copied, so later changes
// in the main window do not reach an open dialog.
FormatDialog::FormatDialog(const QString& shownPath, FileStart start, const HeldFormat& settings,
                           const WindowReading& window, QWidget* parent)
    : QDialog(parent), start_(std::move(start)), window_(window), utf8Text_(IsUtf8Text(start_.bytes, start_.complete)) {
  // Has to come before setHeld() below, whose preview compares the file's stamp with this one and
  // would read the file again if they differed.
  stamp_ = fileStamp();
  setObjectName("FileFormat");
  setWindowTitle(tr("File Format"));
  setWindowModality(Qt::WindowModal);
  // Every setting has a mnemonic (Alt and its underlined letter); screen
  // readers get the words without the mark.
  auto named = [](QWidget* w, const char* name, const QString& accessible) {
    w->setObjectName(name);
    w->setAccessibleName(QString(accessible).remove('&'));
    return w;
  };
  direction_ = new QComboBox;
  // held(), setHeld() and BoxesRefused() take index 1 as UTM to geographic, so the two items
  // cannot change places.
  direction_->addItems({tr("Longitude/latitude to UTM"), tr("UTM to longitude/latitude")});
  delimiter_ = new QComboBox;
  delimiter_->addItems({tr(", (comma)"), tr("; (semicolon)"), tr("Tab"), tr("| (bar)"), tr("Blanks")});
  quotes_ = new QCheckBox(tr("&Quoted fields (\"...\")"));
  decimalComma_ = new QCheckBox(tr("Decimal co&mma (13,405)"));
  skip_ = new QSpinBox;
  skip_->setRange(0, 1000);
  comment_ = new QLineEdit;
  header_ = new QCheckBox(tr("First record is a &header"));
  first_ = new QLineEdit;
  second_ = new QLineEdit;
  first_->setPlaceholderText(tr("number or header name; empty: the original positions"));
  second_->setPlaceholderText(first_->placeholderText());
  form_ = new QComboBox;
  // The index is cast straight to convert::NumberForm and back, so the items must stay in the
  // order of that enum.
  form_->addItems({tr("decimal degrees"), tr("D-M-S (dms)"), tr("any D M S (dms-any)"), tr("DDMM.mmm (ddmm)"),
                   tr("DDMMSS.ss (ddmmss)"), tr("three fields (dms-fields)")});
  westPositive_ = new QCheckBox(tr("Longitudes count positive &west"));
  wrapLongitude_ = new QCheckBox(tr("Longitudes &0 to 360"));
  badLines_ = new QComboBox;
  // Cast by index to convert::BadLines, as is the box below; both lists must follow the order of
  // that enum.
  badLines_->addItems({tr("convert as read"), tr("write them with empty results"), tr("copy them as read"),
                       tr("stop the conversion")});
  outOfRange_ = new QComboBox;
  outOfRange_->addItems({tr("convert as read"), tr("write them with empty results"), tr("copy them as read"),
                         tr("stop the conversion")});
  lineEnds_ = new QComboBox;
  // Index 1 stands for LF in held() and setHeld().
  lineEnds_->addItems({tr("CR LF"), tr("LF")});
  utf8_ = new QCheckBox(tr("Degree sign as UTF-&8"));
  zone_ = new QLineEdit;
  zone_->setPlaceholderText(tr("each point its own"));
  exceptions_ = new QCheckBox(tr("&Norway and Svalbard exception zones"));
  hemisphereField_ = new QCheckBox(tr("Write the hemis&phere (N/S) after the zone"));
  zoneColumn_ = new QLineEdit;
  hemisphereColumn_ = new QLineEdit;
  mgrs_ = new QCheckBox(tr("Write the M&GRS reference after the zone"));
  mgrsColumn_ = new QLineEdit;
  mgrsColumn_->setPlaceholderText(tr("a field of MGRS references: its number or header name"));
  convergence_ = new QCheckBox(tr("Write the grid con&vergence (degrees)"));
  scale_ = new QCheckBox(tr("Write the point scale factor (&y)"));

  auto* form = new QFormLayout;
  form->addRow(tr("&Direction"), named(direction_, "Direction", tr("Direction")));
  form->addRow(tr("&Between fields"), named(delimiter_, "Delimiter", tr("Delimiter")));
  form->addRow(QString(), named(quotes_, "Quotes", quotes_->text()));
  form->addRow(QString(), named(decimalComma_, "DecimalComma", decimalComma_->text()));
  form->addRow(tr("Lines to s&kip"), named(skip_, "Skip", tr("Lines to skip")));
  form->addRow(tr("&Comment mark"), named(comment_, "Comment", tr("Comment mark")));
  form->addRow(QString(), named(header_, "Header", header_->text()));
  form->addRow(tr("&Longitude or easting field"), named(first_, "FirstField", tr("Longitude or easting field")));
  form->addRow(tr("L&atitude or northing field"), named(second_, "SecondField", tr("Latitude or northing field")));
  form->addRow(tr("Number &form"), named(form_, "Form", tr("Number form")));
  form->addRow(QString(), named(westPositive_, "WestPositive", westPositive_->text()));
  form->addRow(QString(), named(wrapLongitude_, "WrapLongitude", wrapLongitude_->text()));
  form->addRow(tr("Lines that cannot be &read"), named(badLines_, "BadLines", tr("Lines that cannot be read")));
  form->addRow(tr("Coordinates &outside \u00b1180/\u00b190"),
               named(outOfRange_, "OutOfRange", tr("Coordinates outside plus or minus 180, 90")));
  form->addRow(tr("Line &ends written"), named(lineEnds_, "LineEnds", tr("Line ends written")));
  form->addRow(QString(), named(utf8_, "Utf8", utf8_->text()));
  form->addRow(tr("&Zone (to UTM)"), named(zone_, "ForcedZone", tr("Zone for every point")));
  form->addRow(QString(), named(exceptions_, "Exceptions", exceptions_->text()));
  form->addRow(QString(), named(hemisphereField_, "HemisphereField", hemisphereField_->text()));
  form->addRow(tr("Zone f&ield (to geographic)"), named(zoneColumn_, "ZoneColumn", tr("Zone field")));
  form->addRow(tr("Hemi&sphere field"), named(hemisphereColumn_, "HemisphereColumn", tr("Hemisphere field")));
  form->addRow(QString(), named(mgrs_, "Mgrs", mgrs_->text()));
  form->addRow(tr("MGRS field (to geographic, &u)"), named(mgrsColumn_, "MgrsColumn", tr("MGRS field")));
  form->addRow(QString(), named(convergence_, "Convergence", convergence_->text()));
  form->addRow(QString(), named(scale_, "Scale", scale_->text()));

  auto* detectButton = new QPushButton(tr("Detec&t"));
  detectButton->setObjectName("Detect");
  note_ = new QLabel;
  note_->setObjectName("FormatNote");
  note_->setWordWrap(true);
  // Room for three lines from the start, so that short notes do not make the preview below jump.
  note_->setMinimumHeight(3 * note_->fontMetrics().height());
  preview_ = new QTableWidget;
  preview_->setObjectName("Preview");
  preview_->setAccessibleName(tr("Preview of the first records"));
  preview_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // One stop in the Tab order: the arrows move inside it.
  preview_->setTabKeyNavigation(false);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  // updatePreview() switches this button off while the settings are refused.
  ok_ = buttons->button(QDialogButtonBox::Ok);

  auto* grid = new QGridLayout(this);
  // A long path is cut in the middle; the tooltip and a screen reader have all of it.
  auto* pathLabel = new QLabel(fontMetrics().elidedText(shownPath, Qt::ElideMiddle, 80 * fontMetrics().averageCharWidth()));
  pathLabel->setObjectName("FormatPath");
  pathLabel->setToolTip(shownPath);
  pathLabel->setAccessibleName(shownPath);
  grid->addWidget(pathLabel, 0, 0, 1, 2);
  // The settings scroll where the screen is short (large scale factors).
  auto* settingsPane = new QWidget;
  settingsPane->setLayout(form);
  auto* settingsScroll = new QScrollArea;
  settingsScroll->setObjectName("Settings");
  settingsScroll->setWidget(settingsPane);
  settingsScroll->setWidgetResizable(true);
  settingsScroll->setFrameShape(QFrame::NoFrame);
  settingsScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The horizontal bar is off, so the pane must never be narrower than its contents; the width of
  // the vertical bar is added because it takes its space from the same area.
  settingsScroll->setMinimumWidth(settingsPane->sizeHint().width() + settingsScroll->verticalScrollBar()->sizeHint().width());
  grid->addWidget(settingsScroll, 1, 0);
  auto* right = new QVBoxLayout;
  right->addWidget(detectButton);
  right->addWidget(note_);
  right->addWidget(preview_, 1);
  grid->addLayout(right, 1, 1);
  grid->addWidget(buttons, 2, 0, 1, 2);
  grid->setColumnStretch(1, 1);
  // Within the screen at any scale: OK and Cancel stay on it.
  QSize size(1000, 620);
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    // On a screen with 800 by 600 available, room is 760 by 570 and the dialog takes that size; on
    // a large screen it stays at 1000 by 620.
    const QSize room = screen->availableGeometry().size() * 0.95;
    size = size.boundedTo(room);
  }
  resize(size);

  // Ends in updatePreview(), so the table, the note and the OK button must exist by now.
  setHeld(settings);
  connect(detectButton, &QPushButton::clicked, this, &FormatDialog::detect);
  // The settings go out before accept() closes the dialog, while the boxes still hold them.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    emit chosen(held());
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Every change shows at once on the file's own records.
  for (QComboBox* c : {direction_, delimiter_, form_, badLines_, outOfRange_, lineEnds_}) {
    connect(c, &QComboBox::currentIndexChanged, this, &FormatDialog::updatePreview);
  }
  for (QCheckBox* c : {quotes_, decimalComma_, header_, westPositive_, wrapLongitude_, utf8_, exceptions_,
                       hemisphereField_, mgrs_, convergence_, scale_}) {
    connect(c, &QCheckBox::toggled, this, &FormatDialog::updatePreview);
  }
  for (QLineEdit* e : {comment_, first_, second_, zone_, zoneColumn_, hemisphereColumn_, mgrsColumn_}) {
    connect(e, &QLineEdit::textChanged, this, &FormatDialog::updatePreview);
  }
  connect(skip_, &QSpinBox::valueChanged, this, &FormatDialog::updatePreview);
  updatePreview();
}

// Reads the boxes into a format and quietly leaves out combinations that do not go together, so
// the result can differ from what is typed. BoxesRefused() looks at the raw texts instead, and its
// objection keeps OK disabled. setHeld() is the way back.
HeldFormat FormatDialog::held() const {
  HeldFormat h;
  h.direction = direction_->currentIndex() == 1 ? convert::Direction::ToGeo : convert::Direction::ToUtm;
  FileFormat& f = h.format;
  // A combo box without a choice has index -1; the max turns that into the first entry.
  f.delimiter = kDelimiters[std::max(0, delimiter_->currentIndex())];
  f.quotes = quotes_->isChecked();
  // With commas between fields a decimal comma would be ambiguous, so the tick is ignored there.
  f.decimalComma = decimalComma_->isChecked() && f.delimiter != ',';
  f.skip = static_cast<std::size_t>(skip_->value());
  f.comment = ToFile(comment_->text(), utf8Text_);
  h.header = header_->isChecked();
  // Both fields or neither: with only one box filled, the format keeps no columns at all. Several
  // settings further down depend on first being set.
  if (!first_->text().trimmed().isEmpty() && !second_->text().trimmed().isEmpty()) {
    f.first = ColumnOf(first_->text(), utf8Text_);
    f.second = ColumnOf(second_->text(), utf8Text_);
  }
  f.form = static_cast<convert::NumberForm>(std::max(0, form_->currentIndex()));
  // Angles spread over three fields need a known starting column. Without one the form falls back
  // to DmsAny.
  if (f.form == convert::NumberForm::DmsFields && !f.first.set()) f.form = convert::NumberForm::DmsAny;
  f.westPositive = westPositive_->isChecked();
  f.wrapLongitude = wrapLongitude_->isChecked();
  f.badLines = static_cast<convert::BadLines>(std::max(0, badLines_->currentIndex()));
  f.outOfRange = static_cast<convert::BadLines>(std::max(0, outOfRange_->currentIndex()));
  f.lfLineEnds = lineEnds_->currentIndex() == 1;
  f.utf8Degree = utf8_->isChecked();
  bool zoneOk = false;
  const int zone = zone_->text().trimmed().toInt(&zoneOk);
  // Text that is not a number, or a zone out of range, becomes 0, which means that no zone is
  // forced.
  f.zone = zoneOk && zone >= geodesy::FirstZone && zone <= geodesy::LastZone ? zone : 0;
  // The exception zones only matter when each point finds its own zone, so a forced zone switches
  // them off.
  f.exceptions = exceptions_->isChecked() && f.zone == 0;
  f.hemisphereField = hemisphereField_->isChecked();
  // Zone and hemisphere columns count only along with explicit coordinate columns; otherwise what
  // is typed in their boxes is left out.
  if (f.first.set() && !zoneColumn_->text().trimmed().isEmpty()) f.zoneColumn = ColumnOf(zoneColumn_->text(), utf8Text_);
  if (f.first.set() && !hemisphereColumn_->text().trimmed().isEmpty()) {
    f.hemisphereColumn = ColumnOf(hemisphereColumn_->text(), utf8Text_);
  }
  // What has no box stays as it was set.
  f.latHemisphereColumn = f.first.set() ? unboxed_.latHemisphereColumn : convert::Column{};
  f.lonHemisphereColumn = f.first.set() ? unboxed_.lonHemisphereColumn : convert::Column{};
  // The single column with both coordinates has no box. It survives only while the two field boxes
  // do not give columns, so filling them in replaces it.
  if (!f.first.set()) {
    f.pairColumn = unboxed_.pairColumn;
    f.pairLonFirst = unboxed_.pairLonFirst;
  }
  const bool toUtm = h.direction == convert::Direction::ToUtm;
  // An MGRS reference is written on the way to UTM and read on the way back, so each setting is
  // kept for its own direction. A column of references also stands in for the coordinate columns
  // and is dropped when those are given.
  f.mgrs = toUtm && mgrs_->isChecked();
  if (!toUtm && !f.first.set() && !mgrsColumn_->text().trimmed().isEmpty()) {
    f.mgrsColumn = ColumnOf(mgrsColumn_->text(), utf8Text_);
  }
  f.convergence = convergence_->isChecked();
  f.scale = scale_->isChecked();
  return h;
}

// Fills every box from h. Each setter would fire its change signal and preview a half-filled
// dialog, so updating_ holds updatePreview() back until all are set, and one preview follows at
// the end. utf8Text_ must already suit the file, since names are decoded with it.
void FormatDialog::setHeld(const HeldFormat& h) {
  updating_ = true;
  const FileFormat& f = h.format;
  // Keeps the settings that have no box, such as the pair column and the separate hemisphere
  // columns, for held() to put back.
  unboxed_ = f;
  direction_->setCurrentIndex(h.direction == convert::Direction::ToGeo ? 1 : 0);
  // A delimiter that is not in the table leaves the box at its earlier choice.
  for (int i = 0; i < 5; ++i) {
    if (kDelimiters[i] == f.delimiter) delimiter_->setCurrentIndex(i);
  }
  quotes_->setChecked(f.quotes);
  decimalComma_->setChecked(f.decimalComma);
  skip_->setValue(static_cast<int>(f.skip));
  comment_->setText(FromFile(f.comment, utf8Text_));
  header_->setChecked(h.header);
  first_->setText(f.first.set() ? ColumnText(f.first, utf8Text_) : QString());
  second_->setText(f.second.set() ? ColumnText(f.second, utf8Text_) : QString());
  form_->setCurrentIndex(static_cast<int>(f.form));
  westPositive_->setChecked(f.westPositive);
  wrapLongitude_->setChecked(f.wrapLongitude);
  badLines_->setCurrentIndex(static_cast<int>(f.badLines));
  outOfRange_->setCurrentIndex(static_cast<int>(f.outOfRange));
  lineEnds_->setCurrentIndex(f.lfLineEnds ? 1 : 0);
  utf8_->setChecked(f.utf8Degree);
  // Zone 0 means none and is shown as an empty box, which held() reads back as 0.
  zone_->setText(f.zone ? QString::number(f.zone) : QString());
  exceptions_->setChecked(f.exceptions);
  hemisphereField_->setChecked(f.hemisphereField);
  zoneColumn_->setText(f.zoneColumn.set() ? ColumnText(f.zoneColumn, utf8Text_) : QString());
  hemisphereColumn_->setText(f.hemisphereColumn.set() ? ColumnText(f.hemisphereColumn, utf8Text_) : QString());
  mgrs_->setChecked(f.mgrs);
  mgrsColumn_->setText(f.mgrsColumn.set() ? ColumnText(f.mgrsColumn, utf8Text_) : QString());
  convergence_->setChecked(f.convergence);
  scale_->setChecked(f.scale);
  updating_ = false;
  updatePreview();
}

// Identifies the file's state by modification time in nanoseconds, size and inode. The inode tells
// a file swapped for another even where time and size agree. Without a path, or when stat fails,
// the default stamp is returned, so a file that vanishes also counts as changed.
FormatDialog::Stamp FormatDialog::fileStamp() const {
  struct stat st {};
  if (window_.path.isEmpty() || ::stat(window_.path.constData(), &st) != 0) return {};
  return {static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
          static_cast<long long>(st.st_size), static_cast<long long>(st.st_ino)};
}

// Reads the start of the file again and works out its encoding anew. Returns false, with the
// reason in the note, when the file cannot be opened; start_, stamp_ and utf8Text_ then keep their
// old values. Without a path there is nothing to read and the start given at construction stays in
// use.
bool FormatDialog::rereadStart() {
  if (window_.path.isEmpty()) return true;
  const int fd = ::open(window_.path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    note_->setText(tr("The file cannot be read: %1.").arg(QString::fromLocal8Bit(std::strerror(errno))));
    return false;
  }
  // Taken before the read: if the file changes while it is being read, the next comparison sees
  // another stamp and reads it again.
  stamp_ = fileStamp();
  start_ = convert::ReadInputStart(fd);
  ::close(fd);
  utf8Text_ = IsUtf8Text(start_.bytes, start_.complete);
  return true;
}

// Looks for a format in the file's start and fills the boxes with it. When none is found, only the
// note changes and the settings stay as they were.
void FormatDialog::detect() {
  // The file as it is now: it may have changed, or gone, since the dialog opened.
  if (!rereadStart()) return;
  const convert::Detection d = convert::DetectFileFormat(start_.bytes, start_.complete, std::nullopt);
  if (!d.best) {
    note_->setText(tr("No format found: %1.").arg(QString::fromStdString(d.why)));
    return;
  }
  // Starts from the current boxes, so whatever is not overwritten below keeps the user's choice.
  HeldFormat h = held();
  h.direction = d.best->direction;
  h.header = d.best->header;
  // What the file shows; what it cannot show (line ends, degree sign, bad
  // lines, longitude direction, zones) stays as set.
  FileFormat& f = h.format;
  const FileFormat& found = d.best->format;
  f.delimiter = found.delimiter;
  f.quotes = found.quotes;
  f.decimalComma = found.decimalComma;
  f.skip = found.skip;
  f.comment = found.comment;
  // A file that reads two ways gets no fields: the user says which.
  f.first = d.other ? convert::Column{} : found.first;
  f.second = d.other ? convert::Column{} : found.second;
  f.form = found.form;
  f.zoneColumn = d.other ? convert::Column{} : found.zoneColumn;
  f.hemisphereColumn = d.other ? convert::Column{} : found.hemisphereColumn;
  // These columns have no box; setHeld() stores them in unboxed_, and held() brings them back as
  // long as a first field is set.
  f.latHemisphereColumn = found.latHemisphereColumn;
  f.lonHemisphereColumn = found.lonHemisphereColumn;
  f.pairColumn = found.pairColumn;
  f.pairLonFirst = found.pairLonFirst;
  // Convert is the neutral answer and must not undo a stricter choice made by the user. Only
  // another finding replaces the setting, and the same goes for the range rule below.
  if (found.badLines != convert::BadLines::Convert) f.badLines = found.badLines;
  if (found.outOfRange != convert::BadLines::Convert) f.outOfRange = found.outOfRange;
  setHeld(h);
  QStringList lines;
  if (d.other) {
    lines << tr("The file reads two ways: %1, or %2. Give the fields.")
                 .arg(QString::fromStdString(convert::OptionsLine(*d.best)),
                      QString::fromStdString(convert::OptionsLine(*d.other)));
  }
  for (const std::string& u : d.best->unsure) lines << tr("Guessed: %1.").arg(QString::fromStdString(u));
  // Settings without a box would otherwise be in force with no sign of them in the dialog, so the
  // note spells them out.
  if (f.latHemisphereColumn.set() || f.pairColumn.set()) {
    lines << tr("Read as well: %1.").arg(QString::fromStdString(convert::OptionsLine(*d.best)));
  }
  // The stated zone is only reported; the zone box is not filled for the user.
  if (d.best->statedZone) {
    lines << tr("The file states zone %1%2: type it in the zone box.")
                 .arg(d.best->statedZone)
                 .arg(d.best->statedSouth ? tr(" south") : QString());
  }
  note_->setText(lines.join('\n'));
}

// Redraws the table from the boxes, in this order: reread a changed file, build the converter,
// check the settings, split the records, then fill the rows. While there is a problem the fields
// are still shown, but nothing is converted and OK is off.
void FormatDialog::updatePreview() {
  if (updating_) return;
  // A file changed on disk since it was read is read again: the preview is
  // of the file a run would read.
  if (!window_.path.isEmpty() && fileStamp() != stamp_) rereadStart();
  // Comes after the reread, because that can change utf8Text_, with which held() encodes the names
  // and the comment mark.
  const HeldFormat h = held();
  convert::FormattedLine line;
  line.toUtm = h.direction == convert::Direction::ToUtm;
  line.format = h.format;
  const convert::RecordSyntax syntax = convert::RecordSyntax::Of(h.format);
  // Where the format leaves them, the window's boxes: as the run reads it.
  line.skipLead = window_.lead && !h.format.columns();
  line.swapped = window_.swapped && !h.format.columns();
  if (!line.toUtm) {
    // A zone text that does not parse becomes 0 here.
    line.zone = textformat::ParseLocaleNumber(ToUtf8(window_.zoneText), ".").value_or(0.0);
    line.south = window_.south;
    line.dmsOut = h.format.form == convert::NumberForm::Dms;
  }
  // The records as a run reads them: the header, then up to 20.
  const convert::StartRecords start =
      convert::ReadStartRecords(start_.bytes, start_.complete, h.format, h.header, kPreviewRecords);
  const std::string_view header = start.header.value_or(std::string_view());
  // What the command line would refuse, in its words: OK waits until fixed.
  QString problem = BoxesRefused();
  // Column names can only be looked up once the boxes pass the check. ResolveColumns works on line
  // itself, whose field positions are used further down, and hands back a column that the header
  // lacks.
  if (problem.isEmpty() && h.format.columns()) {
    if (const auto missing = convert::ResolveColumns(line, header)) {
      problem = tr("The header has no field named %1.").arg(FromFile(missing->name, utf8Text_));
    }
  } else {
    // Field positions count from 0 here, while the boxes and the table headings count from 1.
    line.firstField = 0;
    line.secondField = 1;
  }
  // Columns: the fields as read, then what each record converts to and its findings.
  // The rows: the records, and the lines the run copies (skipped, comments)
  // where they stand.
  using Role = convert::StartRecords::Role;
  std::vector<convert::StartRecords::Line> rows;
  for (const auto& l : start.lines) {
    if (l.role != Role::Header) rows.push_back(l);
  }
  std::vector<std::vector<QString>> cells;
  std::size_t width = 0;
  std::vector<convert::Field> fields;
  for (const auto& [record, role] : rows) {
    if (role != Role::Record) {
      cells.push_back({FromFile(std::string(record), utf8Text_)});
      continue;
    }
    convert::SplitFields(record, syntax, fields);
    std::vector<QString> row;
    for (const convert::Field& f : fields) {
      std::string scratch;
      row.push_back(FromFile(std::string(convert::FieldText(record, f, scratch)), utf8Text_));
    }
    width = std::max(width, row.size());
    cells.push_back(std::move(row));
  }
  // Records of thousands of fields would make a table no one reads and a
  // screen reader walks for minutes: the first ones, and how many more.
  constexpr std::size_t kShownFields = 50;
  const std::size_t fieldsInAll = width;
  // Only the display is cut. The conversion below works on the whole record, so a coordinate in
  // field 60 is still read. With 1200 fields the table gets 50 columns and the three result
  // columns.
  width = std::min(width, kShownFields);
  for (auto& row : cells) row.resize(std::min(row.size(), width));
  preview_->clear();
  preview_->setRowCount(static_cast<int>(rows.size()));
  preview_->setColumnCount(static_cast<int>(width) + 3);
  QStringList headers;
  const std::size_t a = h.format.first.set() ? line.firstField : 0, b = h.format.first.set() ? line.secondField : 1;
  std::vector<QString> names;
  // A null pointer means that there is no header, whereas an empty header line still has a
  // pointer. This is why value_or() above supplies a default view and size is not tested.
  if (header.data() != nullptr) {
    convert::SplitFields(header, syntax, fields);
    for (const convert::Field& f : fields) {
      std::string scratch;
      names.push_back(FromFile(std::string(convert::FieldText(header, f, scratch)), utf8Text_).simplified());
    }
  }
  for (std::size_t c = 0; c < width; ++c) {
    // With a header whose second field is Lat, and the latitude read from there, the heading
    // becomes "2 Lat (latitude)".
    QString name = QString::number(c + 1);
    if (c < names.size() && !names[c].isEmpty()) name += " " + names[c];
    if (c == a) name += line.toUtm ? tr(" (longitude)") : tr(" (easting)");
    if (c == b) name += line.toUtm ? tr(" (latitude)") : tr(" (northing)");
    headers << name;
  }
  headers << tr("Reads as") << tr("Converts to") << tr("Finding");
  preview_->setHorizontalHeaderLabels(headers);
  QStringList rowNames;
  std::vector<convert::RunPoint> points;
  for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
    const auto [record, role] = rows[static_cast<std::size_t>(r)];
    if (role != Role::Record) {
      // Copied as they are: greyed, and said why.
      auto* text = new QTableWidgetItem(cells[static_cast<std::size_t>(r)][0]);
      auto* why = new QTableWidgetItem(role == Role::Skipped ? tr("skipped, copied") : tr("comment, copied"));
      for (QTableWidgetItem* item : {text, why}) item->setForeground(palette().color(QPalette::Disabled, QPalette::Text));
      preview_->setItem(r, 0, text);
      preview_->setItem(r, static_cast<int>(width) + 2, why);
      rowNames << QString::number(r + 1);
      continue;
    }
    for (std::size_t c = 0; c < cells[static_cast<std::size_t>(r)].size(); ++c) {
      auto* item = new QTableWidgetItem(cells[static_cast<std::size_t>(r)][c]);
      if (c == a || c == b) {
        QFont bold = item->font();
        bold.setBold(true);
        item->setFont(bold);
      }
      preview_->setItem(r, static_cast<int>(c), item);
    }
    std::string out;
    // One conversion gives the row's output, its kinds and its point on the map.
    convert::RunPoint point{.line = static_cast<std::uint64_t>(r + 1)};
    bool mapped = false;
    // With a refused setting the converter is not run, so the row gets no output, no findings and
    // no map point.
    const convert::KindSet kinds = problem.isEmpty() ? line(record, out, point, mapped) : 0;
    // The line number of a point is its row in this table, counted from 1. Copied lines are
    // counted and the header is not, so it can differ from the line in the file.
    if (mapped) points.push_back(point);
    // What the coordinates read as, as the command line's detect prints it.
    double first = 0, second = 0;
    QString readsAs;
    if (problem.isEmpty() && line.ReadCoordinates(record, first, second)) {
      auto number = [](double v) { return QString::fromStdString(textformat::FormatLocaleNumber(v, ".")); };
      readsAs = line.toUtm ? tr("longitude %1, latitude %2").arg(number(first), number(second))
                           : tr("easting %1, northing %2").arg(number(first), number(second));
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    QStringList words;
    for (std::size_t k = 0; k < convert::kFindingKinds; ++k) {
      // Bit k of the set stands for finding kind k: a value of 5, binary 101, lists kinds 0 and 2.
      if (kinds & (1u << k)) words << QString::fromLatin1(convert::KindWord(static_cast<convert::FindingKind>(k)).data());
    }
    preview_->setItem(r, static_cast<int>(width), new QTableWidgetItem(readsAs));
    preview_->setItem(r, static_cast<int>(width) + 1, new QTableWidgetItem(FromFile(out, utf8Text_)));
    preview_->setItem(r, static_cast<int>(width) + 2, new QTableWidgetItem(words.join(", ")));
    // A record with a finding is marked: its row's name says so, for eyes and ears.
    rowNames << (kinds ? tr("%1 (look)").arg(r + 1) : QString::number(r + 1));
    if (kinds) {
      for (int c = 0; c < preview_->columnCount(); ++c) {
        // A record with fewer fields than the widest one leaves cells without an item, hence the
        // test for null.
        if (QTableWidgetItem* item = preview_->item(r, c)) item->setBackground(QColor(255, 236, 179));
      }
    }
  }
  preview_->setVerticalHeaderLabels(rowNames);
  preview_->resizeColumnsToContents();
  // The sentence is added to whatever the note says, and only if it is not there yet; otherwise
  // each keystroke in a box would append it again.
  if (const QString more = tr("The preview shows the first %1 fields of %2.").arg(width).arg(fieldsInAll);
      fieldsInAll > width && problem.isEmpty() && !note_->text().contains(more)) {
    note_->setText(note_->text().isEmpty() ? more : note_->text() + '\n' + more);
  }
  // An objection replaces the whole note, since it is what keeps OK disabled.
  if (!problem.isEmpty()) note_->setText(problem);
  if (ok_) ok_->setEnabled(problem.isEmpty());
  // Queued: the first preview is made while the dialog is built, before
  // anyone could connect to it.
  QMetaObject::invokeMethod(this, [this, points = std::move(points)] { emit previewed(points); }, Qt::QueuedConnection);
}

// Returns the objection to the current boxes as a sentence for the note, or an empty string when
// there is none. Texts are passed on as typed, apart from blanks at the ends of fields and zones,
// so that the check sees entries which held() would silently drop.
QString FormatDialog::BoxesRefused() const {
  // The boxes as the options of tarvola-convert, checked by its checks.
  convert::RunOptions run;
  run.direction = direction_->currentIndex() == 1 ? convert::Direction::ToGeo : convert::Direction::ToUtm;
  run.files = {"-"};
  run.delimiter = convert::DelimiterName(kDelimiters[std::max(0, delimiter_->currentIndex())]);
  run.quotes = quotes_->isChecked();
  run.decimalComma = decimalComma_->isChecked();
  run.header = header_->isChecked();
  run.skip = std::to_string(skip_->value());
  run.comment = ToFile(comment_->text(), utf8Text_);
  run.first = ToFile(first_->text().trimmed(), utf8Text_);
  run.second = ToFile(second_->text().trimmed(), utf8Text_);
  const auto form = static_cast<convert::NumberForm>(std::max(0, form_->currentIndex()));
  // Mirrors held(): three-field angles without a first field are not passed on as a form, because
  // held() replaces that form.
  run.form = form == convert::NumberForm::DmsFields && run.first.empty() ? "" : std::string(convert::FormName(form));
  // Only the boxes that matter in the chosen direction are passed, so a text left over in a box
  // for the other direction does not block OK.
  if (run.direction == convert::Direction::ToUtm) {
    run.forcedZone = ToFile(zone_->text().trimmed(), utf8Text_);
    // Cleared as soon as the zone box holds any text, even one that is no valid zone, so the
    // objection is about the zone itself and not about the pair of settings.
    run.exceptions = exceptions_->isChecked() && run.forcedZone.empty();
    run.mgrs = mgrs_->isChecked();
  } else {
    run.zoneColumn = ToFile(zoneColumn_->text().trimmed(), utf8Text_);
    run.hemisphereColumn = ToFile(hemisphereColumn_->text().trimmed(), utf8Text_);
    run.mgrsColumn = ToFile(mgrsColumn_->text().trimmed(), utf8Text_);
    // The window's zone box, checked by the run; a reference has its own.
    if (run.zoneColumn.empty() && run.mgrsColumn.empty()) run.zone = "33";
  }
  run.convergence = convergence_->isChecked();
  run.scale = scale_->isChecked();
  if (const auto wrong = convert::CheckRunOptions(run)) {
    return tr("Not taken: %1.").arg(QString::fromStdString(*wrong));
  }
  return {};
}

}  // namespace tarvola::ui
