#include "map/run_map.h"

#include <cstring>

namespace tarvola::map {
namespace {

std::string Failed(const std::string& path, int error) {
  return "The map file " + path + " cannot be written: " + std::strerror(error) + ".";
}

}  // namespace

Drawing RunDrawing(std::span<const MapPoint> points, bool exceptions) {
  return RunDrawing(LoadCoastline(), points, exceptions);
}

Drawing RunDrawing(const Coastline& coast, std::span<const MapPoint> points, bool exceptions) {
  MapSettings settings;
  settings.width = 1200;
  settings.height = 800;
  settings.exceptions = exceptions;
  const std::vector<std::size_t> drawn = Decimate(points, settings.bound);
  const PointCounts counts = CountPoints(points);
  return Draw(coast, points, drawn, FitExtent(counts, settings.width / settings.height), settings, &counts);
}

convert::Expected<RunMapFile, std::string> RunMapFile::Start(const std::string& path) {
  if (path.empty()) return convert::Fail(std::string("--map needs a file name."));
  auto created = convert::DiskOutputFileSystem().Create(path);
  if (!created) return convert::Fail(Failed(path, created.error()));
  RunMapFile m;
  m.path_ = path;
  m.file_ = std::move(*created);
  m.points_ = std::make_unique<std::vector<MapPoint>>();
  m.coast_ = std::async(std::launch::async, [] { return std::make_shared<const Coastline>(LoadCoastline()); }).share();
  return m;
}

std::optional<std::string> RunMapFile::Finish(bool exceptions, unsigned threads) {
  const std::string svg = ToSvg(RunDrawing(*coast_.get(), *points_, exceptions), threads);
  if (auto w = file_->Write(svg); !w) {
    file_->Discard();
    return Failed(path_, w.error());
  }
  if (auto c = file_->Commit(); !c) return Failed(path_, c.error());
  return std::nullopt;
}

}  // namespace tarvola::map
