#include "ui/main_window.h"

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTimer>

#include <algorithm>

#include "convert/batch.h"
#include "convert/point.h"
#include "ui/help_window.h"
#include "ui/pictures.h"

namespace tarvola::ui {
namespace {

// The form is laid out in twips; 15 twips are one pixel at 96 dpi.
QRect Twips(int left, int top, int width, int height) {
  return QRect(qRound(left / 15.0), qRound(top / 15.0), qRound(width / 15.0), qRound(height / 15.0));
}

QFont FormFont(double points, bool bold = true, bool italic = false) {
  QFont f;
  // Where MS Sans Serif is missing, a plain sans-serif face of the same size.
  f.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "DejaVu Sans", "Liberation Sans"});
  f.setStyleHint(QFont::SansSerif);
  f.setPointSizeF(points);
  f.setBold(bold);
  f.setItalic(italic);
  return f;
}

void SetColor(QWidget* w, QPalette::ColorRole role, QColor color) {
  QPalette p = w->palette();
  p.setColor(role, color);
  w->setPalette(p);
  w->setAutoFillBackground(role != QPalette::WindowText && role != QPalette::Text);
}

// Box texts that may hold degree-minute-second marks go to the core in its
// single-byte code page, where the degree sign is the byte 0xB0.
QByteArray CodePageBytes(const QString& text) { return text.toLatin1(); }
QString FromCodePage(const std::string& bytes) {
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
QString FromUtf8(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}
std::string_view View(const QByteArray& b) { return std::string_view(b.constData(), static_cast<std::size_t>(b.size())); }

// Volumes worth offering: real file systems that are mounted and ready.
QList<QStorageInfo> RealVolumes() {
  static const QList<QByteArray> pseudo = {"proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "cgroup", "cgroup2",
                                           "securityfs", "pstore", "debugfs", "tracefs", "configfs", "fusectl",
                                           "mqueue", "hugetlbfs", "autofs", "binfmt_misc", "bpf", "overlay",
                                           "squashfs", "nsfs", "efivarfs", "ramfs", "rpc_pipefs"};
  QList<QStorageInfo> volumes;
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    if (!v.isValid() || !v.isReady() || pseudo.contains(v.fileSystemType())) continue;
    volumes.append(v);
  }
  if (volumes.isEmpty()) volumes.append(QStorageInfo::root());
  std::sort(volumes.begin(), volumes.end(),
            [](const QStorageInfo& a, const QStorageInfo& b) { return a.rootPath() < b.rootPath(); });
  return volumes;
}

}  // namespace

MainWindow::MainWindow(QWidget* parent) : QWidget(parent) {
  setObjectName("Venkora");
  setWindowTitle("Tarvola");
  setWindowIcon(QIcon(":/assets/tarvola.png"));
  setFont(FormFont(8.25));
  // 9855 x 7275 twips, fixed: the form is laid out for exactly this size.
  setFixedSize(657, 485);
  buildControls();
  setTabOrder();
  setStartState();
  progressTimer_ = new QTimer(this);
  progressTimer_->setInterval(50);
  connect(progressTimer_, &QTimer::timeout, this, &MainWindow::updateProgress);
}

