// The print procedure's CSV listing: `qor run FILE --dump` as a person runs
// it, the reader's faults with file, line and column, by-groups and the
// batch view's lines.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <fstream>
#include <sstream>

#include "host/output/csv.h"
#include "host/output/listing.h"
#include "tests/host/store_fixture.h"

namespace qor::testing_store {
namespace {

// Tests in two ways: some run the qor command and compare its exit status and printed text, others
// call the parser and the listing directly to see buffers, offsets and cell values that the
// command does not print.
class CsvListingTest : public StoreTest {
 protected:
  // Returns the full path, ready to be put into a command line. Writing to a name again replaces
  // the old contents, which lets the case loops reuse one name. Folders are not created, so a name
  // with a folder in it needs that folder beforehand.
  std::string write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path p = dir_ / name;
    // Binary mode keeps "\r\n" and the byte-order mark exactly as given. The stream is a temporary
    // that closes at the end of the statement, so the bytes are in the file before the path is
    // returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }
};

// A column is numeric when its texts can be recovered from the numbers: 007, +5, "5." and ".5"
// would come back changed, and 1.5 beside 2.25 has no common count of decimals, so these stay
// text. The format follows the widest field: 1.50 and -3.25 give 5.2, five characters with two
// decimals, and 007 gives $3.
TEST_F(CsvListingTest, DumpShowsFieldsAsWrittenAndTypesColumns) {
  struct Case {
    const char* name;
    std::string csv;
    std::vector<std::string> expected;  // substrings of the dump, in order
  };
  // The digit cases sit on either side of 2^53, about 9.007e15: 1234567890123456 lies below it and
  // is held exactly, while 12345678901234567 lies above it and is odd, so no double equals it. An
  // empty field is null in a numeric column and "" in a text column, and a column with nothing but
  // empty fields counts as text.
  const Case cases[] = {
      {"quoted comma", "a,b\nx,\"b,c\"\n", {"[\"x\", \"b,c\"]"}},
      {"doubled quote", "a\n\"x\"\"y\"\n", {"[\"x\\\"y\"]"}},
      {"quoted line break",
       "a,b\r\n\"one\r\ntwo\",3\r\n",
       {"{\"name\": \"b\", \"type\": \"num\"", "[\"one\\r\\ntwo\", \"3\"]"}},
      {"byte-order mark dropped", "\xEF\xBB\xBFname\nv\n", {"{\"name\": \"name\""}},
      {"leading zeros stay text",
       "id\n007\n8\n",
       {"{\"name\": \"id\", \"type\": \"char\", \"format\": \"$3.\", \"just\": \"L\"}"}},
      {"two decimals with a sign",
       "v\n1.50\n-3.25\n",
       {"{\"name\": \"v\", \"type\": \"num\", \"format\": \"5.2\", \"just\": \"R\"}", "[\"1.50\"]",
        "[\"-3.25\"]"}},
      {"decimals that change stay text", "v\n1.5\n2.25\n", {"\"type\": \"char\""}},
      {"a plus sign stays text", "v\n+5\n", {"\"type\": \"char\""}},
      {"a point without digits after stays text", "v\n5.\n", {"\"type\": \"char\""}},
      {"a point without digits before stays text", "v\n.5\n", {"\"type\": \"char\""}},
      {"negative zero is a number", "v\n-0.00\n1.25\n", {"\"type\": \"num\", \"format\": \"5.2\""}},
      {"sixteen digits a double holds are a number",
       "v\n1234567890123456\n",
       {"\"type\": \"num\""}},
      {"seventeen digits a double cannot hold stay text",
       "v\n12345678901234567\n",
       {"\"type\": \"char\""}},
      {"empty numeric field is missing", "k,v\na,1\nb,\n", {"[\"a\", \"1\"]", "[\"b\", null]"}},
      {"empty text field stays text", "k,v\na,1\n,2\n", {"[\"\", \"2\"]"}},
      {"UTF-8 kept byte for byte",
       "t\n\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\n",
       {"[\"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC\"]"}},
      {"no final line end", "a,b\n1,2", {"[\"1\", \"2\"]"}},
      {"trailing empty field", "a,b\n1,\n", {"[\"1\", \"\"]"}},
      {"quote inside an unquoted field", "a\nx\"y\n", {"[\"x\\\"y\"]"}},
      {"header only", "a,b\n", {"\"rows\": []"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DriverRun run = run_qor("run " + write("in.csv", c.csv) + " --dump");
    EXPECT_EQ(run.status, 0) << run.out;
    // The search position moves past each hit, so the expected texts must appear in the order
    // listed and may not overlap.
    size_t at = 0;
    for (const std::string& e : c.expected) {
      const size_t found = run.out.find(e, at);
      EXPECT_NE(found, std::string::npos) << e << "\n" << run.out;
      // After a miss the position stays where it was: adding to npos would wrap round to a
      // meaningless start, and the remaining texts can still be looked for.
      if (found != std::string::npos) at = found + e.size();
    }
  }
}

// Lines are counted in the file, breaks inside quotes included, and columns start at 1 and count
// characters, not bytes: in 1,é followed by the bad byte, é takes two bytes but one column, so the
// fault is in column 4. A short row is reported just past its end, a long row at its first surplus
// field, and an open quote at the quote that opened it.
TEST_F(CsvListingTest, FaultsNameFileLineAndColumnAndExitNonZero) {
  struct Case {
    const char* name;
    std::string csv;
    std::string message;
  };
  // In the case with doubled quotes, "x""y" fills columns 1 to 6, so the surplus 2 stands in
  // column 10; counting the unquoted text instead would give a smaller number. In the case after a
  // quoted line break, the doubled quote at the end is an escape and does not close the field.
  const Case cases[] = {
      {"short row", "a,b\n1,2\n3\n",
       "ERROR 990-221: File FILE, line 3, column 2: the record has 1 field(s), the header 2."},
      {"long row", "a,b\n1,2,3\n",
       "ERROR 990-221: File FILE, line 2, column 5: the record has 3 field(s), the header 2."},
      {"long row after doubled quotes", "a,b\nx,y\n\"x\"\"y\",1,2\n",
       "ERROR 990-221: File FILE, line 3, column 10: the record has 3 field(s), the header 2."},
      {"unterminated quote after a quoted line break", "a,b\n\"1\n2\",\"x\"\"\n",
       "ERROR 990-220: File FILE, line 3, column 4: the quoted field does not end."},
      {"unterminated quote", "a,b\n1,\"two\nthree\n",
       "ERROR 990-220: File FILE, line 2, column 3: the quoted field does not end."},
      {"text after a closing quote", "a\n\"x\"y\n",
       "ERROR 990-224: File FILE, line 2, column 4: a quoted field must end"},
      {"invalid UTF-8", "a,b\n1,\xC3\xA9\xFF\n",
       "ERROR 990-222: File FILE, line 2, column 4: the bytes are not valid UTF-8."},
      {"overlong UTF-8", "a\n\xC0\xAF\n", "ERROR 990-222: File FILE, line 2, column 1"},
      {"no header", "", "ERROR 990-223: File FILE has no header row."},
      {"only a byte-order mark", "\xEF\xBB\xBF", "ERROR 990-223"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("bad.csv", c.csv);
    std::string message = c.message;
    // FILE stands for the path, which is known once the file is written. Entries that give just a
    // message number have no FILE, and replace at npos would throw, hence the test first.
    if (message.find("FILE") != std::string::npos) message.replace(message.find("FILE"), 4, file);
    const DriverRun run = run_qor("run " + file + " --dump");
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(message), std::string::npos) << run.out;
    // The check for "columns" makes sure that a refused file leaves no partial dump in front of or
    // behind its message.
    EXPECT_EQ(run.out.find("\"columns\""), std::string::npos) << run.out;
  }
  // A file that cannot be opened is a different kind of fault from bad contents: its message comes
  // from the 992 numbers, but the exit status is 1 as well.
  const DriverRun missing = run_qor("run " + (dir_ / "none.csv").string() + " --dump");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.out.find("ERROR 992-12"), std::string::npos) << missing.out;
}

// Requests that are well formed but cannot be met exit with 1 and a message. The order of the
// checks matters for what is left on disk, which is why the output folder is looked for
// afterwards.
TEST_F(CsvListingTest, BadRequestsGiveAMessageAndWriteNothing) {
  const std::string csv = write("in.csv", "region,v\nE,1\n");
  std::string titles;
  for (int i = 0; i < 11; ++i) titles += " --title T" + std::to_string(i);
  // A folder that cannot be made: its parent is a file.
  const std::string blocked = write("file", "x") + "/out";
  struct Case {
    std::string arguments;
    std::string message;
  };
  const Case cases[] = {
      {"run " + csv + " --dump --by nosuch", "ERROR 990-225: The by-group column nosuch"},
      {"run " + csv + " --dump" + titles, "ERROR 990-226: Too many titles: 11 were given"},
      {"run " + csv + " --tagset tagsets.none --store " + dir_.string() + " --out " +
           (dir_ / "o1").string(),
       "ERROR 990-44: Item tagsets.none is not in the store"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    const DriverRun run = run_qor(c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.out.find(c.message), std::string::npos) << run.out;
  }
  // The unknown tagset has to be noticed before the output folder is made; otherwise an empty o1
  // would remain.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "o1"));
  // The tagset is looked up first; an item file is enough to pass that step.
  std::filesystem::create_directories(dir_ / "tagsets");
  // The tagsets folder must exist before this call, since write does not create it and would leave
  // no file without reporting that.
  write("tagsets/t.qit", "");
  // A path below a regular file cannot be created by any user, root included, so this fails
  // reliably where a folder with its permissions taken away might not.
  const DriverRun run =
      run_qor("run " + csv + " --tagset tagsets.t --store " + dir_.string() + " --out " + blocked);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("ERROR 990-228: The output folder " + blocked), std::string::npos)
      << run.out;
  // A call log that cannot be written: the message, and no play.
  const DriverRun traced = run_qor("run " + csv + " --tagset tagsets.html_table --out " +
                                   (dir_ / "o2").string() + " --trace " + blocked + "/t");
  EXPECT_EQ(traced.status, 1);
  EXPECT_NE(traced.out.find("ERROR 990-230: The call log " + blocked + "/t cannot be written."),
            std::string::npos)
      << traced.out;
  // A command line that cannot be accepted, here an unknown view name and an --out given without a
  // tagset, exits with 2, apart from the 1 used for the failed requests above.
  EXPECT_EQ(run_qor("run " + csv + " --dump --view sideways").status, 2);
  EXPECT_EQ(run_qor("run " + csv + " --out x").status, 2);
}

// The driver's top-level calls in a call log, as "NUMBER" or "NUMBER VIEW"
// for the view set-ups of a view other than the by-group's.
std::string top_level_calls(const std::string& log) {
  // Reduces the log to one short string, so the order of the calls can be compared in a single
  // step. Each entry ends in a blank, the last one too, which is why the expected text ends in a
  // blank.
  std::string out;
  std::istringstream lines(log);
  for (std::string line; std::getline(lines, line);) {
    // rfind with position 0 tests the start of the line and nothing else, so a call that is
    // indented or logged under another name is skipped.
    if (line.rfind("TAGSET.ODA ", 0) != 0) continue;
    // The prefix is 11 characters long, so the number runs from there to the next blank.
    const std::string number = line.substr(11, line.find(' ', 11) - 11);
    if (number == "733") {
      if (line.find("BY_VIEW") != std::string::npos) continue;
      out +=
          "733" + line.substr(line.rfind(" {0:@") + 4, line.size() - line.rfind(" {0:@") - 5) + " ";
    } else if (number == "525" || number == "298" || number == "529" || number == "299" ||
               number == "2963") {
      out += number + " ";
    }
  }
  return out;
}

TEST_F(CsvListingTest, RunLogsTheDriversCallsInPlayOrder) {
  // The regions form three runs, East, West with two records, and North, so the pair of 529 and
  // 733 is expected three times between the opening and the closing calls. The empty amount must
  // not disturb that.
  const std::string csv =
      write("sales.csv", "region,item,amount\nEast,a,1.50\nWest,b,2.00\nWest,c,\nNorth,d,4.25\n");
  // Both views must give the same sequence and differ in the view name alone. Each has its own
  // output folder and log, so one run cannot satisfy the checks of the other.
  for (const char* view : {"print", "table"}) {
    SCOPED_TRACE(view);
    const std::string out = (dir_ / (std::string("o_") + view)).string();
    const std::string trace = (dir_ / (std::string("t_") + view)).string();
    const DriverRun run = run_qor("run " + csv + " --tagset tagsets.html_table --out " + out +
                                  " --by region --view " + view + " --trace " + trace);
    EXPECT_EQ(run.status, 0) << run.out;
    std::ifstream in(trace);
    std::ostringstream log;
    log << in.rdbuf();
    const std::string v =
        std::string(view) == "print" ? "@TAGSET.PRINT_VIEW" : "@TAGSET.TABLE_VIEW";
    // The body file's extension is the stored tagset's output type.
    EXPECT_NE(log.str().find("{527:\"" + out + "/index.html\"}"), std::string::npos) << log.str();
    EXPECT_EQ(top_level_calls(log.str()),
              "525 298 529 733" + v + " 529 733" + v + " 529 733" + v + " 299 2963 ")
        << log.str();
  }
}

// The break inside the quotes is a plain "\n" in both texts, because quoted bytes are kept as
// written; just the record ends differ, and those must leave no trace in the fields.
TEST_F(CsvListingTest, LineEndsDoNotChangeTheFields) {
  host::CsvData lf, crlf;
  host::CsvFault fault;
  ASSERT_TRUE(host::csv_parse("a,b\n\"1\n2\",x\n3,y\n", &lf, &fault));
  ASSERT_TRUE(host::csv_parse("a,b\r\n\"1\n2\",x\r\n3,y\r\n", &crlf, &fault));
  EXPECT_EQ(lf.bytes, crlf.bytes);
  EXPECT_EQ(lf.field_ends(), crlf.field_ends());
  EXPECT_EQ(lf.record_lines, (std::vector<int32_t>{1, 2, 4}));
}

// A file's bytes read in place give the fields, ends and lines a copy
// gives; a refused text is refused both ways.
TEST_F(CsvListingTest, ReadingInPlaceGivesWhatACopyGives) {
  // The byte-order mark is a literal of its own because a hex escape takes in as many hex digits
  // as follow, and the 'a' of "a,b" would be read as part of \xBF. The last three texts are
  // refused: an open quote, a surplus field and no header.
  const char* const cases[] = {
      "a,b\n1,2\n",
      "\xEF\xBB\xBF"
      "a,b\r\n\"x\"\"y\",\"line\r\nbreak\"\r\n\r\n3,\n",
      "a,b\n\"\",\"\"\"\"\"\nq\"uote,\xC3\xA9\xF0\x9F\x98\x80\n\n",
      "a\n\n\nx\n",
      "a,b\n1,\"2\n",
      "a,b\n1,2,3\n",
      "",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    host::CsvData copy, in_place;
    host::CsvFault fault;
    const bool parsed = host::csv_parse(text, &copy, &fault);
    // The in-place reader returns just success or failure, without a fault. Once both have refused
    // a text there is nothing further to compare, so the loop moves on.
    ASSERT_EQ(host::csv_parse_in_place(text, &in_place), parsed);
    if (!parsed) continue;
    EXPECT_EQ(in_place.bytes, copy.bytes);
    EXPECT_EQ(in_place.field_ends(), copy.field_ends());
    EXPECT_EQ(in_place.record_lines, copy.record_lines);
    EXPECT_EQ(in_place.columns, copy.columns);
  }
}

// A listing holds its file's bytes once: the fields are the file's own
// buffer, and the field ends were reserved once, not grown by copying.
TEST_F(CsvListingTest, AListingHoldsItsFileOnce) {
  std::string csv = "n,name,price\n";
  for (int r = 0; r < 20000; ++r) {
    csv += std::to_string(r) + ",\"item \"\"" + std::to_string(r % 7) + "\"\"\"," +
           std::to_string(r % 100) + ".25\n";
  }
  host::Listing listing;
  ASSERT_EQ(host::listing_build(write("big.csv", csv), "", {}, {}, &listing), ST_OK);
  const host::CsvData& data = listing.data;
  ASSERT_EQ(data.records(), 20001u);
  EXPECT_EQ(data.field(20000, 1), "item \"0\"");  // 19,999 % 7
  // The small allowance of 32 bytes leaves no room for a buffer grown by doubling or for a second
  // copy of the text held in the same string.
  EXPECT_LE(data.bytes.capacity(), csv.size() + 32);
  EXPECT_LT(data.bytes.size(), csv.size());  // quotes and line ends are not kept
  // No field here contains a comma or a line break, so counting both gives the number of fields:
  // three in each of 20,001 records, 60,003 in total. A vector grown by doubling from one would
  // reach 65,536 and fail the limit.
  const size_t separators = static_cast<size_t>(std::count(csv.begin(), csv.end(), ',') +
                                                std::count(csv.begin(), csv.end(), '\n'));
  EXPECT_LE(data.short_ends.capacity(), separators + 1);
  EXPECT_TRUE(data.long_ends.empty());  // two bytes a field end
  // One start for each of the 20,001 records, header included, and one more entry.
  EXPECT_LE(data.starts.capacity(), 20002u);
}

// The texts of records a table has taken go back to the system page by
// page: those pages are no longer resident, the later records read whole.
TEST_F(CsvListingTest, ReleasedRecordsGiveTheirPagesBackAndTheRestReadWhole) {
  // Rows are numbered from 1 because record 0 is the header; record r then holds the number r,
  // which the last loop relies on.
  std::string csv = "n,name\n";
  for (int r = 1; r <= 20000; ++r) csv += std::to_string(r) + ",name " + std::to_string(r) + "\n";
  host::Listing listing;
  ASSERT_EQ(host::listing_build(write("rel.csv", csv), "", {}, {}, &listing), ST_OK);
  host::CsvData& data = listing.data;
  const auto page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  // Counts the resident pages that lie wholly inside the range, since a page at either edge may
  // hold other data and mincore needs an aligned start. With pages of 4096 bytes, addresses 5000
  // to 20000 are narrowed to 8192 to 16384, two pages. The range must span at least one page
  // boundary, or the unsigned subtraction would wrap.
  const auto resident = [&](size_t from, size_t to) {
    const auto base = reinterpret_cast<uintptr_t>(data.bytes.data());
    const uintptr_t first = (base + from + page - 1) / page * page;
    const uintptr_t last = (base + to) / page * page;
    std::vector<unsigned char> pages((last - first) / page);
    EXPECT_EQ(mincore(reinterpret_cast<void*>(first), last - first, pages.data()), 0);
    return static_cast<size_t>(
        std::count_if(pages.begin(), pages.end(), [](unsigned char p) { return (p & 1) != 0; }));
  };
  const size_t cut = data.record_start(15000);
  ASSERT_GT(cut, 4 * page);
  // The pages must be seen as resident first; otherwise a count of zero after the release would
  // prove nothing.
  EXPECT_GT(resident(0, cut), 0u);
  // Record 0 releases nothing, and the step back to 14000 after 15000 must change nothing: the
  // mark stays at 15000.
  for (const size_t record : {size_t{0}, size_t{9000}, size_t{15000}, size_t{14000}}) {
    data.release_before(record);  // only ever forward
  }
  EXPECT_EQ(data.released, 15000u);
  EXPECT_EQ(resident(0, cut), 0u);
  // Starts at the very record where the release stopped. Its first bytes may share a page with
  // released ones, so a release rounded up instead of down would show here as a wrong field.
  for (size_t r = 15000; r <= 20000; ++r) {
    ASSERT_EQ(data.field(r, 0), std::to_string(r));
    ASSERT_EQ(data.field(r, 1), "name " + std::to_string(r));
  }
}

// A record of 64 KiB or more keeps every field end as an offset in the
// buffer: the fields before, inside and after it read as written.
TEST_F(CsvListingTest, AVeryLongRecordKeepsItsFields) {
  // 70,000 characters exceed 65,535, the largest offset two bytes can hold. The wide field is
  // tried as the last field of a record, as the first one with a quoted field behind it, and as
  // the header itself.
  const std::string wide(70000, 'w');
  const struct {
    std::string text;
    std::vector<std::string> fields;
  } cases[] = {
      {"a,b\nx," + wide + "\ny,z\n", {"a", "b", "x", wide, "y", "z"}},
      {"a,b\n" + wide + ",\"q\"\"\"\n,\n", {"a", "b", wide, "q\"", "", ""}},
      {wide + "\n1\n", {wide, "1"}},
  };
  for (const auto& c : cases) {
    host::CsvData copy, in_place;
    host::CsvFault fault;
    ASSERT_TRUE(host::csv_parse(c.text, &copy, &fault));
    ASSERT_TRUE(host::csv_parse_in_place(c.text, &in_place));
    // Confirms that the wide offsets are in use; without this the comparisons could pass without
    // touching the case under test.
    EXPECT_FALSE(copy.long_ends.empty());
    EXPECT_EQ(in_place.field_ends(), copy.field_ends());
    ASSERT_EQ(copy.records() * copy.columns, c.fields.size());
    for (size_t i = 0; i < c.fields.size(); ++i) {
      // The expected fields are one flat list in reading order: with two columns, index 3 is
      // record 1, column 1, the wide field of the first case.
      EXPECT_EQ(copy.field(i / copy.columns, i % copy.columns), c.fields[i]) << i;
      EXPECT_EQ(in_place.field(i / copy.columns, i % copy.columns), c.fields[i]) << i;
    }
  }
}

// A numeric cell's value is the number its text reads as, bit for bit
// (the sign of a zero too), whichever way the listing reads it.
TEST_F(CsvListingTest, CellValuesAreTheNumbersTheirTextsRead) {
  // Each text that is not empty has two decimals, which keeps the column numeric, and the empty
  // one tests a missing cell in the middle of it. The second column is a 16-digit whole number, so
  // values with and without decimals are both read.
  const char* const texts[] = {"-0.00",     "0.10", "1234567890123.45",
                               "-98765.43", "0.07", "9999999999999.99",
                               "100000.00", "",     "-0.01"};
  std::string csv = "v,w\n";
  for (const char* t : texts) csv += std::string(t) + ",1234567890123456\n";
  host::Listing listing;
  ASSERT_EQ(host::listing_build(write("numbers.csv", csv), "", {}, {}, &listing), ST_OK);
  ASSERT_EQ(listing.columns.size(), 2u);
  ASSERT_TRUE(listing.columns[0].numeric);
  ASSERT_TRUE(listing.columns[1].numeric);
  for (size_t r = 0; r < std::size(texts); ++r) {
    SCOPED_TRACE(texts[r]);
    for (const host::ListingColumn& column : listing.columns) {
      // Record 0 is the header, so the text at index r is found in record r + 1.
      const host::ListingCell cell = listing.cell(r + 1, column);
      const std::string_view text = cell.text;
      EXPECT_EQ(cell.missing, text.empty());
      if (text.empty()) continue;
      double expected = 0;
      // from_chars gives the double nearest to the text whatever the locale, which makes it the
      // reference for the listing's own reading.
      std::from_chars(text.data(), text.data() + text.size(), expected);
      // Compares the bits because -0.0 == 0.0 is true, so an ordinary comparison would not notice
      // a lost sign in "-0.00".
      uint64_t got_bits = 0, expected_bits = 0;
      std::memcpy(&got_bits, &cell.value, sizeof got_bits);
      std::memcpy(&expected_bits, &expected, sizeof expected_bits);
      EXPECT_EQ(got_bits, expected_bits) << cell.value << " " << expected;
    }
  }
}

TEST_F(CsvListingTest, ByGroupsAreRunsAndTheColumnLeavesTheTable) {
  // The E after W is not joined to the first two: a group ends when the value changes, so E, E, W,
  // E gives three groups, two of them with the byline region=E. Group records count from 1, after
  // the header.
  const std::string file = write("g.csv", "region,item,n\nE,a,1\nE,b,2\nW,c,3\nE,d,4\n");
  host::Listing listing;
  ASSERT_EQ(host::listing_build(file, "region", {"T"}, {"F"}, &listing), ST_OK);
  ASSERT_EQ(listing.groups.size(), 3u);
  EXPECT_EQ(listing.byline(listing.groups[0]), "region=E");
  EXPECT_EQ(listing.groups[0].records, (std::vector<size_t>{1, 2}));
  EXPECT_EQ(listing.byline(listing.groups[2]), "region=E");
  ASSERT_EQ(listing.columns.size(), 2u);
  EXPECT_EQ(listing.columns[0].name, "item");
  // Batch lines: columns as wide as their longest field, numbers to the right.
  const std::vector<host::BatchLine> lines = host::listing_batch_lines(listing, listing.groups[0]);
  // One title, one header, two records and one footnote make the five lines, and their kinds and
  // controls are joined into two strings so that each sequence is compared at once.
  ASSERT_EQ(lines.size(), 5u);
  const std::string kinds = {lines[0].kind, lines[1].kind, lines[2].kind, lines[3].kind,
                             lines[4].kind};
  const std::string controls = {lines[0].control, lines[1].control, lines[2].control,
                                lines[3].control, lines[4].control};
  EXPECT_EQ(kinds, "thddf");
  EXPECT_EQ(controls, "10  0");
  // item is four wide and n is one, with two blanks between them, so "a" is followed by three
  // blanks of padding and the two between columns before its 1.
  EXPECT_EQ(lines[1].text, "item  n");
  EXPECT_EQ(lines[2].text, "a     1");
}

}  // namespace
}  // namespace qor::testing_store
