// Writes the program's icon as PNG files, one per size: the installed icons
// come from the same drawing as the window's.
//   tarvola-icon SIZE FILE [SIZE FILE...]
#include <QImage>

#include <cstdio>
#include <cstdlib>

#include "ui/pictures.h"

int main(int argc, char* argv[]) {
  if (argc < 3 || argc % 2 == 0) {
    std::fprintf(stderr, "usage: tarvola-icon SIZE FILE [SIZE FILE...]\n");
    return 2;
  }
  for (int i = 1; i + 1 < argc; i += 2) {
    const int size = std::atoi(argv[i]);
    if (size <= 0 || !tarvola::ui::IconPicture(size).save(QString::fromLocal8Bit(argv[i + 1]), "PNG")) {
      std::fprintf(stderr, "tarvola-icon: cannot write %s\n", argv[i + 1]);
      return 1;
    }
  }
  return 0;
}
