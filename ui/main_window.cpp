#include "ui/main_window.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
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
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>

#include "convert/batch.h"
#include "convert/point.h"
#include "ui/box_text.h"
#include "ui/file_browser.h"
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

void SetColor(QWidget* w, QPalette::ColorRole role, QColor color) {
  QPalette p = w->palette();
  p.setColor(role, color);
  w->setPalette(p);
  w->setAutoFillBackground(role != QPalette::WindowText && role != QPalette::Text);
}

QString Caption(const FormControl& entry) {
  return entry.caption ? QCoreApplication::translate(kFormContext, entry.caption) : QString();
}

QWidget* MakeControl(const FormControl& entry) {
  const QString caption = Caption(entry);
  switch (entry.kind) {
    case ControlKind::Label:
    case ControlKind::Picture:
      return new QLabel(caption);
    case ControlKind::TextBox:
      return new QLineEdit(caption);
    case ControlKind::Button: {
      auto* b = new QPushButton(caption);
      b->setAutoDefault(false);
      return b;
    }
    case ControlKind::CheckBox:
      return new QCheckBox(caption);
    case ControlKind::RadioButton:
      return new QRadioButton(caption);
    case ControlKind::DriveList:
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
  return new QWidget;
}

void Paint(QWidget* w, const FormControl& entry) {
  if (entry.fore.isValid()) SetColor(w, QPalette::WindowText, entry.fore);
  if (!entry.back.isValid()) return;
  switch (entry.kind) {
    case ControlKind::Button:
      SetColor(w, QPalette::Button, entry.back);
      break;
    case ControlKind::DriveList:
      SetColor(w, QPalette::Base, entry.back);
      SetColor(w, QPalette::Button, entry.back);
      break;
    default:
      SetColor(w, QPalette::Base, entry.back);
  }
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
  browser_ = new FileBrowser(control<QComboBox>("Drive1"), control<QListWidget>("Dir1"),
                             control<QListWidget>("File1"), pathLabel_, csvOnlyBox_, this);
  connectControls();
  orderTabStops();
  setStartState();
  setAcceptDrops(true);
  for (QLineEdit* box : textBoxes()) {
    box->installEventFilter(this);
    box->setCursorPosition(0);  // a caption longer than its box shows its start
  }
  for (QPushButton* b : findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) b->installEventFilter(this);
  // The window starts in the longitude box, its caption selected.
  longitudeBox_->setFocus(Qt::OtherFocusReason);
}

std::vector<QLineEdit*> MainWindow::textBoxes() const {
  return {longitudeBox_, latitudeBox_, eastingBox_, northingBox_, pointZoneBox_, fileZoneBox_};
}

bool MainWindow::isPointBox(const QObject* o) const {
  return o == longitudeBox_ || o == latitudeBox_ || o == eastingBox_ || o == northingBox_;
}

template <typename T>
T* MainWindow::control(const char* name) const {
  return qobject_cast<T*>(controls_.value(QString::fromLatin1(name)));
}

void MainWindow::buildControls() {
  for (const FormControl& entry : FormControls()) {
    QWidget* w = MakeControl(entry);
    w->setParent(this);
    // Tests and robots find each control by its form name; a screen reader
    // announces what it is for, with its caption as the description.
    w->setObjectName(entry.name);
    w->setAccessibleName(Purpose(entry));
    w->setAccessibleDescription(Caption(entry));
    w->setGeometry(TwipsToPixels(entry.twips));
    if (entry.points > 0) w->setFont(FormFont(entry.points, true, entry.italic));
    Paint(w, entry);
    controls_.insert(entry.name, w);
  }
  longitudeBox_ = control<QLineEdit>("Text2");
  latitudeBox_ = control<QLineEdit>("Text1");
  eastingBox_ = control<QLineEdit>("Text4");
  northingBox_ = control<QLineEdit>("Text5");
  pointZoneBox_ = control<QLineEdit>("Text3");
  pointToUTMButton_ = control<QPushButton>("Command2");
  pointToGeoButton_ = control<QPushButton>("Command1");
  revealPointZoneButton_ = control<QPushButton>("Command6");
  dmsBox_ = control<QCheckBox>("Check4");
  northButton_ = control<QRadioButton>("Option1");
  southButton_ = control<QRadioButton>("Option2");
  csvOnlyBox_ = control<QCheckBox>("Check5");
  swappedOrderBox_ = control<QCheckBox>("Check3");
  headerBox_ = control<QCheckBox>("Check1");
  leadFieldBox_ = control<QCheckBox>("Check2");
  pathLabel_ = control<QLabel>("Label1");
  outputLabel_ = control<QLabel>("Label5");
  fileToUTMButton_ = control<QPushButton>("Command3");
  revealFileZoneButton_ = control<QPushButton>("Command7");
  fileZoneBox_ = control<QLineEdit>("Text6");
  fileToGeoButton_ = control<QPushButton>("Command4");
  noteImage_ = control<QLabel>("Image1");
  helpButton_ = control<QPushButton>("Command5");
  formatButton_ = control<QPushButton>("Command8");
  formatLine_ = control<QLabel>("Label6");
  formatLine_->setTextFormat(Qt::RichText);

  auto* hemisphere = new QButtonGroup(this);
  hemisphere->addButton(northButton_);
  hemisphere->addButton(southButton_);
  noteImage_->setPixmap(CompletionNotePicture());
  noteImage_->setAccessibleDescription(
      tr("Negative numbers are west longitudes and south latitudes. UTM coordinates are in metres. "
         "Ellipsoid: WGS84."));
}

void MainWindow::connectControls() {
  connect(pointToUTMButton_, &QPushButton::clicked, this, &MainWindow::convertPointToUTM);
  connect(revealPointZoneButton_, &QPushButton::clicked, this, &MainWindow::revealPointZone);
  connect(pointToGeoButton_, &QPushButton::clicked, this, &MainWindow::convertPointToGeo);
  connect(fileToUTMButton_, &QPushButton::clicked, this, &MainWindow::convertFileToUTM);
  connect(revealFileZoneButton_, &QPushButton::clicked, this, &MainWindow::revealFileZone);
  connect(fileToGeoButton_, &QPushButton::clicked, this, &MainWindow::convertFileToGeo);
  connect(helpButton_, &QPushButton::clicked, this, &MainWindow::showHelp);
  connect(formatButton_, &QPushButton::clicked, this, [this] { openFormatDialog(); });
  connect(formatLine_, &QLabel::linkActivated, this, [this] { openFormatDialog(offered_); });
  connect(browser_, &FileBrowser::failed, this, &MainWindow::showFailure);
  connect(browser_, &FileBrowser::fileSelected, this, &MainWindow::offerFormat);
  connect(batch_, &BatchSupervisor::finished, this, &MainWindow::finishBatch);

  // Enter in a point box runs its row's button, when that button is shown.
  auto enterRuns = [this](QLineEdit* box, QPushButton* b) {
    connect(box, &QLineEdit::returnPressed, this, [b] {
      if (b->isVisible()) b->click();
    });
  };
  enterRuns(longitudeBox_, pointToUTMButton_);
  enterRuns(latitudeBox_, pointToUTMButton_);
  enterRuns(eastingBox_, pointToGeoButton_);
  enterRuns(northingBox_, pointToGeoButton_);
  enterRuns(pointZoneBox_, pointToGeoButton_);
  enterRuns(fileZoneBox_, fileToGeoButton_);
}

void MainWindow::orderTabStops() {
  // Each box comes before the button that uses it: the zone before "OK".
  static const char* const order[] = {"Text2",   "Text1",   "Command2", "Text4",    "Text5",    "Command6",
                                      "Text3",   "Command1", "Check4",  "Option1",  "Option2",  "Check5",
                                      "Check3",  "Drive1",  "Dir1",     "File1",    "Check1",   "Check2",
                                      "Command3", "Command7", "Text6",  "Command4", "Command5"};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    QWidget::setTabOrder(control<QWidget>(order[i]), control<QWidget>(order[i + 1]));
  }
}

