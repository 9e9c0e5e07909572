#pragma once

#include <QHash>
#include <QMessageBox>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/batch_job.h"
#include "ui/form_layout.h"
#include "ui/format_dialog.h"
#include "ui/map_window.h"
#include "ui/paste_list.h"

class QCheckBox;
class QProgressDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tarvola::ui {

class FileBrowser;
class HelpWindow;

// The form Venkora: every control at its fixed place. Each button runs one
// conversion of the convert library and shows what it returns.
class MainWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MainWindow(QWidget* parent = nullptr);

  // The folder the folder and file lists show.
  QString currentFolder() const;
  // Shows folder in the lists, as a folder change does.
  bool changeFolder(const QString& folder);

  // Where batch output goes; the disk unless a test substitutes its own.
  void setOutputFileSystem(convert::OutputFileSystem* files) {
    files_ = files;
    batch_->setOutputFileSystem(files);
  }
  // How long a batch runs before its progress dialog opens (milliseconds).
  void setProgressDelay(int ms) { batch_->setProgressDelay(ms); }
  bool batchRunning() const { return batch_->running(); }

  // Starts with a file from the command line ("Open with"): the lists move to
  // it and pick it, as a drop of it does.
  void openFile(const QString& path);
  void openFile(const QByteArray& path);  // the name's bytes, UTF-8 or not
  // Files or folders dropped on the window: the first is taken.
  void takeDroppedPaths(const QStringList& paths);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private slots:
  void convertPointToUTM();      // Command2
  void revealPointZone();        // Command6
  void convertPointToGeo();      // Command1
  void convertFileToUTM();       // Command3
  void revealFileZone();         // Command7
  void convertFileToGeo();       // Command4
  void showHelp();               // Command5

 private:
  void buildControls();
  std::vector<QLineEdit*> textBoxes() const;
  bool isPointBox(const QObject* o) const;
  void connectControls();
  void setStartState();
  void showFailure(const QString& message);
  void showNotice(const QString& message);
  // Ctrl+Shift+V or "Paste List" in one of the row's point boxes.
  void pasteList(QLineEdit* box);
  void showPasteMenu(QLineEdit* box, const QPoint& globalPos);
  // A file or folder (absolute, the name's bytes) taken into the lists; false
  // with a message when it cannot be.
  bool takePath(const QByteArray& absolute);
  void finishPaste(const PasteResult& result);
  // "File Format…" for the selected file; start: the settings it opens with.
  void openFormatDialog(std::optional<HeldFormat> start = std::nullopt);
  // The format held for the picked file, when it is for direction (the foot
  // line says so when it is not).
  std::optional<HeldFormat> heldFormat(convert::Direction direction);
  // The line near the file lists: the format that holds for the picked
  // file, or what the file seems to use when the original layout does not
  // read it cleanly.
  void offerFormat();
  // The foot line's text (rich text with its links), also its accessible
  // name, so that a screen reader reads what it says.
  void setFormatLine(const QString& html);
  // The boxes a held format overrides for this file's runs, greyed while it
  // holds; all of them enabled again when none does.
  void greyOverriddenBoxes(const HeldFormat* held);
  std::string decimalSeparator() const;  // UTF-8
  void startBatch(BatchJob::Run run);
  // The buttons that start conversions: off while a batch runs.
  void enableConversions(bool enabled);
  void finishBatch(const convert::BatchResult& result, std::shared_ptr<const RunReport> report);
  void showPointWarning(const std::vector<convert::Finding>& findings, bool geographicRow);
  // What the Map window shows: the last conversion's points; shown at once
  // when the window is open.
  void setMapContent(MapContent content);
  void showMap();

  Form form_;
  // The formats chosen in the dialog, by file (its name's bytes), while the
  // window is open; what detection found for the picked file.
  QHash<QByteArray, HeldFormat> formats_;
  std::optional<HeldFormat> offered_;

  FileBrowser* browser_ = nullptr;
  BatchSupervisor* batch_ = nullptr;
  convert::OutputFileSystem* files_ = nullptr;  // where outputs and reports are written; nullptr: the disk
  // A long Paste List on its own thread, and its progress dialog.
  PasteJob* paste_ = nullptr;
  QPointer<QProgressDialog> pasteProgress_;
  QPointer<HelpWindow> help_;
  QPointer<MapWindow> map_;
  MapContent mapContent_;
  // The file run under way: its input and direction, for its map.
  QByteArray runInput_;
  bool runToUtm_ = true;
  bool runExceptions_ = false;
  bool closeAfterRun_ = false;
};

}  // namespace tarvola::ui
