/*
 * Shows the usage guide as one picture in a fixed-size window, with its text given to screen
 * readers.
 */
#include "ui/help_window.h"

#include <QKeyEvent>
#include <QLabel>

#include "ui/pictures.h"

namespace tarvola::ui {

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("Form1");
  setWindowTitle("Form1");
  setWindowIcon(ProgramIcon());
  // 14235 x 7365 twips; the picture is 14175 x 7365 twips at 0, 0.
  setFixedSize(949, 491);
  auto* image = new QLabel(this);
  image->setObjectName("Image1");
  // At 15 twips to a pixel, 14175 x 7365 is 945 x 491, 4 pixels narrower than the window.
  image->setGeometry(0, 0, 945, 491);
  image->setPixmap(HelpPicture());
  image->setAccessibleName(tr("Usage guide"));
  image->setAccessibleDescription(HelpText());
}

void HelpWindow::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  // Without this call other keys would be swallowed here.
  QWidget::keyPressEvent(event);
}

}  // namespace tarvola::ui
