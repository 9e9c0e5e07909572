// The drive, folder and file lists and the path label under them: which
// folder is shown, which files the pattern lets through, which file is picked.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;

namespace tarvola::ui {

class FileBrowser : public QObject {
  Q_OBJECT

 public:
  // csvOnly is the "csv File" box: the pattern follows it at folder changes.
  FileBrowser(QComboBox* drives, QListWidget* folders, QListWidget* files, QLabel* pathLabel, QCheckBox* csvOnly,
              QObject* parent = nullptr);

  // Fills the drive list and shows the working folder.
  void start();
  QString currentFolder() const { return folder_; }
  // Shows folder in the lists; false (nothing changed) when it cannot be read.
  bool changeFolder(const QString& folder);
  // Lists the current folder's files again, with the pattern as it stands.
  void listFiles();
  // The picked file as the path label shows it, empty when none.
  QString selectedFile() const { return selected_; }
  // The same as the file system names it: a name that is not UTF-8 (a
  // Latin-1 file from another system) is shown with replacement characters
  // but opened by its own bytes.
  QByteArray selectedFileBytes() const { return selectedBytes_; }
  // Whether the file list would hide the file after a folder change, with
  // "csv File" as it stands now.
  bool wouldHide(const QString& fileName) const;
  // Moves the lists to the file's volume and folder and picks the file, as if
  // it had been picked in the lists; false when it cannot be.
  bool pickFile(const QString& file);
  bool pickFile(const QByteArray& file);
  // Moves the lists to the folder's volume and into it.
  bool enterFolder(const QString& folder);

 signals:
  void failed(const QString& message);
  // A file was picked (the path label shows it).
  void fileSelected();

 private slots:
  void changeDrive(int index);
  void openFolderItem(QListWidgetItem* item);
  void selectFile(QListWidgetItem* item);
  void takeHighlightedFile();

 private:
  void fillDrives();
  void showDriveOf(const QString& path);

  QComboBox* drives_;
  QListWidget* folders_;
  QListWidget* files_;
  QLabel* pathLabel_;
  QCheckBox* csvOnly_;
  void highlightShownFolder();

  QString folder_;
  QString selected_;
  QByteArray selectedBytes_;
  QString pattern_ = "*.csv";
  int driveIndex_ = -1;
};

}  // namespace tarvola::ui
