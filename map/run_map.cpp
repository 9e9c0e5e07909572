#include "map/run_map.h"

#include <cstring>
#include <filesystem>

#include "convert/report/report_text.h"
#include "convert/run/batch.h"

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

convert::Expected<RunMapFile, std::string> RunMapFile::Start(const std::string& path, const std::string& inputPath,
                                                             const std::string& outputPath) {
  if (path.empty()) return convert::Fail(std::string("--map needs a file name."));
  if (!outputPath.empty()) {
    std::error_code e1, e2;
    if (std::filesystem::weakly_canonical(path, e1) == std::filesystem::weakly_canonical(outputPath, e2) && !e1 && !e2) {
      return convert::Fail("The map file " + path + " is the run's output; give the map a name of its own.");
    }
  }
  convert::Expected<std::unique_ptr<convert::OutputFile>, int> created = convert::Fail(0);
  if (!inputPath.empty()) {
    // Refused as the run's output would be: the input itself, a device, a
    // folder, a read-only file.
    auto checked = convert::CreateOutputFor(inputPath, path);
    if (!checked) {
      convert::BatchFailure f = checked.error();
      if (f.kind == convert::BatchError::SameFile) {
        return convert::Fail("The map file " + path + " is the run's input; give the map a name of its own.");
      }
      if (f.kind != convert::BatchError::InputUnreadable && f.kind != convert::BatchError::InputNotRegular) {
        return convert::Fail("The map file " + path + " cannot be written: " + convert::DescribeFailure(f));
      }
      // An input the run cannot read fails the run itself, which says so.
      created = convert::DiskOutputFileSystem().Create(path);
    } else {
      created = std::move(*checked);
    }
  } else {
    created = convert::DiskOutputFileSystem().Create(path);
  }
  if (!created) return convert::Fail(Failed(path, created.error()));
  RunMapFile m;
  m.path_ = path;
  m.file_ = std::move(*created);
  m.points_ = std::make_unique<std::vector<MapPoint>>();
  m.coast_ = std::async(std::launch::async, [] { return std::make_shared<const Coastline>(LoadCoastline()); }).share();
  return m;
}

void RunMapFile::Prepare(bool exceptions, unsigned threads) {
  prepared_ = std::async(std::launch::async, [this, exceptions, threads] { return Write(exceptions, threads); });
}

std::optional<std::string> RunMapFile::Write(bool exceptions, unsigned threads) {
  const std::string svg = ToSvg(RunDrawing(*coast_.get(), *points_, exceptions), threads);
  if (auto w = file_->Write(svg); !w) return Failed(path_, w.error());
  if (auto s = file_->Sync(); !s) return Failed(path_, s.error());
  return std::nullopt;
}

std::optional<std::string> RunMapFile::Finish(bool exceptions, unsigned threads) {
  std::optional<std::string> wrong = prepared_.valid() ? prepared_.get() : Write(exceptions, threads);
  if (wrong) {
    file_->Discard();
    return wrong;
  }
  if (auto c = file_->Commit(); !c) return Failed(path_, c.error());
  return std::nullopt;
}

}  // namespace tarvola::map
