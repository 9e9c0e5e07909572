// The map of a run written as an SVG file beside its output: started before
// the run (so that a name that cannot be written fails before any
// conversion), filled with the run's points, and put in place whole or not
// at all, as the run's own output is.
#pragma once

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "convert/model/expected.h"
#include "convert/run/output_file.h"
#include "map/map.h"

namespace tarvola::map {

// The drawing the command line writes for points: the points' extent on a
// page of 1200 x 800 pixels, over the package's coastlines.
Drawing RunDrawing(std::span<const MapPoint> points, bool exceptions);
Drawing RunDrawing(const Coastline& coast, std::span<const MapPoint> points, bool exceptions);

class RunMapFile {
 public:
  // What is wrong, in a sentence, when path cannot be written, or when it
  // names the run's input (refused as an output is: also through a link) or
  // its output (each would replace the other). Empty names: not known.
  static convert::Expected<RunMapFile, std::string> Start(const std::string& path, const std::string& inputPath = {},
                                                          const std::string& outputPath = {});

  // Where the run puts its points (BatchSettings::points).
  std::vector<MapPoint>* points() { return points_.get(); }
  // Starts drawing the points on a thread of its own, once they are all in
  // (BatchSettings::converted), so that the drawing overlaps the run's wait
  // for its output to reach the disk.
  void Prepare(bool exceptions, unsigned threads = 1);
  // Draws the points (unless prepared) and puts the file in place; what
  // went wrong, if anything. threads: the SVG is written on as many.
  std::optional<std::string> Finish(bool exceptions, unsigned threads = 1);

 private:
  std::optional<std::string> Write(bool exceptions, unsigned threads);

  std::string path_;
  std::unique_ptr<convert::OutputFile> file_;
  std::unique_ptr<std::vector<MapPoint>> points_;
  std::shared_future<std::shared_ptr<const Coastline>> coast_;  // read while the run converts
  // Drawn, written and synced while the run's output is committed: what
  // went wrong, if anything.
  std::future<std::optional<std::string>> prepared_;
};

}  // namespace tarvola::map
