/*
 * Shows the points of a conversion on a map that can be zoomed, dragged and stepped through by
 * keyboard, in a window with a heading and a details line. New content is thinned and counted,
 * then fitted to the widget. redraw() turns the view extent into pixel primitives, which painting
 * replays, so a new extent needs redraw() while a new selection needs just a repaint. A selection
 * indexes the content's full point list, and its description reaches the window through the picked
 * signal.
 */
#include "ui/map_window.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace tarvola::ui {
namespace {

// Read once, when the first map is drawn: the file is small.
const map::Coastline& Coast() {
  static const map::Coastline coast = map::LoadCoastline();
  return coast;
}

QPolygonF Polygon(const map::Polyline& line) {
  QPolygonF p;
  p.reserve(static_cast<qsizetype>(line.points.size()));
  for (const map::XY& xy : line.points) p.append(QPointF(xy.x, xy.y));
  return p;
}

QString Text(const std::string& utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

constexpr double kPickPixels = 6;

}  // namespace

MapView::MapView(QWidget* parent) : QWidget(parent) {
  setFocusPolicy(Qt::StrongFocus);
  setMinimumSize(320, 200);
  setAccessibleName(tr("Map of the points"));
  setMouseTracking(false);
}

// The thinned indices and the counts must be ready before fit(), which takes the extent from the
// counts and then draws. The old selection is dropped because its index belongs to the previous
// list.
void MapView::setContent(const MapContent& content) {
  content_ = content;
  drawn_ = map::Decimate(content_.pointList(), map::MapSettings{}.bound);
  counts_ = map::CountPoints(content_.pointList());
  selected_.reset();
  fit();
}

void MapView::fit() {
  // The 1.6 stands in for the shape while the widget has no height, which avoids a division by
  // zero. Once fitted_ is set, later resizes keep the user's view instead of fitting again.
  view_ = map::FitExtent(counts_, height() > 0 ? static_cast<double>(width()) / height() : 1.6);
  fitted_ = true;
  redraw();
}

void MapView::redraw() {
  map::MapSettings settings;
  settings.width = std::max(1, width());
  settings.height = std::max(1, height());
  settings.exceptions = content_.exceptions;
  // The counts are the content's, whatever the view: not counted again at
  // every step of the wheel.
  drawing_ = map::Draw(Coast(), content_.pointList(), drawn_, view_, settings, &counts_);
  cleanDots_.clear();
  flaggedCrosses_.clear();
  for (const map::DrawnPoint& p : drawing_.points) {
    const QPointF at(p.at.x, p.at.y);
    if (!p.flagged) {
      cleanDots_.append(at);
    } else {
      flaggedCrosses_.append(QLineF(at + QPointF(-3.5, -3.5), at + QPointF(3.5, 3.5)));
      flaggedCrosses_.append(QLineF(at + QPointF(-3.5, 3.5), at + QPointF(3.5, -3.5)));
    }
  }
  setAccessibleDescription(Text(drawing_.description));
  update();
}

// The index is not checked here; tell() treats one past the end like no selection and emits an
// empty string. The drawing stays as it is, since the ring is added at paint time.
void MapView::select(std::optional<std::size_t> index) {
  selected_ = index;
  update();
  tell();
}

void MapView::tell() {
  if (!selected_ || *selected_ >= content_.pointList().size()) {
    emit picked(QString());
    return;
  }
  const map::MapPoint& p = content_.pointList()[*selected_];
  emit picked(content_.describe ? content_.describe(p) : tr("Line %1").arg(p.line));
}

void MapView::resizeEvent(QResizeEvent*) {
  if (!fitted_) {
    fit();
    return;
  }
  // The centre and the longitude's span stay; the latitude's follows the
  // new shape, so that a degree keeps as many pixels either way.
  const double perPixel = view_.width() / std::max(1, width());
  const double lon = (view_.west + view_.east) / 2, lat = (view_.south + view_.north) / 2;
  // A view 90 degrees wide on 900 pixels gives 0.1 degree per pixel; at a height of 500 the
  // latitude span becomes 50 degrees around the old centre.
  const double w = perPixel * std::max(1, width()), h = perPixel * std::max(1, height());
  view_ = {lon - w / 2, lon + w / 2, lat - h / 2, lat + h / 2};
  redraw();
}

void MapView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(map::kBackgroundColour));
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setPen(QPen(QColor(map::kGraticuleColour), 0.6));
  for (const map::Polyline& l : drawing_.graticule) painter.drawPolyline(Polygon(l));
  if (!drawing_.equator.points.empty()) {
    painter.setPen(QPen(QColor(map::kEquatorColour), 1));
    painter.drawPolyline(Polygon(drawing_.equator));
  }
  painter.setPen(QPen(QColor(map::kCoastColour), 0.8));
  for (const map::Polyline& l : drawing_.coast) painter.drawPolyline(Polygon(l));
  QPen zone(QColor(map::kZoneColour), 0.8, Qt::DashLine);
  painter.setPen(zone);
  for (const map::Polyline& l : drawing_.zoneLines) painter.drawPolyline(Polygon(l));
  painter.setPen(QColor(map::kZoneColour));
  for (const map::Label& l : drawing_.zoneLabels) {
    painter.drawText(QRectF(l.at.x - 20, l.at.y - 12, 40, 16), Qt::AlignCenter, Text(l.text));
  }
  painter.setPen(QColor("#606060"));
  QFont small = painter.font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  painter.setFont(small);
  for (const map::Label& l : drawing_.graticuleLabels) painter.drawText(QPointF(l.at.x, l.at.y), Text(l.text));

  // Clean points as dots, flagged ones as crosses: apart by shape, not only
  // colour. Drawn as one call each (round pen ends make the dots), so that a
  // map of 200 000 points still follows the wheel.
  painter.setRenderHint(QPainter::Antialiasing, drawing_.points.size() < 20000);
  painter.setPen(QPen(QColor(map::kCleanColour), 5, Qt::SolidLine, Qt::RoundCap));
  painter.drawPoints(cleanDots_);
  painter.setPen(QPen(QColor(map::kFlaggedColour), 1.6));
  painter.drawLines(flaggedCrosses_);
  // The ring appears only if the selected point is among those drawn. The brush is still empty
  // here, so the point shows through.
  if (selected_) {
    for (const map::DrawnPoint& p : drawing_.points) {
      if (p.index != *selected_) continue;
      painter.setRenderHint(QPainter::Antialiasing, true);
      painter.setPen(QPen(Qt::black, 1.5));
      painter.drawEllipse(QPointF(p.at.x, p.at.y), 7, 7);
    }
  }
  // The legend, bottom left.
  painter.setFont(font());
  const QFontMetrics fm(font());
  int wide = 0;
  for (const std::string& line : drawing_.legend) wide = std::max(wide, fm.horizontalAdvance(Text(line)));
  const int lineHeight = fm.height();
  // With 4 lines of 16 pixels the box is 72 high and starts 80 above the bottom edge, leaving a
  // gap of 8.
  const QRect box(8, height() - 8 - lineHeight * static_cast<int>(drawing_.legend.size()) - 8, wide + 16,
                  lineHeight * static_cast<int>(drawing_.legend.size()) + 8);
  painter.setPen(QColor("#a0a0a0"));
  painter.setBrush(QColor(255, 255, 255, 220));
  painter.drawRect(box);
  painter.setPen(palette().color(QPalette::WindowText));
  for (std::size_t i = 0; i < drawing_.legend.size(); ++i) {
    const QString line = Text(drawing_.legend[i]);
    QColor colour = palette().color(QPalette::WindowText);
    // Colours go by position: the first two legend lines must be the clean and the flagged points,
    // in that order.
    if (i == 0) colour = QColor(map::kCleanColour);
    if (i == 1) colour = QColor(map::kFlaggedColour);
    painter.setPen(colour);
    painter.drawText(QPoint(box.left() + 8, box.top() + 4 + lineHeight * static_cast<int>(i + 1) - fm.descent()), line);
  }
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    // The legend's nearly opaque white brush is still set; without clearing it the focus frame
    // would fill over the whole map.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(1, 1, -1, -1));
  }
}