void MainWindow::setStartState() {
  fileZoneBox_->hide();
  fileToGeoButton_->hide();
  pointZoneBox_->hide();
  pointToGeoButton_->hide();
  noteImage_->hide();
  northButton_->setChecked(true);
  headerBox_->setChecked(true);
  leadFieldBox_->setChecked(true);
  csvOnlyBox_->setChecked(true);
  browser_->start();
}

QString MainWindow::currentFolder() const { return browser_->currentFolder(); }

bool MainWindow::changeFolder(const QString& folder) { return browser_->changeFolder(folder); }

std::string MainWindow::decimalSeparator() const { return ToUtf8(QLocale().decimalPoint()); }

QMessageBox* MainWindow::messageBox(QMessageBox::Icon icon, const char* name, const QString& text) {
  // Window-modal and opened without blocking (the caller calls open()): the
  // window stays as it was and keeps working. Tests find it by its name.
  auto* box = new QMessageBox(icon, tr("Tarvola"), ElideLongWords(text), QMessageBox::Ok, this);
  box->setObjectName(name);
  box->setAttribute(Qt::WA_DeleteOnClose);
  return box;
}

void MainWindow::showFailure(const QString& message) {
  messageBox(QMessageBox::Warning, "FailureMessage", message)->open();
}

void MainWindow::showNotice(const QString& message) {
  messageBox(QMessageBox::Information, "Notice", message)->open();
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
  const bool geographic = box == longitudeBox_ || box == latitudeBox_;
  PasteSettings settings;
  settings.swapped = swappedOrderBox_->isChecked();
  settings.dms = dmsBox_->isChecked();
  settings.zoneText = pointZoneBox_->text();
  settings.south = southButton_->isChecked();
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
      messageBox(r.notesTotal == 0 ? QMessageBox::Information : QMessageBox::Warning, "PasteReport", headline);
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
      convert::ConvertPointGeoToUTM(ToCodePage(GeoBoxText(longitudeBox_->text(), dmsBox_->isChecked(), QLocale().decimalPoint())),
                                    ToCodePage(GeoBoxText(latitudeBox_->text(), dmsBox_->isChecked(), QLocale().decimalPoint())),
                                    dmsBox_->isChecked(), sep);
  SetBoxText(pointZoneBox_, FromUtf8(r.zoneText));
  SetBoxText(eastingBox_, FromUtf8(r.eastingText));
  SetBoxText(northingBox_, FromUtf8(r.northingText));
  if (r.hemisphere == convert::Hemisphere::North) northButton_->setChecked(true);
  if (r.hemisphere == convert::Hemisphere::South) southButton_->setChecked(true);
  pointZoneBox_->show();
  noteImage_->show();
  showPointWarning(r.findings, true);
}

