// "Paste List": a clipboard of points (a spreadsheet's cells, or lines of
// "a,b"), each converted as the point row's button converts its boxes, the
// results as tab-separated lines for the clipboard. A long list converts off
// the window's thread (PasteJob), as a file run does.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>

namespace tarvola::ui {

enum class PointRow { Geographic, Grid };

// How the row's boxes would read the texts.
struct PasteSettings {
  bool swapped = false;   // "NE_(Lat Long)": the columns come latitude (northing) first
  bool dms = false;
  QString zoneText;       // the UTM row's zone box
  bool south = false;     // the UTM row's hemisphere buttons
  QString decimalSeparator = ".";
};

struct PasteResult {
  QString clipboard;        // one tab-separated line per point
  int converted = 0;        // points converted (refused lines not counted)
  QStringList notes;        // the first kKeptNotes of the lines that need a look, or were refused
  qsizetype notesTotal = 0; // all of them
  bool cancelled = false;
  static constexpr qsizetype kKeptNotes = 1000;
};

// The clipboard's text holds more than one line: a list, not a single value.
bool IsPointList(const QString& text);

// progress(done, total) in characters of text, now and then; false stops
// the conversion (cancelled).
using PasteProgress = std::function<bool(qsizetype done, qsizetype total)>;
PasteResult ConvertPastedList(const QString& text, PointRow row, const PasteSettings& settings,
                              const PasteProgress& progress = {});

// One Paste List on a thread of its own; done is called on the thread of
// this object with the result (cancelled when asked to stop).
class PasteJob : public QObject {
  Q_OBJECT

 public:
  PasteJob(QString text, PointRow row, PasteSettings settings, std::function<void(const PasteResult&)> done,
           QObject* parent = nullptr);
  ~PasteJob() override;  // cancels and waits

  void cancel() { cancelled_ = true; }
  double share() const;  // of the text converted, 0 to 1

 private:
  std::atomic<bool> cancelled_{false};
  std::atomic<qsizetype> done_{0};
  qsizetype total_ = 1;
  std::thread thread_;
};

}  // namespace tarvola::ui
