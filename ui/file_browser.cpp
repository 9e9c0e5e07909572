/*
 * Keeps a drive combo, a folder list, a file list and a path label in step with one current
 * folder, folder_. Moves go through changeFolder, which rebuilds the folder list, renews the
 * pattern and calls listFiles; a folder it cannot read leaves the lists untouched. The combo is
 * synchronised from both sides: changeDrive opens the chosen root, while enterFolder calls
 * showDriveOf to move the combo after the folder. A pick ends in selectFile, which stores the path
 * as bytes for opening and as text for display before it emits fileSelected. start fills the
 * lists, so it comes after construction.
 */
#include "ui/file_browser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>

#include "ui/form_layout.h"
#include "ui/messages.h"

namespace tarvola::ui {
namespace {

// Volumes worth offering: real file systems that are mounted and ready.
QList<QStorageInfo> RealVolumes() {
  // Types are compared as whole names, so "cgroup" does not cover "cgroup2". A folder on a type
  // listed here can still be shown; showDriveOf then settles on an offered volume above it, such
  // as "/" for a tmpfs at /tmp.
  static const QList<QByteArray> pseudo = {"proc", "sysfs", "devtmpfs", "devpts", "tmpfs", "cgroup", "cgroup2",
                                           "securityfs", "pstore", "debugfs", "tracefs", "configfs", "fusectl",
                                           "mqueue", "hugetlbfs", "autofs", "binfmt_misc", "bpf", "overlay",
                                           "squashfs", "nsfs", "efivarfs", "ramfs", "rpc_pipefs"};
  QList<QStorageInfo> volumes;
  for (const QStorageInfo& v : QStorageInfo::mountedVolumes()) {
    if (!v.isValid() || !v.isReady() || pseudo.contains(v.fileSystemType())) continue;
    volumes.append(v);
  }
  // The filter can reject all mounts, for instance where the root itself is an overlay; the root
  // keeps the combo from being empty.
  if (volumes.isEmpty()) volumes.append(QStorageInfo::root());
  std::sort(volumes.begin(), volumes.end(),
            [](const QStorageInfo& a, const QStorageInfo& b) { return a.rootPath() < b.rootPath(); });
  return volumes;
}

// A folder's depth in the chain from the root: drawn as indentation, so that
// the item's text is the folder's name alone (type-ahead finds it, a screen
// reader reads no blanks).
constexpr int kDepthRole = Qt::UserRole + 1;
// A file item's name as the file system has it (bytes).
constexpr int kNameBytesRole = Qt::UserRole + 2;

// Draws a row shifted right by its depth. Painting and size share Indent, so the width the list
// reserves agrees with what is drawn.
class FolderIndent : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem indented = option;
    // Moving the left edge alone keeps the right edge in place, so text is still cut at the list's
    // border.
    indented.rect.setLeft(option.rect.left() + Indent(option, index));
    QStyledItemDelegate::paint(painter, indented, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += Indent(option, index);
    return size;
  }

 private:
  // An item without a depth yields 0 and is not indented; depth 3 gives three times the width of
  // two blanks in the item's font.
  static int Indent(const QStyleOptionViewItem& option, const QModelIndex& index) {
    return index.data(kDepthRole).toInt() * option.fontMetrics.horizontalAdvance(QStringLiteral("  "));
  }
};

}  // namespace

FileBrowser::FileBrowser(QComboBox* drives, QListWidget* folders, QListWidget* files, QLabel* pathLabel,
                         QCheckBox* csvOnly, QObject* parent)
    : QObject(parent), drives_(drives), folders_(folders), files_(files), pathLabel_(pathLabel), csvOnly_(csvOnly) {
  // activated comes from the user's choice, not from setCurrentIndex, so showDriveOf can move the
  // combo without setting off changeDrive.
  connect(drives_, &QComboBox::activated, this, &FileBrowser::changeDrive);
  connect(folders_, &QListWidget::itemActivated, this, &FileBrowser::openFolderItem);
  // Clicking a file that is already highlighted changes no selection, so clicks and activation are
  // connected too. One click can therefore run selectFile twice with the same result.
  connect(files_, &QListWidget::itemClicked, this, &FileBrowser::selectFile);
  connect(files_, &QListWidget::itemActivated, this, &FileBrowser::selectFile);
  // The highlighted file is the selected file, whether reached by mouse or by
  // keys (arrows, Home, End, pages, type-ahead); focus alone highlights none.
  connect(files_, &QListWidget::itemSelectionChanged, this, &FileBrowser::takeHighlightedFile);
  // The view does not take ownership of a delegate; the list as parent deletes it.
  folders_->setItemDelegate(new FolderIndent(folders_));
}

