// Listings played through the spreadsheet destination in the test program:
// the real modules, the host's play and the example Lua tagset
// (examples/xlsx.lua) writing the workbook. A long listing holds one row at
// a time: the most host blocks live during the play do not grow with the
// rows, and every row reaches the workbook, read back by a spreadsheet
// reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/abi/media.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/listing.h"
#include "host/output/play.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

namespace fs = std::filesystem;

class SpreadsheetPlayTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    dir_ = fs::temp_directory_path() /
           ("qor-sheet-play-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
            "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // A CSV of `rows` records: a number, a decimal, a text and an empty field.
  std::string csv_of(int rows) {
    const std::string path = (dir_ / ("rows" + std::to_string(rows) + ".csv")).string();
    std::ofstream out(path, std::ios::binary);
    out << "n,price,name,note\n";
    for (int r = 1; r <= rows; ++r) {
      out << r << "," << r % 100 << "." << (r % 10) << "5,item & " << r % 7 << ",\n";
    }
    return path;
  }

  struct Played {
    Status status = ST_OK;
    uint64_t peak_blocks = 0;  // above the blocks live before the play
    std::string workbook;
  };

  // Plays the CSV as `qor run --dest spreadsheet` does, with the example
  // tagset named by its file.
  Played play(const std::string& csv) {
    Played p;
    host::Listing listing;
    EXPECT_EQ(host::listing_build(csv, "", {"Rows"}, {}, &listing), ST_OK);
    const std::string out = (dir_ / fs::path(csv).stem()).string();
    fs::create_directories(out);
    host::PlayOptions options;
    options.tagset = std::string(QOR_EXAMPLES_DIR) + "/xlsx.lua";
    options.out = out;
    options.family = "SCRIPT";
    options.output_type = "xlsx";
    options.body_file = out + "/" + fs::path(csv).stem().string() + ".xlsx";
    options.request_options.push_back(
        arg_text(ARG_OUTPUT_PATH_2, out.data(), static_cast<uint32_t>(out.size())));
    std::vector<std::string> written;
    const uint64_t before = host::live_block_count();
    host::live_block_peak_reset();
    p.status = host::play_listing(listing, options, &written);
    p.peak_blocks = host::live_block_peak() - before;
    p.workbook = options.body_file;
    return p;
  }

  fs::path dir_;
};

TEST_F(SpreadsheetPlayTest, ALongListingHoldsOneRowAtATime) {
  // The first play makes what every later play shares.
  ASSERT_EQ(play(csv_of(20)).status, ST_OK);
  const Played small = play(csv_of(200));
  const Played large = play(csv_of(3000));
  ASSERT_EQ(small.status, ST_OK);
  ASSERT_EQ(large.status, ST_OK);
  // Fifteen times the rows, not one block more at the busiest moment.
  EXPECT_GT(small.peak_blocks, 0u);
  EXPECT_EQ(large.peak_blocks, small.peak_blocks);
  // Every row is in the workbook, its cells as the CSV has them.
  const std::string check = "/usr/bin/python3 - " + large.workbook + " <<'EOF'\n" +
                            "import sys, openpyxl\n"
                            "rows = list(openpyxl.load_workbook(sys.argv[1], read_only=True)"
                            "['Print'].iter_rows(values_only=True))\n"
                            "head = next(i for i, r in enumerate(rows) if r and r[0] == 'n')\n"
                            "data = [r for r in rows[head + 1:] if r and r[0] is not None]\n"
                            "assert len(data) == 3000, len(data)\n"
                            "for r, row in enumerate(data, 1):\n"
                            "    want = (r, float(f'{r % 100}.{r % 10}5'), f'item & {r % 7}')\n"
                            "    assert tuple(row[:3]) == want, (row, want)\n"
                            "    assert all(v is None for v in row[3:]), row\n"
                            "EOF";
  EXPECT_EQ(std::system(check.c_str()), 0);
}

}  // namespace
}  // namespace qor::testing