void MainWindow::revealPointZone() {
  pointZoneBox_->show();
  pointToGeoButton_->show();
  SetBoxText(pointZoneBox_, tr("Zone"));
}

void MainWindow::convertPointToGeo() {
  const std::string sep = decimalSeparator();
  const auto r = convert::ConvertPointUTMToGeo(ToUtf8(eastingBox_->text()), ToUtf8(northingBox_->text()),
                                               ToUtf8(pointZoneBox_->text()), southButton_->isChecked(),
                                               dmsBox_->isChecked(), sep);
  if (!r) {
    showFailure(DescribeBadPointBox(r.error()));
    return;
  }
  SetBoxText(latitudeBox_, FromCodePage(r->latitudeText));
  SetBoxText(longitudeBox_, FromCodePage(r->longitudeText));
  noteImage_->show();
  showPointWarning(r->findings, false);
}

void MainWindow::showPointWarning(const std::vector<convert::Finding>& findings, bool geographicRow) {
  if (findings.empty()) return;
  // The point is shown as converted; this says why it may be the wrong place.
  QStringList lines;
  for (const convert::Finding& f : findings) lines << DescribePointFinding(f, geographicRow);
  messageBox(QMessageBox::Warning, "PointWarning", lines.join('\n'))->open();
}

void MainWindow::convertFileToUTM() {
  convert::GeoToUTMFileOptions o;
  o.ignoreFirstRow = headerBox_->isChecked();
  o.skipLead = leadFieldBox_->isChecked();
  o.latFirst = swappedOrderBox_->isChecked();
  o.dms = dmsBox_->isChecked();
  // The dialog's format, while it holds for this file, wins over the header
  // and lead boxes.
  if (const auto held = formats_.constFind(browser_->selectedFileBytes()); held != formats_.constEnd()) {
    o.format = held->format;
    o.ignoreFirstRow = held->header;
    o.skipLead = o.latFirst = false;
    o.dms = o.format.form == convert::NumberForm::Dms;
  }
  const std::string path = browser_->selectedFileBytes().toStdString();
  startBatch([path, o](const convert::BatchSettings& s) { return convert::ConvertFileGeoToUTM(path, o, s); });
}

