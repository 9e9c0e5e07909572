// The pictures the window shows, painted from their texts at start-up.
#pragma once

#include <QPixmap>
#include <QString>

namespace tarvola::ui {

// The 260 x 80 completion note shown after every conversion.
QPixmap CompletionNotePicture();

// The 945 x 491 usage guide of the help window.
QPixmap HelpPicture();
// The guide's text, for those who cannot see the picture.
QString HelpText();

}  // namespace tarvola::ui
