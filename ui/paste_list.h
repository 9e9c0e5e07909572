// "Paste List": a clipboard of points (a spreadsheet's cells, or lines of
// "a,b"), each converted as the point row's button converts its boxes, the
// results as tab-separated lines for the clipboard.
#pragma once

#include <QString>
#include <QStringList>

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
  QString clipboard;   // one tab-separated line per point
  int converted = 0;   // points converted (refused lines not counted)
  QStringList notes;   // the lines that need a look, or were refused
};

// The clipboard's text holds more than one line: a list, not a single value.
bool IsPointList(const QString& text);

PasteResult ConvertPastedList(const QString& text, PointRow row, const PasteSettings& settings);

}  // namespace tarvola::ui