void MainWindow::revealFileZone() {
  fileZoneBox_->show();
  fileToGeoButton_->show();
}

void MainWindow::convertFileToGeo() {
  convert::UTMToGeoFileOptions o;
  o.ignoreFirstRow = headerBox_->isChecked();
  o.skipLead = leadFieldBox_->isChecked();
  o.northFirst = swappedOrderBox_->isChecked();
  o.dms = dmsBox_->isChecked();
  o.zoneText = ToUtf8(fileZoneBox_->text());
  o.decimalSeparator = decimalSeparator();
  o.south = southButton_->isChecked();
  if (const auto held = formats_.constFind(browser_->selectedFileBytes()); held != formats_.constEnd()) {
    o.format = held->format;
    // The format's zone settings are to-utm's; a UTM file reads its own.
    o.format.zone = 0;
    o.format.exceptions = o.format.hemisphereField = false;
    o.ignoreFirstRow = held->header;
    o.skipLead = o.northFirst = false;
    if (o.format.form != convert::NumberForm::Dms) o.format.form = o.dms ? convert::NumberForm::Dms : convert::NumberForm::Decimal;
  }
  const std::string path = browser_->selectedFileBytes().toStdString();
  startBatch([path, o](const convert::BatchSettings& s) { return convert::ConvertFileUTMToGeo(path, o, s); });
}

