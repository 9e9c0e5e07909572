/*
 * Turns a run's points into an SVG map and carries its file from name check to commit. Start
 * refuses a bad name, opens the file and begins loading the coastline in the background; Attach
 * hooks the drawing into the run; Finish waits for that drawing, or makes it itself, then commits
 * or discards the file. The order is Start, Attach if a run fills the points, the run, then Finish
 * once.
 */
#include "map/run_map.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <thread>

#include "convert/run/cores.h"
#include "convert/report/report_text.h"
#include "convert/run/batch.h"

namespace tarvola::map {
namespace {

std::string Failed(const std::string& path, int error) {
  return "The map file " + convert::PrintableName(path) + " cannot be written: " + std::strerror(error) + ".";
}

}  // namespace

Drawing RunDrawing(const Coastline& coast, std::span<const MapPoint> points, bool exceptions) {
  MapSettings settings;
  settings.width = 1200;
  settings.height = 800;
  settings.exceptions = exceptions;
  const std::vector<std::size_t> drawn = Decimate(points, settings.bound);
  // Counted over all points, not just the drawn ones, and used for both the extent and the
  // description. 1200 / 800 gives an aspect of 1.5, so a view 12 degrees high is 18 wide.
  const PointCounts counts = CountPoints(points);
  return Draw(coast, points, drawn, FitExtent(counts, settings.width / settings.height), settings, &counts);
}

convert::Expected<RunMapFile, std::string> RunMapFile::Start(const std::string& path, const std::string& inputPath,
                                                             const std::string& outputPath, int inputFd) {
  if (path.empty()) return convert::Fail(std::string("--map needs a file name."));
  // Standard input that is a file: the same file as the map's name (also
  // through a link) would be replaced by the map.
  struct stat in {}, named {};
  // Device and inode identify a file whatever its name. A pipe or terminal is skipped, and a map
  // that does not exist yet fails stat and so passes.
  if (inputFd >= 0 && ::fstat(inputFd, &in) == 0 && S_ISREG(in.st_mode) && ::stat(path.c_str(), &named) == 0 &&
      in.st_dev == named.st_dev && in.st_ino == named.st_ino) {
    return convert::Fail("The map file " + convert::PrintableName(path) + " is the run's input; give the map a name of its own.");
  }
  if (!outputPath.empty()) {
    std::error_code e1, e2;
    // weakly_canonical accepts names that do not exist yet. An error on either side counts as
    // different files.
    if (std::filesystem::weakly_canonical(path, e1) == std::filesystem::weakly_canonical(outputPath, e2) && !e1 && !e2) {
      return convert::Fail("The map file " + convert::PrintableName(path) + " is the run's output; give the map a name of its own.");
    }
  }
  std::unique_ptr<convert::OutputFile> file;
  if (!inputPath.empty()) {
    // Refused as the run's output would be: the input itself, a device, a
    // folder, a read-only file. An input the run cannot read fails the run
    // itself, which says so.
    auto checked = convert::CreateOutputFor(inputPath, path);
    if (checked) {
      file = std::move(*checked);
    } else if (checked.error().kind == convert::BatchError::SameFile) {
      return convert::Fail("The map file " + convert::PrintableName(path) + " is the run's input; give the map a name of its own.");
    } else if (checked.error().kind != convert::BatchError::InputUnreadable &&
               checked.error().kind != convert::BatchError::InputNotRegular) {
      return convert::Fail("The map file " + convert::PrintableName(path) + " cannot be written: " + convert::DescribeFailure(checked.error()));
    }
  }
  // Reached without an input name, or when the input itself was the trouble.
  if (!file) {
    auto created = convert::DiskOutputFileSystem().Create(path);
    if (!created) return convert::Fail(Failed(path, created.error()));
    file = std::move(*created);
  }
  RunMapFile m;
  m.path_ = path;
  m.file_ = std::move(file);
  // On the heap, so the address handed out by points() and Attach survives the move out of Start.
  m.points_ = std::make_unique<std::vector<MapPoint>>();
  m.coast_ = std::async(std::launch::async, [] { return std::make_shared<const Coastline>(LoadCoastline()); }).share();
  return m;
}

void RunMapFile::Attach(convert::BatchSettings& settings, bool exceptions) {
  settings.points = points_.get();
  threads_ = settings.threads ? settings.threads : convert::UsableCores();
  settings.converted = [this, exceptions] {
    // Destroying a future from std::async waits for its task. prepared_ is the last member, so it
    // goes first, while the file and points that Write uses still exist.
    prepared_ = std::async(std::launch::async, [this, exceptions] { return Write(exceptions); });
  };
}

std::optional<std::string> RunMapFile::Write(bool exceptions) {
  const std::string svg = ToSvg(RunDrawing(*coast_.get(), *points_, exceptions), threads_);
  if (auto w = file_->Write(svg); !w) return Failed(path_, w.error());
  if (auto s = file_->Sync(); !s) return Failed(path_, s.error());
  return std::nullopt;
}

std::optional<std::string> RunMapFile::Finish(bool exceptions) {
  // get() empties prepared_ and rethrows whatever the drawing threw.
  std::optional<std::string> wrong = prepared_.valid() ? prepared_.get() : Write(exceptions);
  if (wrong) {
    file_->Discard();
    return wrong;
  }
  if (auto c = file_->Commit(); !c) return Failed(path_, c.error());
  return std::nullopt;
}

}  // namespace tarvola::map
