// Map files: how rows become areas, segment starts and ring separators, and
// the line a bad file is refused at.
#include "common/map_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

namespace qor {
namespace {

// Parses small map texts from memory and checks the areas they give, then texts that must be
// refused, and last a map read from disk. map_file_parse fills the MapFile and returns true, or
// returns false with a message that names the line. Neighbouring rows with equal identification
// values make one area, which holds its coordinates as x, y pairs in one list and the pair index
// at which each segment starts.
TEST(MapFile, AreasSegmentsAndSeparators) {
  MapFile f;
  std::string error;
  ASSERT_TRUE(
      map_file_parse("region,Code,SEGMENT,X,Y\r\n"
                     "\"North, upper\",1,1,0,0\n"
                     "\"North, upper\",1,1,1,0\n"
                     "\"North, upper\",1,1,,\n"
                     "\"North, upper\",1,1,2,2\n"
                     "\"North, upper\",1,2,5,5\n"
                     "South,2,7,1.5,-2e1\n"
                     "\n",
                     &f, &error))
      << error;
  EXPECT_EQ(f.id_columns, (std::vector<std::string>{"region", "Code"}));
  EXPECT_FALSE(f.has_lonlat);
  ASSERT_EQ(f.areas.size(), 2u);
  const MapArea& north = f.areas[0];
  EXPECT_EQ(north.ids, (std::vector<std::string>{"North, upper", "1"}));
  // Five rows give ten numbers. The row with both coordinates empty is kept as a NaN pair, the
  // third pair, hence places 4 and 5.
  ASSERT_EQ(north.xy.size(), 10u);
  EXPECT_TRUE(std::isnan(north.xy[4]) && std::isnan(north.xy[5]));
  // Starts count pairs, separators included: segment 1 takes pairs 0 to 3, so segment 2 starts at
  // 4.
  EXPECT_EQ(north.starts, (std::vector<int32_t>{0, 4}));
  EXPECT_EQ(f.areas[1].xy, (std::vector<double>{1.5, -20}));
  // Blanks at the end of a value do not matter, but there must be one value for each
  // identification column.
  EXPECT_EQ(map_file_area(f, {"South", "2  "}), &f.areas[1]);
  EXPECT_EQ(map_file_area(f, {"South"}), nullptr);
}

TEST(MapFile, BadFilesNameTheLine) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"", "line 1: the file is empty"},
      {"ID,X,Y\n", "line 1: SEGMENT, X and Y are needed"},
      {"SEGMENT,X,Y\n", "line 1: no identification column"},
      {"ID,SEGMENT,X,Y,LONG\n", "line 1: LONG and LAT go together"},
      {"ID,SEGMENT,X,Y,X\n", "line 1: column X is named twice"},
      {"I D,SEGMENT,X,Y\n", "line 1: column \"I D\" is not a plain name"},
      {"ID,SEGMENT,X,Y\na,1,0,zero\n", "line 2: X and Y must be numbers or both empty"},
      {"ID,SEGMENT,X,Y\na,1,0,\n", "line 2: X and Y must be numbers or both empty"},
      {"ID,SEGMENT,X,Y\na,1,0,inf\n", "line 2: X and Y must be numbers or both empty"},
      {"ID,SEGMENT,X,Y\na,1,0,0\n\na,1\n", "line 4: 2 fields where the header has 4"},
      {"ID,SEGMENT,X,Y\na,1,0,0\nb,1,0,0\na,1,1,1\n",
       "line 4: the rows of an area are split apart"},
      {"ID,SEGMENT,X,Y\n\"a,1,0,0\n", "line 2: a quoted field is not closed"},
      {"ID,SEGMENT,X,Y,LONG,LAT\na,1,0,0,east,1\n",
       "line 2: LONG and LAT must be numbers or empty"},
  };
  for (const Case& c : cases) {
    MapFile f;
    std::string error;
    EXPECT_FALSE(map_file_parse(c.text, &f, &error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

TEST(MapFile, TheShippedMapsRead) {
  for (const char* name : {"isles"}) {
    std::ifstream in(std::string(QOR_TEST_DATA) + "/../../data/maps/" + name + ".csv");
    // Stops here when the file cannot be opened, so that a wrong path is not taken for a parse
    // error.
    ASSERT_TRUE(in) << name;
    std::stringstream text;
    text << in.rdbuf();
    MapFile f;
    std::string error;
    ASSERT_TRUE(map_file_parse(text.str(), &f, &error)) << name << ": " << error;
    EXPECT_TRUE(f.has_lonlat);
    EXPECT_EQ(f.areas.size(), 4u);
  }
}

}  // namespace
}  // namespace qor
