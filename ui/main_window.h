#pragma once

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "ui/batch_job.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QProgressDialog;
class QPushButton;
class QRadioButton;
class QTimer;

namespace tarvola::ui {

class HelpWindow;

// The form Venkora: every control at its fixed place. Each button runs one
// conversion of the convert library and shows what it returns.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);

  // The folder the folder and file lists show.
  QString currentFolder() const { return folder_; }
  // Shows folder in the lists, as a folder change does.
  bool changeFolder(const QString& folder);

  // Where batch output goes; the disk unless a test substitutes its own.
  void setOutputFileSystem(convert::OutputFileSystem* files) { files_ = files; }
  // How long a batch runs before its progress dialog opens (milliseconds).
  void setProgressDelay(int ms) { progressDelayMs_ = ms; }
  bool batchRunning() const { return job_ != nullptr; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private slots:
  void convertPointToUTM();      // Command2
  void revealPointZone();        // Command6
  void convertPointToGeo();      // Command1
  void convertFileToUTM();       // Command3
  void revealFileZone();         // Command7
  void convertFileToGeo();       // Command4
  void showHelp();               // Command5
  void changeDrive(int index);   // Drive1
  void openFolderItem(QListWidgetItem* item);  // Dir1
  void selectFile(QListWidgetItem* item);      // File1

 private:
  void buildControls();
  void setStartState();
  void setTabOrder();
  void fillDrives();
  void listFiles();
  void showFailure(const QString& message);
  QByteArray decimalSeparator() const;
  QByteArray selectedFilePath() const;
  void startBatch(BatchJob::Run run);
  // The buttons that start conversions: off while a batch runs.
  void enableConversions(bool enabled);
  void updateProgress();
  void finishBatch(const convert::BatchResult& result);

  QLabel* label3_ = nullptr;
  QLabel* label4_ = nullptr;
  QLineEdit* text1_ = nullptr;
  QLineEdit* text2_ = nullptr;
  QLineEdit* text3_ = nullptr;
  QLineEdit* text4_ = nullptr;
  QLineEdit* text5_ = nullptr;
  QLineEdit* text6_ = nullptr;
  QPushButton* command1_ = nullptr;
  QPushButton* command2_ = nullptr;
  QPushButton* command3_ = nullptr;
  QPushButton* command4_ = nullptr;
  QPushButton* command5_ = nullptr;
  QPushButton* command6_ = nullptr;
  QPushButton* command7_ = nullptr;
  QCheckBox* check1_ = nullptr;
  QCheckBox* check2_ = nullptr;
  QCheckBox* check3_ = nullptr;
  QCheckBox* check4_ = nullptr;
  QCheckBox* check5_ = nullptr;
  QRadioButton* option1_ = nullptr;
  QRadioButton* option2_ = nullptr;
  QButtonGroup* hemisphere_ = nullptr;
  QLabel* label1_ = nullptr;
  QLabel* label5_ = nullptr;
  QComboBox* drive1_ = nullptr;
  QListWidget* dir1_ = nullptr;
  QListWidget* file1_ = nullptr;
  QLabel* image1_ = nullptr;
  QFrame* line1_ = nullptr;
  QFrame* line2_ = nullptr;

  QString folder_;
  QString pattern_ = "*.csv";
  int driveIndex_ = -1;
  QPointer<HelpWindow> help_;

  convert::OutputFileSystem* files_ = nullptr;
  BatchJob* job_ = nullptr;
  QTimer* progressTimer_ = nullptr;
  QElapsedTimer batchClock_;
  QPointer<QProgressDialog> progress_;
  int progressDelayMs_ = 500;
  bool closeAfterRun_ = false;
};

}  // namespace tarvola::ui