void FileBrowser::takeHighlightedFile() {
  const QList<QListWidgetItem*> items = files_->selectedItems();
  // With nothing highlighted the earlier pick stays, in the label as well.
  if (!items.isEmpty()) selectFile(items.front());
}

void FileBrowser::start() {
  pattern_ = "*.csv";
  fillDrives();
  changeFolder(QDir::currentPath());
}


void FileBrowser::fillDrives() {
  drives_->clear();
  for (const QStorageInfo& volume : RealVolumes()) {
    drives_->addItem(QDir::toNativeSeparators(volume.rootPath()), volume.rootPath());
  }
  // Index 0 is the fallback, so driveIndex_ is valid even if no listed root holds the working
  // folder.
  drives_->setCurrentIndex(0);
  driveIndex_ = 0;
  showDriveOf(QDir::currentPath());
}

// The volume whose root is the longest that holds path.
void FileBrowser::showDriveOf(const QString& path) {
  int best = -1;
  qsizetype longest = -1;
  for (int i = 0; i < drives_->count(); ++i) {
    const QString root = drives_->itemData(i).toString();
    // The added slash keeps /mnt/usb from claiming /mnt/usb2/a. For /mnt/usb/maps, the roots "/",
    // "/mnt" and "/mnt/usb" all match and the last, with 8 characters, wins.
    const bool contains = path == root || path.startsWith(root.endsWith('/') ? root : root + '/');
    if (contains && root.size() > longest) {
      longest = root.size();
      best = i;
    }
  }
  if (best >= 0) {
    drives_->setCurrentIndex(best);
    // driveIndex_ moves with the combo because changeDrive compares with it and falls back to it.
    driveIndex_ = best;
  }
}

bool FileBrowser::wouldHide(const QString& fileName) const {
  if (!csvOnly_->isChecked()) return false;
  // Tests the extension rather than pattern_, which can lag behind the box until the next folder
  // change.
  return !fileName.endsWith(".csv", Qt::CaseInsensitive);
}

bool FileBrowser::enterFolder(const QString& folder) {
  if (!changeFolder(folder)) return false;
  // Uses folder_, not the argument: changeFolder has resolved links by now, so the combo shows the
  // volume the folder really lies on.
  showDriveOf(folder_);
  return true;
}

bool FileBrowser::pickFile(const QString& file) { return pickFile(QFile::encodeName(QFileInfo(file).absoluteFilePath())); }

bool FileBrowser::pickFile(const QByteArray& file) {
  const qsizetype slash = file.lastIndexOf('/');
  // "/data/a.csv" splits into "/data" and "a.csv"; "/a.csv" has its slash at 0 and gives the
  // folder "/".
  const QByteArray folder = slash <= 0 ? QByteArray("/") : file.left(slash);
  const QByteArray name = file.mid(slash + 1);
  // The lists move before the file is looked for, so a false from the end of this method can leave
  // them in the new folder. A file the pattern hides is not found either; wouldHide tells that
  // beforehand.
  if (!enterFolder(QFile::decodeName(folder))) return false;
  for (int i = 0; i < files_->count(); ++i) {
    QListWidgetItem* item = files_->item(i);
    // Compared by bytes, since two names that are not UTF-8 can look alike once decoded.
    if (item->data(kNameBytesRole).toByteArray() != name) continue;
    files_->setCurrentItem(item);
    files_->scrollToItem(item);
    selectFile(item);
    return true;
  }
  return false;
}

void FileBrowser::changeDrive(int index) {
  const QString root = drives_->itemData(index).toString();
  // Choosing the current drive again must not throw the user back to its root. The folder test
  // matters because openFolderItem can leave the volume without moving the combo; the same entry
  // then leads back.
  if (index == driveIndex_ && folder_.startsWith(root)) return;
  if (!changeFolder(root)) {
    drives_->setCurrentIndex(driveIndex_);
    emit failed(tr("The volume %1 cannot be read. The lists still show %2.")
                    .arg(ShownPath(root), ShownPath(folder_)));
    return;
  }
  driveIndex_ = index;
}

void FileBrowser::openFolderItem(QListWidgetItem* item) {
  // The path is copied out of the item first, as clearing the list deletes the item.
  const QString path = item->data(Qt::UserRole).toString();
  // The list is rebuilt by the change, so not from inside its own signal.
  QTimer::singleShot(0, this, [this, path] {
    if (!changeFolder(path)) {
      // The highlight sits on the folder that failed; it goes back to the one whose files are
      // listed.
      highlightShownFolder();
      emit failed(tr("The folder %1 cannot be read.").arg(ShownPath(path)));
    }
  });
}