void MainWindow::buildControls() {
  // Accessibility tools and test robots find each control by its form name;
  // the description carries its caption for a screen reader's user.
  auto place = [this](QWidget* w, const char* name, QRect where) {
    w->setParent(this);
    w->setObjectName(name);
    w->setGeometry(where);
    w->setAccessibleName(name);
    if (auto* b = qobject_cast<QAbstractButton*>(w)) w->setAccessibleDescription(b->text());
    if (auto* e = qobject_cast<QLineEdit*>(w)) w->setAccessibleDescription(e->text());
    if (auto* l = qobject_cast<QLabel*>(w)) w->setAccessibleDescription(l->text());
  };
  auto textBox = [&](QLineEdit*& box, const char* name, const char* text, QRect where, QColor back, double points) {
    box = new QLineEdit(tr(text));
    place(box, name, where);
    box->setFont(FormFont(points));
    SetColor(box, QPalette::Base, back);
  };
  auto button = [&](QPushButton*& b, const char* name, const char* caption, QRect where, const QFont& font) {
    b = new QPushButton(tr(caption));
    place(b, name, where);
    b->setFont(font);
    b->setAutoDefault(false);
  };
  auto checkBox = [&](QCheckBox*& c, const char* name, const char* caption, QRect where, const QFont& font) {
    c = new QCheckBox(tr(caption));
    place(c, name, where);
    c->setFont(font);
  };
  const QColor pointBack(255, 224, 192), gridBack(255, 192, 255), zoneBack(255, 128, 255), listBack(255, 255, 192);
  const QFont small = FormFont(9.75), smallItalic = FormFont(9.75, true, true), windowFont = FormFont(8.25);

  label3_ = new QLabel(tr("Venkora converter"));
  place(label3_, "Label3", Twips(3480, 120, 3015, 495));
  label3_->setFont(FormFont(13.5));
  SetColor(label3_, QPalette::WindowText, QColor(0, 0, 255));
  label4_ = new QLabel(tr("Point"));
  place(label4_, "Label4", Twips(480, 600, 1215, 255));
  label4_->setFont(FormFont(12));

  textBox(text2_, "Text2", "Longitude  (lamb)", Twips(480, 960, 2295, 495), pointBack, 12);
  textBox(text1_, "Text1", "Latitude  (fee)", Twips(3240, 960, 2295, 495), pointBack, 12);
  button(command2_, "Command2", "Long Lat > EN", Twips(7320, 960, 2055, 495), small);
  textBox(text4_, "Text4", "East (x)", Twips(480, 1680, 2295, 495), gridBack, 12);
  textBox(text5_, "Text5", "North (y)", Twips(3240, 1680, 2295, 495), gridBack, 12);
  button(command1_, "Command1", "OK", Twips(5880, 1680, 615, 495), small);
  textBox(text3_, "Text3", "Zone", Twips(6600, 1680, 615, 495), zoneBack, 9.75);
  button(command6_, "Command6", "EN> Long Lat", Twips(7320, 1680, 2055, 495), windowFont);

  line2_ = new QFrame;
  place(line2_, "Line2", QRect(32, 160, 592, 1));
  line2_->setFrameShape(QFrame::HLine);
  line2_->setFrameShadow(QFrame::Plain);

  checkBox(check4_, "Check4", "DMS", Twips(7560, 2520, 1215, 375), small);
  option1_ = new QRadioButton(tr("North HemiSphere"));
  place(option1_, "Option1", Twips(480, 2640, 1935, 195));
  option2_ = new QRadioButton(tr("Sourth HemiSphere"));
  place(option2_, "Option2", Twips(2400, 2640, 2175, 195));
  hemisphere_ = new QButtonGroup(this);
  hemisphere_->addButton(option1_);
  hemisphere_->addButton(option2_);

  line1_ = new QFrame;
  place(line1_, "Line1", QRect(32, 200, 592, 1));
  line1_->setFrameShape(QFrame::HLine);
  line1_->setFrameShadow(QFrame::Plain);

  checkBox(check5_, "Check5", "csv File", Twips(480, 3120, 1695, 375), FormFont(13.5, true, true));
  checkBox(check3_, "Check3", "NE_(Lat Long)", Twips(7560, 3120, 2055, 375), smallItalic);
  label1_ = new QLabel;
  place(label1_, "Label1", Twips(600, 3480, 8655, 255));
  label1_->setFont(small);

  drive1_ = new QComboBox;
  place(drive1_, "Drive1", Twips(480, 3840, 1215, 360));
  SetColor(drive1_, QPalette::Base, listBack);
  SetColor(drive1_, QPalette::Button, listBack);
  dir1_ = new QListWidget;
  place(dir1_, "Dir1", Twips(1920, 3840, 2415, 1170));
  SetColor(dir1_, QPalette::Base, listBack);
  file1_ = new QListWidget;
  place(file1_, "File1", Twips(4560, 3840, 2415, 810));
  file1_->setFont(small);
  SetColor(file1_, QPalette::Base, listBack);

  checkBox(check1_, "Check1", "Ignor 1st Row", Twips(7560, 3840, 2175, 495), smallItalic);
  checkBox(check2_, "Check2", "Ignor 1st Field", Twips(7560, 4320, 2175, 495), smallItalic);
  label5_ = new QLabel;
  place(label5_, "Label5", Twips(600, 5040, 8895, 255));
  label5_->setFont(small);

  button(command3_, "Command3", "Long Lat  >>> EN", Twips(480, 5400, 2055, 495), smallItalic);
  SetColor(command3_, QPalette::Button, QColor(192, 255, 192));
  image1_ = new QLabel;
  place(image1_, "Image1", Twips(4320, 5400, 3900, 1200));
  image1_->setPixmap(CompletionNotePicture());
  image1_->setAccessibleDescription(
      tr("Negative numbers are west longitudes and south latitudes. UTM coordinates are in metres. "
         "Ellipsoid: WGS84."));
  button(command7_, "Command7", "EN >>> Long Lat", Twips(480, 6120, 2055, 495), smallItalic);
  textBox(text6_, "Text6", "Zone", Twips(2640, 6120, 615, 495), zoneBack, 9.75);
  button(command4_, "Command4", "OK", Twips(3360, 6120, 615, 495), smallItalic);
  button(command5_, "Command5", "Help", Twips(8640, 6120, 735, 495), windowFont);

  connect(command2_, &QPushButton::clicked, this, &MainWindow::convertPointToUTM);
  connect(command6_, &QPushButton::clicked, this, &MainWindow::revealPointZone);
  connect(command1_, &QPushButton::clicked, this, &MainWindow::convertPointToGeo);
  connect(command3_, &QPushButton::clicked, this, &MainWindow::convertFileToUTM);
  connect(command7_, &QPushButton::clicked, this, &MainWindow::revealFileZone);
  connect(command4_, &QPushButton::clicked, this, &MainWindow::convertFileToGeo);
  connect(command5_, &QPushButton::clicked, this, &MainWindow::showHelp);
  connect(drive1_, &QComboBox::activated, this, &MainWindow::changeDrive);
  connect(dir1_, &QListWidget::itemActivated, this, &MainWindow::openFolderItem);
  connect(file1_, &QListWidget::itemClicked, this, &MainWindow::selectFile);
  connect(file1_, &QListWidget::itemActivated, this, &MainWindow::selectFile);

  // Enter in a point box runs its row's button, when that button is shown.
  auto enterRuns = [this](QLineEdit* box, QPushButton* b) {
    connect(box, &QLineEdit::returnPressed, this, [b] {
      if (b->isVisible()) b->click();
    });
  };
  enterRuns(text2_, command2_);
  enterRuns(text1_, command2_);
  enterRuns(text4_, command1_);
  enterRuns(text5_, command1_);
  enterRuns(text3_, command1_);
  enterRuns(text6_, command4_);
}

