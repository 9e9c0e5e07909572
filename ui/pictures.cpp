/*
 * Paints the completion note, the usage guide and the program icon with QPainter, and gives the
 * guide as plain text too. HelpPicture and HelpText read the same topic table, so their wording
 * and numbering agree. Texts are translated while painting, so a translator has to be installed
 * before the call, and a finished picture keeps its language. The pixmap functions need a running
 * QGuiApplication; IconPicture paints on a QImage, which ProgramIcon turns into pixmaps.
 */
#include "ui/pictures.h"

#include <QCoreApplication>
#include <QFont>
#include <QPainter>
#include <QRadialGradient>
#include <QStringList>

#include <iterator>

#include "ui/form_layout.h"

namespace tarvola::ui {
namespace {

QString Tr(const char* text) { return QCoreApplication::translate("Pictures", text); }

struct Topic {
  const char* title;
  const char* body;
};
// The order here sets the numbers in the guide and the column a topic falls in. The strings are
// the translation keys, looked up when used, so rewording one loses its translation until that is
// updated too.
const Topic kTopics[] = {
    {"Converting one point",
     "Type the point's coordinates into the upper part of the window and read the converted "
     "coordinates there. Converting easting/northing to longitude/latitude needs the zone: click "
     "\"EN> Long Lat\", type the zone, then \"OK\". Angles are decimal degrees; tick \"DMS\" to type "
     "and show degree-minute-second values."},
    {"Degree-minute-second form",
     "DD-MM-SS.SSSS or DD:MM:SS.SSSS. The \"-\" or \":\" between degrees, minutes and seconds is "
     "required; the marks \u00b0, ' and \" have no effect. Files whose values carry those marks "
     "without a separator should first be edited in a text editor, replacing each mark by \"-\" or \":\"."},
    {"Converting a file",
     "Comma-separated (csv) files are preferred, but any text file whose fields are separated by "
     "commas is accepted. Choose the drive, folder and file in the lists, then click the file "
     "conversion button."},
    {"The first line",
     "The first line of a file usually holds field names. With \"Ignor 1st Row\" ticked it is "
     "carried over into the converted file."},
    {"Field layouts",
     "With \"Ignor 1st Field\" ticked: point number, X, Y, Z, code (or point number, longitude, "
     "latitude, Z, code). With it cleared: X, Y, Z, code (or longitude, latitude, Z, code). The "
     "fields after the two coordinates, however many, are copied exactly."},
    {"Y-X or latitude-longitude order",
     "For files in Y-X or latitude-longitude order tick \"NE_(Lat Long)\" (point number, Y, X, Z, "
     "code, or point number, latitude, longitude, Z, code)."},
    {"The converted file",
     "The converted file is created in the same folder; its name carries \"_UTM\" or \"_GEO\" "
     "according to the direction, e.g. pts.csv gives pts_UTM.csv."},
};

}  // namespace

QPixmap CompletionNotePicture() {
  QPixmap pix(260, 80);
  pix.fill(QColor(255, 255, 225));
  QPainter p(&pix);
  p.setPen(QColor(128, 128, 128));
  // A one-pixel outline covers one pixel more than the width and height given, so 259 x 79 lands
  // on the outermost pixels.
  p.drawRect(0, 0, 259, 79);
  p.setPen(Qt::black);
  p.setFont(FormFont(8, true));
  const QStringList lines = {
      Tr("Negative numbers are west longitudes"),
      Tr("and south latitudes."),
      Tr("UTM coordinates are in metres."),
      Tr("Ellipsoid: WGS84."),
  };
  // Rows start at 6, 23, 40 and 57, the last ending at 73 of 80; a fifth would run out of the
  // picture.
  int y = 6;
  for (const QString& line : lines) {
    p.drawText(QRect(8, y, 244, 16), Qt::AlignLeft | Qt::AlignVCenter, line);
    y += 17;
  }
  return pix;
}

QImage IconPicture(int size) {
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it must be cleared before painting.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Pen widths scale as well: at size 16 the factor is 0.5 and the 1.6 outline becomes 0.8 pixels
  // wide.
  p.scale(size / 32.0, size / 32.0);  // drawn on a 32 x 32 grid
  const QColor deep(0, 60, 170), sea(70, 150, 235), light(220, 235, 255);
  // The globe: a disc with two meridians and three parallels.
  QRadialGradient shade(QPointF(11, 10), 16);
  shade.setColorAt(0, light);
  shade.setColorAt(1, sea);
  p.setBrush(shade);
  p.setPen(QPen(deep, 1.6));
  p.drawEllipse(QRectF(3, 3, 24, 24));
  // Without this the cross-hair's ring would be filled too and hide the lines crossing at the
  // centre.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(deep, 0.9));
  p.drawEllipse(QRectF(9.5, 3, 11, 24));
  p.drawLine(QPointF(15, 3), QPointF(15, 27));
  p.drawLine(QPointF(3, 15), QPointF(27, 15));
  // The disc has radius 12 about (15, 15); 6 above the centre its half-width is about 10.4, so a
  // half-length of 9.8 ends just inside the outline.
  p.drawLine(QPointF(5.2, 9), QPointF(24.8, 9));
  p.drawLine(QPointF(5.2, 21), QPointF(24.8, 21));
  // The cross-hair on the point.
  p.setPen(QPen(QColor(200, 20, 20), 1.4));
  p.drawEllipse(QRectF(12, 12, 6, 6));
  p.drawLine(QPointF(15, 0.5), QPointF(15, 8));
  p.drawLine(QPointF(15, 22), QPointF(15, 29.5));
  p.drawLine(QPointF(0.5, 15), QPointF(8, 15));
  p.drawLine(QPointF(22, 15), QPointF(29.5, 15));
  // The grid square: the UTM side.
  p.setPen(QPen(deep, 1.0));
  p.setBrush(QColor(255, 230, 120));
  p.drawRect(QRectF(19.5, 19.5, 11, 11));
  p.setPen(QPen(deep, 0.7));
  // Thirds of the square, 19.5 + 11/3 and 19.5 + 22/3; its left and top edges share one
  // coordinate, so a value serves both directions.
  for (double x : {23.17, 26.83}) {
    p.drawLine(QPointF(x, 19.5), QPointF(x, 30.5));
    p.drawLine(QPointF(19.5, x), QPointF(30.5, x));
  }
  return image;
}

QIcon ProgramIcon() {
  QIcon icon;
  // Painted anew at each size, not scaled from one bitmap.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(IconPicture(size)));
  return icon;
}

QString HelpText() {
  QString text = Tr("Tarvola - how to use it");
  for (std::size_t i = 0; i < std::size(kTopics); ++i) {
    text += "\n" + QString::number(i + 1) + ". " + Tr(kTopics[i].title) + "\n" + Tr(kTopics[i].body);
  }
  return text;
}

QPixmap HelpPicture() {
  QPixmap pix(945, 491);
  pix.fill(QColor(250, 250, 245));
  QPainter p(&pix);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(QColor(0, 0, 160));
  p.setFont(FormFont(14, true));
  p.drawText(QRect(0, 8, 945, 30), Qt::AlignCenter, Tr("Tarvola - how to use it"));
  const int columnWidth = 440;
  const int columnX[2] = {20, 485};
  int y[2] = {48, 48};
  // The first half of the topics (rounded up) fills the left column.
  const int topicCount = static_cast<int>(std::size(kTopics));
  for (int i = 0; i < topicCount; ++i) {
    // Seven topics give (7 + 1) / 2 = 4: indexes 0 to 3 go left, 4 to 6 right.
    const int c = i < (topicCount + 1) / 2 ? 0 : 1;
    p.setPen(QColor(0, 0, 160));
    p.setFont(FormFont(10, true));
    const QString title = QString::number(i + 1) + ". " + Tr(kTopics[i].title);
    p.drawText(QRect(columnX[c], y[c], columnWidth, 20), Qt::AlignLeft | Qt::AlignVCenter, title);
    y[c] += 22;
    p.setPen(Qt::black);
    p.setFont(FormFont(9, false));
    const QRect box(columnX[c], y[c], columnWidth, 200);
    // Measured with the font and flags used for drawing, or the height would not match the text. A
    // body 45 pixels high puts the next title 45 + 14 below this body's top.
    const QRect used = p.boundingRect(box, Qt::TextWordWrap, Tr(kTopics[i].body));
    p.drawText(box, Qt::TextWordWrap, Tr(kTopics[i].body));
    y[c] += used.height() + 14;
  }
  return pix;
}

}  // namespace tarvola::ui