void MapView::wheelEvent(QWheelEvent* event) {
  // A usual wheel notch is 120 units, so two notches forward zoom by 1.25 squared, 1.5625, and one
  // back by 0.8. The pointer's place goes along as a fraction of the widget: 225 of 900 pixels is
  // 0.25.
  const double steps = event->angleDelta().y() / 120.0;
  if (steps == 0) return;
  const QPointF at = event->position();
  view_ = map::Zoomed(view_, std::pow(1.25, steps), at.x() / std::max(1, width()), at.y() / std::max(1, height()));
  redraw();
  event->accept();
}

void MapView::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() == Qt::LeftButton) {
    dragFrom_ = event->position().toPoint();
    dragged_ = false;
  }
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
  if (!dragFrom_) return;
  const QPoint now = event->position().toPoint();
  const QPoint d = now - *dragFrom_;
  // Less than 4 pixels of movement still counts as a click. dragFrom_ stays put until then, so the
  // first pan covers the whole distance from the press.
  if (!dragged_ && d.manhattanLength() < 4) return;
  dragged_ = true;
  // Shares of the widget, not degrees: 90 pixels to the right on a width of 900 gives -0.1, the
  // same step as the Left key. The vertical sign is kept because pixel rows grow downwards and
  // latitude upwards.
  view_ = map::Panned(view_, -static_cast<double>(d.x()) / std::max(1, width()),
                      static_cast<double>(d.y()) / std::max(1, height()));
  dragFrom_ = now;
  redraw();
}

