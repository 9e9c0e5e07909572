#include "ui/main_window.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QTextDocument>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTimer>
#include <QUrl>

#include <algorithm>

#include <sys/stat.h>
#include <unistd.h>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include "convert/run/batch.h"
#include "convert/point/point.h"
#include "ui/box_text.h"
#include "ui/file_browser.h"
#include "convert/read/line_scan.h"
#include "convert/report/report_text.h"
#include "ui/form_layout.h"
#include "ui/help_window.h"
#include "ui/messages.h"
#include "ui/paste_list.h"
#include "ui/pictures.h"

namespace tarvola::ui {
namespace {


// A text shown from its start, however long.
void SetBoxText(QLineEdit* box, const QString& text) {
  box->setText(text);
  box->setCursorPosition(0);
}

MapContent PointMap(const QString& title, double lonDeg, double latDeg, bool flagged) {
  MapContent content;
  content.title = title;
  content.points = std::make_shared<const std::vector<map::MapPoint>>(
      std::vector<map::MapPoint>{map::MapPoint{lonDeg, latDeg, 0, flagged ? 1u : 0u}});
  content.describe = [lonDeg, latDeg, flagged](const map::MapPoint&) {
    QString text = MainWindow::tr("Longitude %1, latitude %2").arg(lonDeg, 0, 'f', 7).arg(latDeg, 0, 'f', 7);
    if (flagged) text += MainWindow::tr(" — the point's warning says what may be wrong");
    return text;
  };
  return content;
}

// Line `line` (from 1) of a file, numbered as the run numbers lines (CR LF,
// a lone CR and a lone LF each end one), at most `most` bytes of it; nothing
// when the file has fewer lines.
std::optional<QByteArray> FileLine(const QString& path, std::uint64_t line, qsizetype most) {
  QFile file(path);
  if (line == 0 || !file.open(QIODevice::ReadOnly)) return std::nullopt;
  std::uint64_t at = 1;  // the line the next byte belongs to
  bool afterCr = false;  // the last piece ended in a CR, which an LF may complete
  QByteArray text;
  for (;;) {
    const QByteArray piece = file.read(1 << 20);
    if (piece.isEmpty()) return at == line ? std::optional<QByteArray>(text) : std::nullopt;
    const char* p = piece.constData();
    const char* const end = p + piece.size();
    if (afterCr && *p == '\n') ++p;
    afterCr = false;
    while (p != end) {
      const char* textEnd = end;
      const char* next = end;
      const bool ended = convert::FindLineEnd(p, end, textEnd, next);
      if (at == line) text.append(p, std::min<qsizetype>(textEnd - p, most - text.size()));
      if (!ended) break;  // the line goes on in the next piece
      if (at == line) return text;
      afterCr = *textEnd == '\r' && textEnd + 1 == end;
      ++at;
      p = next;
    }
  }
}

// The picked point's line as the file holds it (read again: the run keeps
// no text) and its findings, as the run report words them.
QString DescribeRunPoint(const QByteArray& input, const RunReport& report, const map::MapPoint& p) {
  QString text = MainWindow::tr("Line %1").arg(p.line);
  if (const auto record = FileLine(QFile::decodeName(input), p.line, 4096)) text += ": " + QString::fromLatin1(*record);
  text += MainWindow::tr(" — longitude %1, latitude %2").arg(p.lon, 0, 'f', 7).arg(p.lat, 0, 'f', 7);
  QStringList findings;
  for (const convert::Finding& f : report.kept()) {
    if (f.line == p.line) findings << QString::fromStdString(convert::ShownReportLine("", f)).section(": ", 1, -1);
  }
  if (findings.isEmpty() && p.flagged()) {
    for (int k = 0; k < 16; ++k) {  // a bit per kind (KindSet)
      if (p.kinds & (1u << k)) findings << QString::fromUtf8(convert::KindWord(static_cast<convert::FindingKind>(k)));
    }
  }
  text += findings.isEmpty() ? MainWindow::tr("; clean") : "; " + findings.join("; ");
  return text;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("Venkora");
  setWindowTitle("Tarvola");
  setWindowIcon(ProgramIcon());
  setFont(FormFont(8.25));
  // 9855 x 7275 twips, fixed: the form is laid out for exactly this size.
  setFixedSize(657, 485);
  // A window that cannot grow offers no maximise button.
  setWindowFlag(Qt::WindowMaximizeButtonHint, false);
  buildControls();
  batch_ = new BatchSupervisor(this);
  browser_ = new FileBrowser(form_.driveList, form_.folderList, form_.fileList, form_.pathLabel, form_.csvOnlyBox, this);
  connectControls();
  setStartState();
  setAcceptDrops(true);
  for (QLineEdit* box : textBoxes()) {
    box->installEventFilter(this);
    box->setCursorPosition(0);  // a caption longer than its box shows its start
  }
  for (QPushButton* b : findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) b->installEventFilter(this);
  // The window starts in the longitude box, its caption selected.
  form_.longitudeBox->setFocus(Qt::OtherFocusReason);
}

std::vector<QLineEdit*> MainWindow::textBoxes() const {
  return {form_.longitudeBox, form_.latitudeBox, form_.eastingBox, form_.northingBox, form_.pointZoneBox, form_.fileZoneBox};
}

bool MainWindow::isPointBox(const QObject* o) const {
  return o == form_.longitudeBox || o == form_.latitudeBox || o == form_.eastingBox || o == form_.northingBox;
}

void MainWindow::buildControls() {
  form_ = BuildForm(this);
  form_.formatLine->setTextFormat(Qt::RichText);
  // Its links are reached with Tab and followed with Enter, as with the mouse.
  form_.formatLine->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);

