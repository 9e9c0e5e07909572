// The form Venkora as a table: every control's form name, kind, caption, place
// in twips, colours and font. The window is built from it and the layout test
// reads it, so the two cannot drift apart.
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>

#include <span>

class QLabel;

namespace tarvola::ui {

enum class ControlKind { Label, TextBox, Button, CheckBox, RadioButton, DriveList, FolderList, FileList, Picture, Line };

struct FormControl {
  const char* name;     // the form name: objectName, where tests and robots find it
  ControlKind kind;
  const char* purpose;  // the accessible name: what the control is for (untranslated)
  const char* caption;  // untranslated; nullptr for none
  QRect twips;
  QColor back = {};     // invalid: the style's own
  QColor fore = {};
  double points = 0;    // 0: the window's font
  bool italic = false;
};

// In creation order, which is also the order screen readers list them in.
std::span<const FormControl> FormControls();

// The form is laid out in twips; 15 twips are one pixel at 96 dpi.
QRect TwipsToPixels(const QRect& twips);

// The form's bold sans-serif face at the given size.
QFont FormFont(double points, bool bold = true, bool italic = false);

// The translation context of the form's captions.
inline constexpr const char* kFormContext = "Venkora";

// The control's purpose, translated (the accessible name).
QString Purpose(const FormControl& entry);
const FormControl* FindControl(const QString& name);

// Sets a label whose text changes (a path), so that a screen reader hears
// its purpose and its current text; a long text is elided in the middle and
// whole in the tooltip.
void ShowInLabel(QLabel* label, const QString& text);

}  // namespace tarvola::ui
