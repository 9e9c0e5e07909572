#pragma once

#include <QWidget>

namespace tarvola::ui {

// Form1: the usage guide, one picture filling the window.
class HelpWindow : public QWidget {
  Q_OBJECT

 public:
  explicit HelpWindow(QWidget* parent = nullptr);

 protected:
  void keyPressEvent(QKeyEvent* event) override;  // Escape closes it
};

}  // namespace tarvola::ui
