#include "ui/file_browser.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QStyledItemDelegate>
#include <QTimer>

#include <algorithm>

#include "ui/form_layout.h"

namespace tarvola::ui {
namespace {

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

// A folder's depth in the chain from the root: drawn as indentation, so that
// the item's text is the folder's name alone (type-ahead finds it, a screen
// reader reads no blanks).
constexpr int kDepthRole = Qt::UserRole + 1;

class FolderIndent : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem indented = option;
    indented.rect.setLeft(option.rect.left() + Indent(option, index));
    QStyledItemDelegate::paint(painter, indented, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rwidth() += Indent(option, index);
    return size;
  }

 private:
  static int Indent(const QStyleOptionViewItem& option, const QModelIndex& index) {
    return index.data(kDepthRole).toInt() * option.fontMetrics.horizontalAdvance(QStringLiteral("  "));
  }
};

}  // namespace

FileBrowser::FileBrowser(QComboBox* drives, QListWidget* folders, QListWidget* files, QLabel* pathLabel,
                         QCheckBox* csvOnly, QObject* parent)
    : QObject(parent), drives_(drives), folders_(folders), files_(files), pathLabel_(pathLabel), csvOnly_(csvOnly) {
  connect(drives_, &QComboBox::activated, this, &FileBrowser::changeDrive);
  connect(folders_, &QListWidget::itemActivated, this, &FileBrowser::openFolderItem);
  connect(files_, &QListWidget::itemClicked, this, &FileBrowser::selectFile);
  connect(files_, &QListWidget::itemActivated, this, &FileBrowser::selectFile);
  // The highlighted file is the selected file, whether reached by mouse or by
  // keys (arrows, Home, End, pages, type-ahead); focus alone highlights none.
  connect(files_, &QListWidget::itemSelectionChanged, this, &FileBrowser::takeHighlightedFile);
  folders_->setItemDelegate(new FolderIndent(folders_));
}

void FileBrowser::takeHighlightedFile() {
  const QList<QListWidgetItem*> items = files_->selectedItems();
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
    const bool contains = path == root || path.startsWith(root.endsWith('/') ? root : root + '/');
    if (contains && root.size() > longest) {
      longest = root.size();
      best = i;
    }
  }
  if (best >= 0) {
    drives_->setCurrentIndex(best);
    driveIndex_ = best;
  }
}

bool FileBrowser::wouldHide(const QString& fileName) const {
  if (!csvOnly_->isChecked()) return false;
  return !fileName.endsWith(".csv", Qt::CaseInsensitive);
}

bool FileBrowser::enterFolder(const QString& folder) {
  if (!changeFolder(folder)) return false;
  showDriveOf(folder_);
  return true;
}

bool FileBrowser::pickFile(const QString& file) {
  const QFileInfo info(file);
  if (!enterFolder(info.absolutePath())) return false;
  const auto items = files_->findItems(info.fileName(), Qt::MatchExactly);
  if (items.isEmpty()) return false;
  files_->setCurrentItem(items[0]);
  files_->scrollToItem(items[0]);
  selectFile(items[0]);
  return true;
}

void FileBrowser::changeDrive(int index) {
  const QString root = drives_->itemData(index).toString();
  if (index == driveIndex_ && folder_.startsWith(root)) return;
  if (!changeFolder(root)) {
    drives_->setCurrentIndex(driveIndex_);
    emit failed(tr("The volume %1 cannot be read. The lists still show %2.")
                    .arg(QDir::toNativeSeparators(root), QDir::toNativeSeparators(folder_)));
    return;
  }
  driveIndex_ = index;
}

void FileBrowser::openFolderItem(QListWidgetItem* item) {
  const QString path = item->data(Qt::UserRole).toString();
  // The list is rebuilt by the change, so not from inside its own signal.
  QTimer::singleShot(0, this, [this, path] {
    if (!changeFolder(path)) {
      highlightShownFolder();
      emit failed(tr("The folder %1 cannot be read.").arg(QDir::toNativeSeparators(path)));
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
  for (QDir up(path);;) {
    chain.prepend(up.absolutePath());
    if (up.isRoot() || !up.cdUp()) break;
  }
  int depth = 0;
  QListWidgetItem* currentItem = nullptr;
  for (const QString& p : chain) {
    const QString name = QDir(p).isRoot() ? QDir::toNativeSeparators(p) : QFileInfo(p).fileName();
    auto* item = new QListWidgetItem(name, folders_);
    item->setData(Qt::UserRole, p);
    item->setData(kDepthRole, depth);
    currentItem = item;
    ++depth;
  }
  for (const QFileInfo& sub : subfolders) {
    auto* item = new QListWidgetItem(sub.fileName(), folders_);
    item->setData(Qt::UserRole, sub.absoluteFilePath());
    item->setData(kDepthRole, depth);
  }
  folders_->setCurrentItem(currentItem);

  // The pattern follows "csv File" only here, at a folder change.
  pattern_ = csvOnly_->isChecked() ? "*.csv" : "*.*";
  listFiles();
  return true;
}

void FileBrowser::listFiles() {
  const bool all = pattern_ == "*.*";
  const QRegularExpression match(QRegularExpression::wildcardToRegularExpression(pattern_),
                                 QRegularExpression::CaseInsensitiveOption);
  files_->clear();
  const QFileInfoList entries =
      QDir(folder_).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  for (const QFileInfo& f : entries) {
    if (!f.isFile()) continue;
    if (all || match.match(f.fileName()).hasMatch()) files_->addItem(f.fileName());
  }
}

void FileBrowser::selectFile(QListWidgetItem* item) {
  selected_ = QDir(folder_).filePath(item->text());
  ShowInLabel(pathLabel_, QDir::toNativeSeparators(selected_));
}

}  // namespace tarvola::ui