void MainWindow::openFormatDialog(std::optional<HeldFormat> start) {
  const QByteArray path = browser_->selectedFileBytes();
  if (path.isEmpty()) {
    showNotice(tr("Pick a file in the file list first: the format is that file's."));
    return;
  }
  HeldFormat settings;
  if (const auto held = formats_.constFind(path); held != formats_.constEnd()) settings = *held;
  if (start) settings = *start;
  auto* dialog = new FormatDialog(ShownPath(browser_->selectedFile()), ReadFileStart(path), settings,
                                  fileZoneBox_->text(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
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
    formatLine_->setText(tr("File runs of this file use its File Format (%1).")
                             .arg(what.isEmpty() ? tr("commas, as chosen") : what));
    return;
  }
  // Only the start of the file is read, so a large file costs nothing here.
  const FileStart start = ReadFileStart(path);
  const convert::Detection d = convert::DetectFileFormat(start.bytes, start.complete, std::nullopt);
  HeldFormat found;
  if (d.best) {
    found.direction = d.best->direction;
    found.format = d.best->format;
    found.header = d.best->header;
  }
  const QString what = d.best ? DescribeFormat(found) : QString();
  if (what.isEmpty()) {
    formatLine_->clear();
    return;
  }
  // An offer, never a change: the layout stays as the boxes say.
  offered_ = found;
  formatLine_->setText(tr("This file seems to use %1 \u2014 <a href=\"review\">Review\u2026</a>").arg(what.toHtmlEscaped()));
}

void MainWindow::startBatch(BatchJob::Run run) {
  // The conversion runs off the window's thread: the window keeps painting,
  // and only the buttons that start conversions wait for it.
  const QString input = browser_->selectedFile();
  if (batch_->start(std::move(run), input, browser_->selectedFileBytes().toStdString())) enableConversions(false);
}

void MainWindow::enableConversions(bool enabled) {
  for (QPushButton* b : {pointToGeoButton_, pointToUTMButton_, fileToUTMButton_, fileToGeoButton_}) {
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
      ShowInLabel(outputLabel_, DescribeCancelledRun(r.error().path));
    } else {
      showFailure(DescribeBatchFailure(r.error()));
    }
    return;
  }
  const QString outputPath = QFile::decodeName(QByteArray::fromStdString(r->outputPath));
  ShowInLabel(outputLabel_, ShownPath(outputPath));
  // What the note picture shows, for screen readers too.
  outputLabel_->setAccessibleDescription(
      r->records == 1 ? tr("Done: 1 line written.")
                      : tr("Done: %1 lines written.").arg(QLocale().toString(qulonglong(r->records))));
  noteImage_->show();
  // The new file shows up in the list (same pattern: only a folder change
  // takes up a new "csv File" state).
  if (QFileInfo(outputPath).absolutePath() == browser_->currentFolder()) browser_->listFiles();
  if (!r->report.clean()) showRunReport(r->report, std::move(report));
}

void MainWindow::showRunReport(const convert::ReportCounts& counts, std::shared_ptr<const RunReport> report) {
  constexpr std::size_t kFirst = 5;
  const std::vector<convert::Finding>& kept = report->kept();
  QString summary = DescribeReportCounts(counts);
  // Most flagged lines short and holding a semicolon: another separator.
  if (report->shortWithSemicolon() * 2 > counts.flaggedLines) {
    summary += '\n' + tr("The file seems to use semicolons between fields; only commas separate fields here.");
  }
  std::uint64_t total = 0;
  for (std::uint64_t n : counts.byKind) total += n;
  QStringList first, all;
  for (std::size_t i = 0; i < kept.size(); ++i) {
    const QString line = DescribeFinding(kept[i]);
    if (i < kFirst) first << line;
    all << line;
  }
  if (total > kept.size()) all << tr("\u2026and %1 more").arg(QLocale().toString(qulonglong(total - kept.size())));
  if (total > kFirst) first << tr("\u2026");

  QMessageBox* box = messageBox(QMessageBox::Warning, "RunReport", summary);
  box->setInformativeText(first.join('\n'));
  box->setDetailedText(all.join('\n'));
  QPushButton* save = box->addButton(tr("Save Report\u2026"), QMessageBox::ActionRole);
  save->setObjectName("SaveReport");
  connect(save, &QPushButton::clicked, this, [this, counts, report] { saveRunReport(counts, report); });
  // Escape and the title bar's close button close it, as OK does.
  box->setEscapeButton(QMessageBox::Ok);
  box->open();
}

void MainWindow::saveRunReport(const convert::ReportCounts& counts, std::shared_ptr<const RunReport> report) {
  const QFileInfo input(QFile::decodeName(QByteArray::fromStdString(report->path())));
  auto* dialog = new QFileDialog(this, tr("Save Report"), input.dir().filePath(input.completeBaseName() + "_report.txt"),
                                 tr("Text files (*.txt);;All files (*)"));
  dialog->setObjectName("SaveReportDialog");
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QFileDialog::fileSelected, this, [this, counts, report](const QString& file) {
    QString error;
    if (!report->saveTo(file, counts, files_, &error)) {
      // The report box again, so that it can be saved elsewhere.
      showRunReport(counts, report);
      showFailure(tr("The report could not be saved to %1: %2.").arg(ShownPath(file), error));
    }
  });
  dialog->open();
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