void FileBrowser::highlightShownFolder() {
  for (int i = 0; i < folders_->count(); ++i) {
    if (folders_->item(i)->data(Qt::UserRole).toString() == folder_) {
      folders_->setCurrentItem(folders_->item(i));
      return;
    }
  }
}

// Whatever can fail comes before folder_ is set, which is what lets callers report an error and
// carry on with the old lists. The canonical path has no links or "..", so walking up from it
// meets the real parents.
bool FileBrowser::changeFolder(const QString& folder) {
  QDir dir(folder);
  if (!dir.exists() || !dir.isReadable()) return false;
  const QString path = dir.canonicalPath();
  const QFileInfoList subfolders =
      QDir(path).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);

  folder_ = path;
  folders_->clear();
  // Ancestors from the root down to the folder itself, then its sub-folders.
  QStringList chain;
  // For /srv/maps the chain becomes "/", "/srv", "/srv/maps". The root test follows the prepend,
  // so the root is included.
  for (QDir up(path);;) {
    chain.prepend(up.absolutePath());
    if (up.isRoot() || !up.cdUp()) break;
  }
  int depth = 0;
  QListWidgetItem* currentItem = nullptr;
  for (const QString& p : chain) {
    // The root has an empty file name and is shown by its path.
    const QString name = QDir(p).isRoot() ? QDir::toNativeSeparators(p) : QFileInfo(p).fileName();
    auto* item = new QListWidgetItem(name, folders_);
    item->setData(Qt::UserRole, p);
    item->setData(kDepthRole, depth);
    currentItem = item;
    ++depth;
  }
  // depth now equals the chain's length, so sub-folders sit one step deeper than the current
  // folder: 3 after a chain of 0, 1, 2.
  for (const QFileInfo& sub : subfolders) {
    auto* item = new QListWidgetItem(sub.fileName(), folders_);
    item->setData(Qt::UserRole, sub.absoluteFilePath());
    item->setData(kDepthRole, depth);
  }
  folders_->setCurrentItem(currentItem);

  // The pattern follows "csv File" only here, at a folder change.
  pattern_ = csvOnly_->isChecked() ? "*.csv" : "*.*";
  // Last, because listFiles reads both folder_ and pattern_.
  listFiles();
  return true;
}

void FileBrowser::listFiles() {
  // Taken literally, "*.*" would demand a dot and drop a name such as README, so it is treated as
  // no filter.
  const bool all = pattern_ == "*.*";
  // The expression is anchored: "*.csv" accepts A.CSV but not a.csv.bak.
  const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern_),
                                 QRegularExpression::CaseInsensitiveOption);
  files_->clear();
  // Read by the names' bytes: Qt's own listing leaves out names that are not
  // in the locale's encoding, and such a file could not be opened again.
  struct Entry {
    QString shown;
    QByteArray bytes;
  };
  std::vector<Entry> entries;
  const QByteArray folder = QFile::encodeName(folder_);
  if (DIR* dir = ::opendir(folder.constData())) {
    while (const dirent* e = ::readdir(dir)) {
      struct stat st {};
      // Flags of 0 follow links: a link to a regular file is listed, a dangling one or one to a
      // folder is not.
      if (::fstatat(::dirfd(dir), e->d_name, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
      const QByteArray bytes(e->d_name);
      if (bytes.startsWith('.')) continue;  // hidden, as the other lists have them
      entries.push_back({QString::fromUtf8(bytes), bytes});
    }
    ::closedir(dir);
  }
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const int c = a.shown.compare(b.shown, Qt::CaseInsensitive);
    // Names equal but for case, or alike once decoded, are ordered by their bytes, which are
    // unique within a folder, so the order is the same at each listing.
    return c != 0 ? c < 0 : a.bytes < b.bytes;
  });
  for (const Entry& e : entries) {
    if (!all && !match.match(e.shown).hasMatch()) continue;
    auto* item = new QListWidgetItem(e.shown, files_);
    item->setData(kNameBytesRole, e.bytes);
  }
}

void FileBrowser::selectFile(QListWidgetItem* item) {
  QByteArray bytes = item->data(kNameBytesRole).toByteArray();
  if (bytes.isEmpty()) bytes = QFile::encodeName(item->text());
  const QByteArray folder = QFile::encodeName(folder_);
  // The root already ends in a slash: "/" and "a.csv" give "/a.csv", not "//a.csv".
  selectedBytes_ = folder.endsWith('/') ? folder + bytes : folder + '/' + bytes;
  selected_ = QString::fromUtf8(selectedBytes_);
  ShowInLabel(pathLabel_, ShownPath(selected_));
  // Emitted last, so a receiver that asks for the selected file gets the new one.
  emit fileSelected();
}

}  // namespace tarvola::ui