void MainWindow::setTabOrder() {
  const QWidget* order[] = {text2_, text1_, command2_, text4_, text5_, command1_, text3_, command6_,
                            check4_, option1_, option2_, check5_, check3_, drive1_, dir1_, file1_,
                            check1_, check2_, command3_, command7_, text6_, command4_, command5_};
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    QWidget::setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
  }
}

void MainWindow::setStartState() {
  text6_->hide();
  command4_->hide();
  text3_->hide();
  command1_->hide();
  image1_->hide();
  option1_->setChecked(true);
  check1_->setChecked(true);
  check2_->setChecked(true);
  check5_->setChecked(true);
  pattern_ = "*.csv";
  fillDrives();
  changeFolder(QDir::currentPath());
}

void MainWindow::fillDrives() {
  const QList<QStorageInfo> volumes = RealVolumes();
  const QString here = QDir::currentPath();
  int current = 0;
  int longest = -1;
  drive1_->clear();
  for (int i = 0; i < volumes.size(); ++i) {
    const QString root = volumes[i].rootPath();
    drive1_->addItem(QDir::toNativeSeparators(root), root);
    const bool contains = here == root || here.startsWith(root.endsWith('/') ? root : root + '/');
    if (contains && root.size() > longest) {
      longest = static_cast<int>(root.size());
      current = i;
    }
  }
  drive1_->setCurrentIndex(current);
  driveIndex_ = current;
}

QByteArray MainWindow::decimalSeparator() const { return QLocale().decimalPoint().toUtf8(); }

QByteArray MainWindow::selectedFilePath() const { return QFile::encodeName(label1_->text()); }

void MainWindow::showFailure(const QString& message) {
  // Window-modal and not blocking: the window stays as it was and keeps working.
  auto* box = new QMessageBox(QMessageBox::Warning, tr("Tarvola"), message, QMessageBox::Ok, this);
  box->setObjectName("FailureMessage");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
}

