// Land or sea from the crude shorelines, on a table of places whose answer
// nobody doubts, with the rules' own cases: lakes and ice shelves are land,
// a point within 30 km of a shore counts as land, both sides of 180 degrees,
// and points on bins' edges and corners (the bins are 20 degrees).
#include <gtest/gtest.h>

#include "coast/land.h"

namespace tarvola::coast {
namespace {

TEST(Land, PlacesOnLandAndAtSea) {
  std::string why;
  if (!CoastlineAvailable(&why)) GTEST_SKIP() << why;
  using S = Surface;
  const struct {
    const char* place;
    double lon, lat;
    Surface surface;
  } cases[] = {
      {"Cabo da Roca", -9.5, 38.78, S::Land},           {"50 km west of Cabo da Roca", -10.07, 38.78, S::Sea},
      {"Paris", 2.35, 48.86, S::Land},                   {"the Sahara", 10.0, 23.0, S::Land},
      {"the middle of the Atlantic", -35.0, 30.0, S::Sea}, {"Lake Victoria", 33.0, -1.0, S::Land},
      {"the Caspian", 51.0, 42.0, S::Land},              {"the Ross Sea", -175.0, -75.0, S::Sea},
      {"the Weddell Sea", -45.0, -70.0, S::Sea},         {"the Ross Ice Shelf", 175.0, -81.0, S::Antarctica},
      {"Fiji, east of 180", 178.0, -17.8, S::Land},      {"Fiji, west of 180", -179.9, -16.5, S::Land},
      {"Chukotka, east of 180", 178.0, 66.0, S::Land},   {"Chukotka, west of 180", -175.0, 66.0, S::Land},
      {"Rio, 15 km off the crude shore", -43.17, -22.9, S::Land},
      {"Rio swapped: the South Atlantic", -22.9, -43.17, S::Sea},
      {"Venice", 12.33, 45.44, S::Land},                 {"Singapore", 103.82, 1.35, S::Land},
      {"the Gulf of Guinea", -1.0, -1.0, S::Sea},        {"the Pacific north of Hawaii", -153.0, 38.0, S::Sea},
      {"a bin's corner on an ice shelf", 0.0, -70.0, S::Antarctica},
      {"a bin's corner at sea", 20.0, -50.0, S::Sea},    {"a bin's west edge on land", 0.0, 10.0, S::Land},
      {"a bin's south edge on land", 25.0, 30.0, S::Land}, {"a bin's south edge at sea", -30.0, 30.0, S::Sea},
      {"the north pole", 0.0, 90.0, S::Sea},             {"the south pole", 0.0, -90.0, S::Antarctica},
      {"a longitude beyond 180 wraps", 362.35, 48.86, S::Land},
      {"beyond the globe", 0.0, 91.0, S::Unknown},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(static_cast<int>(SurfaceAt(c.lon, c.lat)), static_cast<int>(c.surface)) << c.place;
  }
  // The levels themselves: a lake is 2, sea 0.
  EXPECT_EQ(LevelAt(33.0, -1.0), 2);
  EXPECT_EQ(LevelAt(-35.0, 30.0), 0);
  EXPECT_EQ(LevelAt(2.35, 48.86), 1);
}

}  // namespace
}  // namespace tarvola::coast
