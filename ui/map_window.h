// The Map window: the points of the last conversion (a point, a file run or
// the File Format dialog's preview) over the coastlines and the UTM zones,
// painted from the map library's primitives.
#pragma once

#include <QLabel>
#include <QLineF>
#include <QPolygonF>
#include <QVector>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "map/map.h"

namespace tarvola::ui {

// What the map shows, and how a point is told about when picked.
struct MapContent {
  QString title;  // "pts.csv, converted to UTM"
  // Shared, not copied: a run's points are millions, held by its report.
  std::shared_ptr<const std::vector<map::MapPoint>> points;
  std::span<const map::MapPoint> pointList() const {
    return points ? std::span<const map::MapPoint>(*points) : std::span<const map::MapPoint>();
  }
  bool exceptions = false;
  // The words for a picked point: its line, its fields, its finding.
  std::function<QString(const map::MapPoint&)> describe;
};

// The map itself: wheel zoom, drag pan, + and - and the arrow keys, a click
// (or Enter) on a point to tell of it; n and p step through the points.
class MapView : public QWidget {
  Q_OBJECT

 public:
  explicit MapView(QWidget* parent = nullptr);
  void setContent(const MapContent& content);
  const map::Drawing& drawing() const { return drawing_; }
  const map::Extent& view() const { return view_; }
  // The point picked, as an index into the content's points.
  std::optional<std::size_t> selected() const { return selected_; }
  void select(std::optional<std::size_t> index);

 signals:
  void picked(const QString& text);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void redraw();
  void fit();
  void tell();

  MapContent content_;
  std::vector<std::size_t> drawn_;
  map::PointCounts counts_;
  map::Extent view_;
  map::Drawing drawing_;
  QPolygonF cleanDots_;           // the drawing's points, as the painter takes them
  QVector<QLineF> flaggedCrosses_;
  std::optional<std::size_t> selected_;
  std::optional<QPoint> dragFrom_;
  bool dragged_ = false;
  bool fitted_ = false;
};

class MapWindow : public QWidget {
  Q_OBJECT

 public:
  explicit MapWindow(QWidget* parent = nullptr);
  void setContent(const MapContent& content);
  MapView* view() const { return view_; }
  QLabel* details() const { return details_; }

 private:
  MapView* view_;
  QLabel* heading_;
  QLabel* details_;
};

}  // namespace tarvola::ui
