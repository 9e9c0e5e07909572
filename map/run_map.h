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
#include "convert/run/batch.h"
#include "convert/run/output_file.h"
#include "map/map.h"

namespace tarvola::map {

// The drawing the command line writes for points: the points' extent on a
// page of 1200 x 800 pixels, over coast.
Drawing RunDrawing(const Coastline& coast, std::span<const MapPoint> points, bool exceptions);

class RunMapFile {
 public:
  // What is wrong, in a sentence, when path cannot be written, or when it
  // names the run's input (refused as an output is: also through a link) or
  // its output (each would replace the other). Empty names: not known.
  // inputFd: the input when it is read from a descriptor (standard input),
  // held to the same rule.
  static convert::Expected<RunMapFile, std::string> Start(const std::string& path, const std::string& inputPath = {},
                                                          const std::string& outputPath = {}, int inputFd = -1);

  // The points to draw, for a caller that gathers them itself.
  std::vector<MapPoint>* points() { return points_.get(); }
  // Makes settings' run fill the points and, once they are all in
  // (BatchSettings::converted), draw them on a thread of its own, so that
  // the drawing overlaps the run's wait for its output to reach the disk.
  // The SVG is written on as many threads as the run converts on. The map
  // must stay where it is until the run is over.
  void Attach(convert::BatchSettings& settings, bool exceptions);
  // Draws the points (unless the run has) and puts the file in place; what
  // went wrong, if anything.
  std::optional<std::string> Finish(bool exceptions);

 private:
  std::optional<std::string> Write(bool exceptions);

  std::string path_;
  unsigned threads_ = 1;  // the SVG's writers
  std::unique_ptr<convert::OutputFile> file_;
  std::unique_ptr<std::vector<MapPoint>> points_;
  std::shared_future<std::shared_ptr<const Coastline>> coast_;  // read while the run converts
  // Drawn, written and synced while the run's output is committed: what
  // went wrong, if anything.
  std::future<std::optional<std::string>> prepared_;
};

}  // namespace tarvola::map