void MapView::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragFrom_) return;
  dragFrom_.reset();
  if (dragged_) return;
  // A click: the nearest point drawn within a few pixels.
  const QPointF at = event->position();
  std::optional<std::size_t> best;
  // Starts at the limit and shrinks with each nearer point: of points 5 and 3 pixels away the
  // second wins, and on a tie the later one. With none in reach best stays empty, and select()
  // clears the selection.
  double bestDistance = kPickPixels;
  for (const map::DrawnPoint& p : drawing_.points) {
    const double dist = std::hypot(p.at.x - at.x(), p.at.y - at.y());
    if (dist <= bestDistance) {
      bestDistance = dist;
      best = p.index;
    }
  }
  select(best);
}

void MapView::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal:
      view_ = map::Zoomed(view_, 1.5);
      break;
    case Qt::Key_Minus:
      view_ = map::Zoomed(view_, 1 / 1.5);
      break;
    case Qt::Key_Left:
      view_ = map::Panned(view_, -0.1, 0);
      break;
    case Qt::Key_Right:
      view_ = map::Panned(view_, 0.1, 0);
      break;
    case Qt::Key_Up:
      view_ = map::Panned(view_, 0, 0.1);
      break;
    case Qt::Key_Down:
      view_ = map::Panned(view_, 0, -0.1);
      break;
    case Qt::Key_0:
    case Qt::Key_Home:
      fit();
      return;
    case Qt::Key_N:
    case Qt::Key_P: {
      // Through the points drawn, in input order.
      if (drawn_.empty()) return;
      std::size_t at = 0;
      if (selected_) {
        // drawn_ must be ascending for this search. With drawn_ {0, 10, 20} and 10 selected, N
        // gives 20 and P gives 0; from 20, N wraps to 0. A selected 12, not drawn itself, lands on
        // the place of 20, so N takes 20 and P takes 10.
        const auto it = std::lower_bound(drawn_.begin(), drawn_.end(), *selected_);
        at = static_cast<std::size_t>(it - drawn_.begin());
        if (event->key() == Qt::Key_N) {
          at = (it != drawn_.end() && *it == *selected_) ? at + 1 : at;
        } else {
          at = at == 0 ? drawn_.size() - 1 : at - 1;
        }
        at %= drawn_.size();
      }
      select(drawn_[at]);
      return;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
      tell();
      return;
    default:
      QWidget::keyPressEvent(event);
      return;
  }
  // Reached by the keys that changed view_; fit() has already redrawn, and select() and tell()
  // leave the extent alone.
  redraw();
}

MapWindow::MapWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName("MapWindow");
  setWindowTitle(tr("Map"));
  setAccessibleName(tr("Map"));
  auto* layout = new QVBoxLayout(this);
  heading_ = new QLabel(this);
  heading_->setObjectName("MapHeading");
  view_ = new MapView(this);
  view_->setObjectName("MapView");
  details_ = new QLabel(tr("Click a point, or press n and Enter, to see its line, its fields and its finding. "
                           "Wheel or + and - zoom, drag or the arrow keys move, 0 fits the points."),
                        this);
  details_->setObjectName("MapDetails");
  details_->setWordWrap(true);
  details_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  layout->addWidget(heading_);
  layout->addWidget(view_, 1);
  layout->addWidget(details_);
  connect(view_, &MapView::picked, this, [this](const QString& text) {
    // Empty text means nothing is picked; the label then keeps what it last showed.
    if (!text.isEmpty()) details_->setText(text);
    details_->setAccessibleName(text);
  });
  resize(900, 620);
}

void MapWindow::setContent(const MapContent& content) {
  heading_->setText(content.title);
  view_->setContent(content);
  // Read after the view took the content, since its redraw() writes this description from the new
  // drawing.
  const QString description = view_->accessibleDescription();
  setAccessibleDescription(description);
  setWindowTitle(content.title.isEmpty() ? tr("Map") : tr("Map: %1").arg(content.title));
}

}  // namespace tarvola::ui