  auto* hemisphere = new QButtonGroup(this);
  hemisphere->addButton(form_.northButton);
  hemisphere->addButton(form_.southButton);
  form_.noteImage->setPixmap(CompletionNotePicture());
  form_.noteImage->setAccessibleDescription(
      tr("Negative numbers are west longitudes and south latitudes. UTM coordinates are in metres. "
         "Ellipsoid: WGS84."));
}

void MainWindow::connectControls() {
  connect(form_.pointToUTMButton, &QPushButton::clicked, this, &MainWindow::convertPointToUTM);
  connect(form_.revealPointZoneButton, &QPushButton::clicked, this, &MainWindow::revealPointZone);
  connect(form_.pointToGeoButton, &QPushButton::clicked, this, &MainWindow::convertPointToGeo);
  connect(form_.fileToUTMButton, &QPushButton::clicked, this, &MainWindow::convertFileToUTM);
  connect(form_.revealFileZoneButton, &QPushButton::clicked, this, &MainWindow::revealFileZone);
  connect(form_.fileToGeoButton, &QPushButton::clicked, this, &MainWindow::convertFileToGeo);
  connect(form_.helpButton, &QPushButton::clicked, this, &MainWindow::showHelp);
  connect(form_.formatButton, &QPushButton::clicked, this, [this] { openFormatDialog(); });
  connect(form_.mapButton, &QPushButton::clicked, this, &MainWindow::showMap);
  connect(form_.formatLine, &QLabel::linkActivated, this, [this](const QString& link) {
    if (link == "drop") {
      formats_.remove(browser_->selectedFileBytes());
      offerFormat();
    } else if (link == "change") {
      openFormatDialog();
    } else {
      openFormatDialog(offered_);
    }
  });
  connect(browser_, &FileBrowser::failed, this, &MainWindow::showFailure);
  connect(browser_, &FileBrowser::fileSelected, this, &MainWindow::offerFormat);
  // The offer compares detection with the boxes: it follows them.
  for (QCheckBox* box : {form_.headerBox, form_.leadFieldBox, form_.swappedOrderBox}) {
    connect(box, &QCheckBox::toggled, this, &MainWindow::offerFormat);
  }
  connect(batch_, &BatchSupervisor::finished, this, &MainWindow::finishBatch);

  // Enter in a point box runs its row's button, when that button is shown.
  auto enterRuns = [this](QLineEdit* box, QPushButton* b) {
    connect(box, &QLineEdit::returnPressed, this, [b] {
      if (b->isVisible()) b->click();
    });
  };
  enterRuns(form_.longitudeBox, form_.pointToUTMButton);
  enterRuns(form_.latitudeBox, form_.pointToUTMButton);
  enterRuns(form_.eastingBox, form_.pointToGeoButton);
  enterRuns(form_.northingBox, form_.pointToGeoButton);
  enterRuns(form_.pointZoneBox, form_.pointToGeoButton);
  enterRuns(form_.fileZoneBox, form_.fileToGeoButton);
}

void MainWindow::setStartState() {
  form_.fileZoneBox->hide();
  form_.fileToGeoButton->hide();
  form_.pointZoneBox->hide();
  form_.pointToGeoButton->hide();
  form_.noteImage->hide();
  form_.northButton->setChecked(true);
  form_.headerBox->setChecked(true);
  form_.leadFieldBox->setChecked(true);
  form_.csvOnlyBox->setChecked(true);
  browser_->start();
}

QString MainWindow::currentFolder() const { return browser_->currentFolder(); }

bool MainWindow::changeFolder(const QString& folder) { return browser_->changeFolder(folder); }

std::string MainWindow::decimalSeparator() const { return ToUtf8(QLocale().decimalPoint()); }

void MainWindow::showFailure(const QString& message) {
  WindowMessageBox(this, QMessageBox::Warning, "FailureMessage", message)->open();
}

void MainWindow::showNotice(const QString& message) {
  WindowMessageBox(this, QMessageBox::Information, "Notice", message)->open();
}

void MainWindow::openFile(const QString& path) { openFile(QFile::encodeName(path)); }

void MainWindow::openFile(const QByteArray& path) {
  // By the name's bytes: a name that is not UTF-8 is still this file.
  const QByteArray absolute = path.startsWith('/') ? path : QFile::encodeName(QDir::currentPath()) + '/' + path;
  struct stat st {};
  if (::stat(absolute.constData(), &st) != 0 || ::access(absolute.constData(), R_OK) != 0) {
    const bool exists = ::stat(absolute.constData(), &st) == 0;
    showFailure(tr("%1 cannot be opened: %2")
                    .arg(ShownPath(QString::fromUtf8(absolute)),
                         exists ? tr("it cannot be read") : tr("there is no such file")));
    return;
  }
  takePath(absolute);
}

bool MainWindow::takePath(const QByteArray& absolute) {
  const QString shown = ShownPath(QString::fromUtf8(absolute));
  struct stat st {};
  if (::stat(absolute.constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
    if (browser_->enterFolder(QFile::decodeName(absolute))) return true;
    showFailure(tr("The folder %1 cannot be read.").arg(shown));
    return false;
  }
  if (browser_->wouldHide(QString::fromUtf8(absolute.mid(absolute.lastIndexOf('/') + 1)))) {
    // The file list would not show it: nothing moves.
    showNotice(tr("%1 is not a csv file, and \"csv File\" hides it. Clear \"csv File\" and drop it again.")
                   .arg(shown));
    return false;
  }
  if (browser_->pickFile(absolute)) return true;
  showFailure(tr("%1 cannot be opened.").arg(shown));
  return false;
}

void MainWindow::takeDroppedPaths(const QStringList& paths) {
  if (paths.isEmpty()) return;
  const QString first = QFileInfo(paths.front()).absoluteFilePath();
  if (takePath(QFile::encodeName(first)) && paths.size() > 1) {
    showNotice(tr("One file is taken at a time: %1.").arg(ShownPath(first)));
  }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* data = event->mimeData();
  if (data->hasUrls() && !data->urls().isEmpty() && data->urls().front().isLocalFile()) event->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* event) {
  QStringList paths;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) paths << url.toLocalFile();
  }
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  takeDroppedPaths(paths);
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  if (auto* button = qobject_cast<QPushButton*>(watched)) {
    // Return and Enter click the focused button, as Space does.
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if ((key == Qt::Key_Return || key == Qt::Key_Enter) && button->isEnabled() && button->isVisible()) {
        button->click();
        return true;
      }
    }
    return QWidget::eventFilter(watched, event);
  }
  auto* box = qobject_cast<QLineEdit*>(watched);
  if (!box) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::FocusIn) {
    // From the keyboard (or at start) the whole text is selected, so typing
    // replaces a caption; a click places the cursor as usual.
    if (static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason) {
      QTimer::singleShot(0, box, [box] {
        if (box->hasFocus()) box->selectAll();
      });
    }
    return QWidget::eventFilter(watched, event);
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    // A box that still holds its caption selects it on a click too, so that
    // typing replaces it instead of landing inside it ("Zo33ne").
    const FormControl* entry = FindControl(box->objectName());
    if (entry && entry->caption && box->text() == Caption(*entry) && !box->hasSelectedText()) {
      QTimer::singleShot(0, box, [box] { box->selectAll(); });
    }
    return QWidget::eventFilter(watched, event);
  }
  if (!isPointBox(box)) return QWidget::eventFilter(watched, event);
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_V && key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
      pasteList(box);
      return true;
    }
  } else if (event->type() == QEvent::ContextMenu) {
    showPasteMenu(box, static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

void MainWindow::showPasteMenu(QLineEdit* box, const QPoint& globalPos) {
  // The box's usual menu, and "Paste List" under its Paste.
  QMenu* menu = box->createStandardContextMenu();
  menu->setObjectName("PointBoxMenu");
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->addSeparator();
  QAction* paste = menu->addAction(tr("Paste List"), this, [this, box] { pasteList(box); });
  paste->setObjectName("PasteList");
  paste->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
  menu->popup(globalPos);
}

void MainWindow::pasteList(QLineEdit* box) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  const QString text = clipboard->text();
  if (!IsPointList(text)) {
    box->paste();  // one line: an ordinary paste
    return;
  }
  const bool geographic = box == form_.longitudeBox || box == form_.latitudeBox;
  PasteSettings settings;
  settings.swapped = form_.swappedOrderBox->isChecked();
  settings.dms = form_.dmsBox->isChecked();
  settings.zoneText = form_.pointZoneBox->text();
  settings.south = form_.southButton->isChecked();
  settings.decimalSeparator = QLocale().decimalPoint();
  const PointRow row = geographic ? PointRow::Geographic : PointRow::Grid;
  // A short list converts at once; a long one on a thread of its own, with
  // a progress dialog and Cancel once it takes more than a second.
  constexpr qsizetype kAtOnce = 64 * 1024;
  if (text.size() <= kAtOnce) {
    finishPaste(ConvertPastedList(text, row, settings));
    return;
  }
  if (paste_) return;  // one at a time
  enableConversions(false);
  paste_ = new PasteJob(text, row, settings, [this](const PasteResult& r) { finishPaste(r); }, this);
  auto* timer = new QTimer(paste_);
  QElapsedTimer* clock = new QElapsedTimer;
  clock->start();
  connect(timer, &QTimer::timeout, paste_, [this, timer, clock] {
    if (!pasteProgress_ && clock->elapsed() >= 1000) {
      pasteProgress_ = new QProgressDialog(tr("Converting the pasted list\u2026"), tr("Cancel"), 0, 1000, this);
      pasteProgress_->setObjectName("PasteProgress");
      pasteProgress_->setWindowModality(Qt::WindowModal);
      pasteProgress_->setAttribute(Qt::WA_DeleteOnClose);
      pasteProgress_->setMinimumDuration(0);
      connect(pasteProgress_, &QProgressDialog::canceled, paste_, &PasteJob::cancel);
      pasteProgress_->show();
    }
    if (pasteProgress_) pasteProgress_->setValue(static_cast<int>(paste_->share() * 999));
  });
  connect(paste_, &QObject::destroyed, timer, [clock] { delete clock; });
  timer->start(100);
}

void MainWindow::finishPaste(const PasteResult& r) {
  if (paste_) {
    paste_->deleteLater();
    paste_ = nullptr;
    enableConversions(!batch_->running());
  }
  if (pasteProgress_) pasteProgress_->close();
  if (r.cancelled) {
    showNotice(tr("Paste List was cancelled; the clipboard is as it was."));
    return;
  }
  QString headline;
  if (r.converted == 0) {
    // Nothing to paste: the clipboard keeps what the user copied.
    headline = tr("No point could be converted; the clipboard is as it was.");
  } else {
    QGuiApplication::clipboard()->setText(r.clipboard);
    headline = r.converted == 1 ? tr("1 point converted; the results are on the clipboard.")
                                : tr("%1 points converted; the results are on the clipboard.").arg(r.converted);
  }
  QMessageBox* report =
      WindowMessageBox(this, r.notesTotal == 0 ? QMessageBox::Information : QMessageBox::Warning, "PasteReport", headline);
  if (r.notesTotal > 0) {
    // The first lines, and the rest counted, as the run report box does.
    constexpr qsizetype kFirst = 5;
    QStringList first = r.notes.mid(0, kFirst);
    if (r.notesTotal > kFirst) first << tr("\u2026and %1 more").arg(QLocale().toString(qlonglong(r.notesTotal - kFirst)));
    report->setInformativeText(first.join('\n'));
    if (r.notesTotal > kFirst) {
      QStringList all = r.notes;
      if (r.notesTotal > r.notes.size()) {
        all << tr("\u2026and %1 more").arg(QLocale().toString(qlonglong(r.notesTotal - r.notes.size())));
      }
      report->setDetailedText(all.join('\n'));
    }
  }
  report->open();
}

void MainWindow::convertPointToUTM() {
  const std::string sep = decimalSeparator();
  const convert::GeoToUTMPoint r =
      convert::ConvertPointGeoToUTM(ToCodePage(GeoBoxText(form_.longitudeBox->text(), form_.dmsBox->isChecked(), QLocale().decimalPoint())),
                                    ToCodePage(GeoBoxText(form_.latitudeBox->text(), form_.dmsBox->isChecked(), QLocale().decimalPoint())),
                                    form_.dmsBox->isChecked(), sep);
  SetBoxText(form_.pointZoneBox, FromUtf8(r.zoneText));
  SetBoxText(form_.eastingBox, FromUtf8(r.eastingText));
  SetBoxText(form_.northingBox, FromUtf8(r.northingText));
  if (r.hemisphere == convert::Hemisphere::North) form_.northButton->setChecked(true);
  if (r.hemisphere == convert::Hemisphere::South) form_.southButton->setChecked(true);
  form_.pointZoneBox->show();
  form_.noteImage->show();
  setMapContent(PointMap(tr("the point converted to UTM"), r.lonDeg, r.latDeg, !r.findings.empty()));
  showPointWarning(r.findings, true);
}

void MainWindow::revealPointZone() {
  form_.pointZoneBox->show();
  form_.pointToGeoButton->show();
  SetBoxText(form_.pointZoneBox, tr("Zone"));
}

void MainWindow::convertPointToGeo() {
  const std::string sep = decimalSeparator();
  const auto r = convert::ConvertPointUTMToGeo(ToUtf8(form_.eastingBox->text()), ToUtf8(form_.northingBox->text()),
                                               ToUtf8(form_.pointZoneBox->text()), form_.southButton->isChecked(),
                                               form_.dmsBox->isChecked(), sep);
  if (!r) {
    showFailure(DescribeBadPointBox(r.error()));
    return;
  }
  SetBoxText(form_.latitudeBox, FromCodePage(r->latitudeText));
  SetBoxText(form_.longitudeBox, FromCodePage(r->longitudeText));
  form_.noteImage->show();
  setMapContent(PointMap(tr("the point converted to longitude and latitude"), r->lonDeg, r->latDeg,
                         !r->findings.empty()));
  showPointWarning(r->findings, false);
}

void MainWindow::showPointWarning(const std::vector<convert::Finding>& findings, bool geographicRow) {
  if (findings.empty()) return;
  // The point is shown as converted; this says why it may be the wrong place.
  QStringList lines;
  for (const convert::Finding& f : findings) lines << DescribePointFinding(f, geographicRow);
  WindowMessageBox(this, QMessageBox::Warning, "PointWarning", lines.join('\n'))->open();
}

void MainWindow::convertFileToUTM() {
  runToUtm_ = true;
  convert::GeoToUTMFileOptions o;
  o.ignoreFirstRow = form_.headerBox->isChecked();
  o.skipLead = form_.leadFieldBox->isChecked();
  o.latFirst = form_.swappedOrderBox->isChecked();
  o.dms = form_.dmsBox->isChecked();
  // The dialog's format, while it holds for this file and this direction,
  // wins over the header box; the lead and order boxes stay the window's
  // unless it names the fields.
  if (const auto held = heldFormat(convert::Direction::ToUtm)) {
    o.format = held->format;
    o.ignoreFirstRow = held->header;
    if (o.format.columns()) o.skipLead = o.latFirst = false;
    o.dms = o.format.form == convert::NumberForm::Dms;
  }
  // The map draws the zones the run used: with the exceptions when its format asks for them.
  runExceptions_ = o.format.exceptions;
  const std::string path = browser_->selectedFileBytes().toStdString();
  startBatch([path, o](const convert::BatchSettings& s) { return convert::ConvertFileGeoToUTM(path, o, s); });
}

void MainWindow::revealFileZone() {
  form_.fileZoneBox->show();
  form_.fileToGeoButton->show();
}

void MainWindow::convertFileToGeo() {
  runToUtm_ = false;
  runExceptions_ = false;
  convert::UTMToGeoFileOptions o;
  o.ignoreFirstRow = form_.headerBox->isChecked();
  o.skipLead = form_.leadFieldBox->isChecked();
  o.northFirst = form_.swappedOrderBox->isChecked();
  o.dms = form_.dmsBox->isChecked();
  o.zoneText = ToUtf8(form_.fileZoneBox->text());
  o.decimalSeparator = decimalSeparator();
  o.south = form_.southButton->isChecked();
  if (const auto held = heldFormat(convert::Direction::ToGeo)) {
    o.format = held->format;
    // The format's zone settings are to-utm's; a UTM file reads its own.
    o.format.zone = 0;
    o.format.exceptions = o.format.hemisphereField = false;
    o.ignoreFirstRow = held->header;
    if (o.format.columns()) o.skipLead = o.northFirst = false;
    if (o.format.form != convert::NumberForm::Dms) o.format.form = o.dms ? convert::NumberForm::Dms : convert::NumberForm::Decimal;
  }
  const std::string path = browser_->selectedFileBytes().toStdString();
  startBatch([path, o](const convert::BatchSettings& s) { return convert::ConvertFileUTMToGeo(path, o, s); });
}

std::optional<HeldFormat> MainWindow::heldFormat(convert::Direction direction) {
  const auto held = formats_.constFind(browser_->selectedFileBytes());
  if (held == formats_.constEnd()) return std::nullopt;
  if (held->direction != direction) {
    // A held format belongs to its direction: this run reads with the boxes.
    setFormatLine(tr("This run used the window's boxes: the file's File Format is for the other direction "
                     "\u2014 <a href=\"change\">Change\u2026</a> or <a href=\"drop\">Drop it</a>"));
    return std::nullopt;
  }
  return *held;
}

void MainWindow::openFormatDialog(std::optional<HeldFormat> start) {
  const QByteArray path = browser_->selectedFileBytes();
  if (path.isEmpty()) {
    showNotice(tr("Pick a file in the file list first: the format is that file's."));
    return;
  }
  // With no format held, the dialog starts from the window's own reading,
  // so that OK without a change changes nothing.
  HeldFormat settings;
  settings.header = form_.headerBox->isChecked();
  if (form_.dmsBox->isChecked()) settings.format.form = convert::NumberForm::Dms;
  if (const auto held = formats_.constFind(path); held != formats_.constEnd()) settings = *held;
  if (start) settings = *start;
  WindowReading window;
  window.lead = form_.leadFieldBox->isChecked();
  window.swapped = form_.swappedOrderBox->isChecked();
  window.south = form_.southButton->isChecked();
  window.header = form_.headerBox->isChecked();
  window.zoneText = form_.fileZoneBox->text();
  window.path = path;
  auto* dialog = new FormatDialog(ShownPath(browser_->selectedFile()), ReadFileStart(path), settings, window, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // The map follows the preview while the dialog is open.
  connect(dialog, &FormatDialog::previewed, this, [this, name = ShownPath(browser_->selectedFile())](
                                                      const std::vector<convert::RunPoint>& points) {
    MapContent content;
    content.title = tr("the File Format preview of %1").arg(name);
    content.points = std::make_shared<const std::vector<map::MapPoint>>(points);
    content.describe = [](const map::MapPoint& p) {
      return tr("Preview row %1 \u2014 longitude %2, latitude %3%4")
          .arg(p.line)
          .arg(p.lon, 0, 'f', 7)
          .arg(p.lat, 0, 'f', 7)
          .arg(p.flagged() ? tr("; marked (look)") : tr("; clean"));
    };
    setMapContent(std::move(content));
  });
  connect(dialog, &FormatDialog::chosen, this, [this, path](const HeldFormat& held) {
    formats_.insert(path, held);
    offerFormat();
  });
  dialog->open();
}

void MainWindow::offerFormat() {
  offered_.reset();
  const QByteArray path = browser_->selectedFileBytes();
  if (const auto held = formats_.constFind(path); held != formats_.constEnd()) {
    const QString what = DescribeFormat(*held);
    greyOverriddenBoxes(&*held);
    setFormatLine(tr("File runs of this file use its File Format (%1) \u2014 <a href=\"change\">Change\u2026</a> "
                     "or <a href=\"drop\">Drop it</a>")
                      .arg((what.isEmpty() ? tr("commas, as chosen") : what).toHtmlEscaped()));
    return;
  }
  greyOverriddenBoxes(nullptr);
  // Only the start of the file is read, so a large file costs nothing here.
  const FileStart start = ReadFileStart(path);
  const convert::Detection d = convert::DetectFileFormat(start.bytes, start.complete, std::nullopt);
  HeldFormat found;
  if (d.best) {
    found.direction = d.best->direction;
    found.format = d.best->format;
    found.header = d.best->header;
  }
  // Offered whenever detection reads the file otherwise than the boxes do.
  WindowReading window;
  window.lead = form_.leadFieldBox->isChecked();
  window.swapped = form_.swappedOrderBox->isChecked();
  window.header = form_.headerBox->isChecked();
  const QString what = d.best ? DescribeFormat(found, &window) : QString();
  if (what.isEmpty()) {
    setFormatLine(QString());
    return;
  }
  // An offer, never a change: the layout stays as the boxes say.
  offered_ = found;
  setFormatLine(tr("This file seems to use %1 \u2014 <a href=\"review\">Review\u2026</a>").arg(what.toHtmlEscaped()));
}

void MainWindow::setFormatLine(const QString& html) {
  form_.formatLine->setText(html);
  // What a screen reader says: the words, without the markup.
  QTextDocument words;
  words.setHtml(html);
  const FormControl* entry = FindControl(form_.formatLine->objectName());
  const QString purpose = entry ? Purpose(*entry) : QString();
  form_.formatLine->setAccessibleName(html.isEmpty() ? purpose : purpose + ": " + words.toPlainText());
}

void MainWindow::greyOverriddenBoxes(const HeldFormat* held) {
  // The header always comes from the format; lead and order only when it
  // names the fields. The DMS box also serves the point rows: never greyed.
  const bool columns = held != nullptr && held->format.columns();
  form_.headerBox->setEnabled(held == nullptr);
  form_.leadFieldBox->setEnabled(!columns);
  form_.swappedOrderBox->setEnabled(!columns);
}

void MainWindow::startBatch(BatchJob::Run run) {
  // The conversion runs off the window's thread: the window keeps painting,
  // and only the buttons that start conversions wait for it.
  const QString input = browser_->selectedFile();
  runInput_ = browser_->selectedFileBytes();
  if (batch_->start(std::move(run), input, browser_->selectedFileBytes().toStdString())) enableConversions(false);
}

void MainWindow::enableConversions(bool enabled) {
  for (QPushButton* b : {form_.pointToGeoButton, form_.pointToUTMButton, form_.fileToUTMButton, form_.fileToGeoButton}) {
    b->setEnabled(enabled);
  }
}

void MainWindow::finishBatch(const convert::BatchResult& r, std::shared_ptr<const RunReport> report) {
  enableConversions(true);
  if (closeAfterRun_) {
    close();
    return;
  }
  if (!r) {
    if (r.error().kind == convert::BatchError::Cancelled) {
      ShowInLabel(form_.outputLabel, DescribeCancelledRun(r.error().path));
    } else {
      showFailure(DescribeBatchFailure(r.error()));
    }
    return;
  }
  const QString outputPath = QFile::decodeName(QByteArray::fromStdString(r->outputPath));
  ShowInLabel(form_.outputLabel, ShownPath(outputPath));
  // What the note picture shows, for screen readers too.
  form_.outputLabel->setAccessibleDescription(
      r->records == 1 ? tr("Done: 1 line written.")
                      : tr("Done: %1 lines written.").arg(QLocale().toString(qulonglong(r->records))));
  form_.noteImage->show();
  // The new file shows up in the list (same pattern: only a folder change
  // takes up a new "csv File" state).
  if (QFileInfo(outputPath).absolutePath() == browser_->currentFolder()) browser_->listFiles();
  // Southern points written without a hemisphere are said too: back in
  // to-geo they would land in the north.
  if (report) {
    const QString name = ShownPath(QFile::decodeName(runInput_));
    MapContent content;
    content.title = runToUtm_ ? tr("%1, converted to UTM (the points as read)").arg(name)
                              : tr("%1, converted to longitude and latitude").arg(name);
    content.points = std::shared_ptr<const std::vector<map::MapPoint>>(report, &report->points);
    content.exceptions = runExceptions_;
    content.describe = [input = runInput_, report](const map::MapPoint& p) { return DescribeRunPoint(input, *report, p); };
    setMapContent(std::move(content));
  }
  if (!r->report.clean() || r->report.southernUnrecorded) ShowRunReport(this, r->report, std::move(report), [this] { return files_; });
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (batch_->running()) {
    // Cancel first; the window closes as soon as the conversion has stopped
    // and cleaned up, so nothing half-written is left behind.
    closeAfterRun_ = true;
    batch_->cancel();
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void MainWindow::setMapContent(MapContent content) {
  mapContent_ = std::move(content);
  if (map_) map_->setContent(mapContent_);
}

void MainWindow::showMap() {
  if (!map_) {
    map_ = new MapWindow;
    map_->setAttribute(Qt::WA_DeleteOnClose);
    map_->setContent(mapContent_);
  }
  map_->show();
  map_->raise();
  map_->activateWindow();
}

void MainWindow::showHelp() {
  const bool opening = !help_;
  if (opening) {
    help_ = new HelpWindow;
    help_->setAttribute(Qt::WA_DeleteOnClose);
  }
  // Where the system puts new windows; where none places it, all of it on
  // the screen of the main window.
  help_->show();
  if (opening && screen()) {
    const QRect room = screen()->availableGeometry();
    const QRect frame = help_->frameGeometry();
    if (!room.contains(frame)) {
      const int x = std::clamp(frame.left(), room.left(), std::max(room.left(), room.right() - frame.width() + 1));
      const int y = std::clamp(frame.top(), room.top(), std::max(room.top(), room.bottom() - frame.height() + 1));
      help_->move(x, y);
    }
  }
  help_->raise();
  help_->activateWindow();
}

}  // namespace tarvola::ui
