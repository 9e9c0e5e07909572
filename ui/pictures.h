// The pictures the window shows, painted from their texts at start-up.
#pragma once

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QString>

namespace tarvola::ui {

// The 260 x 80 completion note shown after every conversion.
QPixmap CompletionNotePicture();

// The 945 x 491 usage guide of the help window.
QPixmap HelpPicture();
// The program's icon at size x size pixels: a globe under a cross-hair, and a
// grid square for the map side. The one source of every icon file.
QImage IconPicture(int size);
// The icon at the sizes window managers ask for.
QIcon ProgramIcon();
// The guide's text, for those who cannot see the picture.
QString HelpText();

}  // namespace tarvola::ui