void MainWindow::convertPointToUTM() {
  const QByteArray sep = decimalSeparator();
  const convert::GeoToUTMPoint r = convert::ConvertPointGeoToUTM(
      View(CodePageBytes(text2_->text())), View(CodePageBytes(text1_->text())), check4_->isChecked(), View(sep));
  text3_->setText(FromUtf8(r.zoneText));
  text4_->setText(FromUtf8(r.eastingText));
  text5_->setText(FromUtf8(r.northingText));
  if (r.hemisphere == convert::Hemisphere::North) option1_->setChecked(true);
  if (r.hemisphere == convert::Hemisphere::South) option2_->setChecked(true);
  text3_->show();
  image1_->show();
}

void MainWindow::revealPointZone() {
  text3_->show();
  command1_->show();
  text3_->setText(tr("Zone"));
}

void MainWindow::convertPointToGeo() {
  const QByteArray sep = decimalSeparator();
  const convert::UTMToGeoPoint r = convert::ConvertPointUTMToGeo(
      View(text4_->text().toUtf8()), View(text5_->text().toUtf8()), View(text3_->text().toUtf8()),
      option2_->isChecked(), check4_->isChecked(), View(sep));
  if (r.badField) {
    showFailure(FromUtf8(r.message));
    return;
  }
  text1_->setText(FromCodePage(r.latitudeText));
  text2_->setText(FromCodePage(r.longitudeText));
  image1_->show();
}

void MainWindow::convertFileToUTM() {
  convert::GeoToUTMFileOptions o;
  o.ignoreFirstRow = check1_->isChecked();
  o.skipLead = check2_->isChecked();
  o.latFirst = check3_->isChecked();
  o.dms = check4_->isChecked();
  const std::string path = selectedFilePath().toStdString();
  startBatch([path, o](const convert::BatchSettings& s) { return convert::ConvertFileGeoToUTM(path, o, s); });
}

void MainWindow::revealFileZone() {
  text6_->show();
  command4_->show();
}

void MainWindow::convertFileToGeo() {
  convert::UTMToGeoFileOptions o;
  o.ignoreFirstRow = check1_->isChecked();
  o.skipLead = check2_->isChecked();
  o.northFirst = check3_->isChecked();
  o.dms = check4_->isChecked();
  o.zoneText = text6_->text().toUtf8().toStdString();
  o.decimalSeparator = decimalSeparator().toStdString();
  o.south = option2_->isChecked();
  const std::string path = selectedFilePath().toStdString();
  startBatch([path, o](const convert::BatchSettings& s) { return convert::ConvertFileUTMToGeo(path, o, s); });
}

void MainWindow::startBatch(BatchJob::Run run) {
  if (job_) return;
  // The conversion runs off the window's thread: the window keeps painting,
  // and only the buttons that start conversions wait for it.
  enableConversions(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  job_ = new BatchJob(std::move(run), files_, this);
  connect(job_, &BatchJob::finished, this, &MainWindow::finishBatch);
  batchClock_.start();
  progressTimer_->start();
}

void MainWindow::enableConversions(bool enabled) {
  for (QPushButton* b : {command1_, command2_, command3_, command4_}) b->setEnabled(enabled);
}

void MainWindow::updateProgress() {
  if (!job_) return;
  if (!progress_ && batchClock_.elapsed() >= progressDelayMs_) {
    // A long run gets a progress dialog with a way out.
    progress_ = new QProgressDialog(tr("Converting %1").arg(label1_->text()), tr("Cancel"), 0, 1000, this);
    progress_->setObjectName("BatchProgress");
    progress_->setWindowTitle(tr("Tarvola"));
    progress_->setWindowModality(Qt::WindowModal);
    progress_->setMinimumDuration(0);
    progress_->setAutoClose(false);
    progress_->setAutoReset(false);
    connect(progress_, &QProgressDialog::canceled, this, [this] {
      if (job_) job_->cancel();
    });
    progress_->show();
  }
  if (progress_) progress_->setValue(static_cast<int>(job_->share() * 1000.0));
}

void MainWindow::finishBatch(const convert::BatchResult& r) {
  progressTimer_->stop();
  if (progress_) {
    progress_->disconnect(this);
    progress_->close();
    progress_->deleteLater();
  }
  job_->deleteLater();
  job_ = nullptr;
  QApplication::restoreOverrideCursor();
  enableConversions(true);
  if (closeAfterRun_) {
    close();
    return;
  }
  const QString outputPath = QFile::decodeName(QByteArray::fromStdString(r.outputPath));
  if (r.error == convert::BatchError::Cancelled) {
    label5_->setText(tr("Cancelled: %1 was not changed.").arg(QDir::toNativeSeparators(outputPath)));
    return;
  }
  if (!r.ok()) {
    showFailure(FromUtf8(r.message));
    return;
  }
  label5_->setText(QDir::toNativeSeparators(outputPath));
  image1_->show();
  // The new file shows up in the list (same pattern: only a folder change
  // takes up a new "csv File" state).
  if (QFileInfo(outputPath).absolutePath() == folder_) listFiles();
}

void MainWindow::closeEvent(QCloseEvent* event) {
  if (job_) {
    // Cancel first; the window closes as soon as the conversion has stopped
    // and cleaned up, so nothing half-written is left behind.
    closeAfterRun_ = true;
    job_->cancel();
    event->ignore();
    return;
  }
  QWidget::closeEvent(event);
}

void MainWindow::showHelp() {
  if (!help_) {
    help_ = new HelpWindow;
    help_->setAttribute(Qt::WA_DeleteOnClose);
    // Beside the main window, where there is room.
    help_->move(frameGeometry().topRight() + QPoint(8, 0));
  }
  help_->show();
  help_->raise();
  help_->activateWindow();
}

void MainWindow::changeDrive(int index) {
  const QString root = drive1_->itemData(index).toString();
  if (index == driveIndex_ && folder_.startsWith(root)) return;
  if (!changeFolder(root)) {
    drive1_->setCurrentIndex(driveIndex_);
    showFailure(tr("The volume %1 cannot be read. The lists still show %2.")
                    .arg(QDir::toNativeSeparators(root), QDir::toNativeSeparators(folder_)));
    return;
  }
  driveIndex_ = index;
}

void MainWindow::openFolderItem(QListWidgetItem* item) {
  const QString path = item->data(Qt::UserRole).toString();
  // The list is rebuilt by the change, so not from inside its own signal.
  QTimer::singleShot(0, this, [this, path] {
    if (!changeFolder(path)) {
      showFailure(tr("The folder %1 cannot be read.").arg(QDir::toNativeSeparators(path)));
    }
  });
}

bool MainWindow::changeFolder(const QString& folder) {
  QDir dir(folder);
  if (!dir.exists() || !dir.isReadable()) return false;
  const QString path = dir.canonicalPath();
  const QFileInfoList subfolders =
      QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);

  folder_ = path;
  dir1_->clear();
  // Ancestors from the root down to the folder itself, then its sub-folders.
  QStringList chain;
  for (QDir up(path);; ) {
    chain.prepend(up.absolutePath());
    if (up.isRoot() || !up.cdUp()) break;
  }
  int depth = 0;
  QListWidgetItem* currentItem = nullptr;
  for (const QString& p : chain) {
    const QString name = QDir(p).isRoot() ? QDir::toNativeSeparators(p) : QFileInfo(p).fileName();
    auto* item = new QListWidgetItem(QString(depth * 2, ' ') + name, dir1_);
    item->setData(Qt::UserRole, p);
    currentItem = item;
    ++depth;
  }
  for (const QFileInfo& sub : subfolders) {
    auto* item = new QListWidgetItem(QString(depth * 2, ' ') + sub.fileName(), dir1_);
    item->setData(Qt::UserRole, sub.absoluteFilePath());
  }
  dir1_->setCurrentItem(currentItem);

  // The pattern follows "csv File" only here, at a folder change.
  if (!check5_->isChecked()) pattern_ = "*.*";
  if (check5_->isChecked()) pattern_ = "*.csv";
  listFiles();
  return true;
}

void MainWindow::listFiles() {
  const bool all = pattern_ == "*.*";
  const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern_),
                                 QRegularExpression::CaseInsensitiveOption);
  file1_->clear();
  const QFileInfoList files = QDir(folder_).entryInfoList(QDir::Files | QDir::NoDotAndDotDot,
                                                        QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& f : files) {
    if (!f.isFile()) continue;
    if (all || match.match(f.fileName()).hasMatch()) file1_->addItem(f.fileName());
  }
}

void MainWindow::selectFile(QListWidgetItem* item) {
  label1_->setText(QDir::toNativeSeparators(QDir(folder_).filePath(item->text())));
}

}  // namespace tarvola::ui
