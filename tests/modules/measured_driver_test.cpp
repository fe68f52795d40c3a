// The measured output driver through the host: system title containers
// from the title store, page set-up, options, paragraph skips, the date
// and page-number blocks, bylines, procedure titles and view starts, each
// checked by the events its document sends (the event log's lines).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "common/abi/measured.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/measured/furniture.h"
#include "host/measured/markup_document.h"
#include "host/measured/title_brackets.h"
#include "host/output/output.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

using host::measured::PageEvent;

// A title store line of number 1 with its text and no options yet.
host::TitleStoreLine line_of(const char* text) {
  host::TitleStoreLine line;
  line.number = 1;
  line.text = text;
  return line;
}

// A "T" entry of an option stream: a piece of the line's text.
void piece(host::TitleStoreLine* line, int32_t offset, int32_t length) {
  uint8_t e[64] = {'T'};
  std::memcpy(e + 4, &offset, 4);
  std::memcpy(e + 8, &length, 4);
  line->options.insert(line->options.end(), e, e + 64);
}

class MeasuredDriverTest : public ModulesTest {
 protected:
  void SetUp() override {
    ModulesTest::SetUp();
    host::option_set_by_name("GENERIC", "1");
    host::title_store_clear();
    host::style_elements_reset();
    for (int32_t option : {OPT_DATE, OPT_NUMBER, OPT_BYLINE}) host::option_set(option, "1");
    host::option_set(OPT_ORIENTATION, "PORTRAIT");
    ASSERT_EQ(host::object_new("MEASURED", "oda", &driver_), ST_OK);
    // The driver's options open its document (a PDF in a folder of the
    // test's own); its events are then taken here.
    char folder[] = "/tmp/qor-driver-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    folder_ = folder;
    const std::string pdf = folder_ + "/out.pdf";
    ASSERT_EQ(call(driver_, MID_DESTINATION_OPTIONS,
                   {arg_text(ARG_BODY_FILE, pdf.data(), static_cast<uint32_t>(pdf.size()))}),
              ST_OK);
    doc_ = host::driver_part(driver_)->document;
    ASSERT_NE(doc_, nullptr);
    host::measured::markup_document_sink_set(doc_, [this](const PageEvent& e) {
      events_.push_back(host::measured::page_event_line(e));
      return ST_OK;
    });
    layout_ = markup_document_part(doc_)->doc_state->layout;
    events_.clear();
    host::host_records_clear();
  }
  void TearDown() override {
    host::object_destroy(driver_);
    std::filesystem::remove_all(folder_);
    host::title_store_clear();
    host::style_elements_reset();
  }

  // Title or footnote lines through the driver's option brackets.
  void lines(char letter, std::vector<std::pair<int32_t, std::string>> texts) {
    for (const auto& [n, text] : texts) {
      host::TitleStoreLine line;
      host::TitleBracketError error;
      ASSERT_TRUE(host::title_brackets_parse(text, &line, &error)) << text << ": " << error.why;
      line.number = n;
      host::title_store_set(letter, line);
    }
  }
  Status call(void* object, int32_t number, std::vector<ArgRecord> records) {
    return invoke_method(object, nullptr, number, static_cast<int32_t>(records.size()),
                         records.empty() ? nullptr : records.data());
  }
  Status container(int32_t kind, std::vector<ArgRecord> more = {}) {
    more.insert(more.begin(), {arg_int(ARG_MAIN, kind), arg_int(ARG_MAIN, 0)});
    return call(driver_, MID_SYSTEM_TITLES, more);
  }
  // The events whose line starts with the prefix.
  std::vector<std::string> with(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& e : events_) {
      if (e.rfind(prefix, 0) == 0) out.push_back(e);
    }
    return out;
  }
  size_t count(const std::string& prefix) const { return with(prefix).size(); }
  bool has_message(int32_t group, int32_t number) const {
    for (const host::Recorded& r : host::host_records()) {
      if (r.group == group && r.number == number) return true;
    }
    return false;
  }
  // The value of key=value in an event line ("" when absent).
  static std::string value(const std::string& line, const std::string& key) {
    const size_t at = line.find(" " + key + "=");
    if (at == std::string::npos) return "";
    const size_t start = at + key.size() + 2;
    if (line[start] == '"') return line.substr(start + 1, line.find('"', start + 1) - start - 1);
    return line.substr(start, line.find(' ', start) - start);
  }

  std::string folder_;
  void* driver_ = nullptr;
  void* doc_ = nullptr;
  PageLayoutState* layout_ = nullptr;
  std::vector<std::string> events_;
};

// --- the container writer (779 in mode 0)

TEST_F(MeasuredDriverTest, ContainerColumnsWidthsAndEmptyCellsFollowTheJustifiedPieces) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, std::string>> titles;
    int32_t reserve;
    std::vector<std::string> specs;  // the column width texts
    std::vector<std::string> cells;  // per line cell: text|675|842 (empty cells: "-|675")
  };
  const Case cases[] = {
      {"left and right", {{1, "[j=l]A[j=r]B"}}, 0, {"50%", "50%"}, {"A|50/5|", "B|50/5|"}},
      {"left and right with a reserve",
       {{1, "[j=l]A[j=r]B"}},
       20,
       {"50%", "50%"},
       {"A|40/5|", "B|40/5|"}},
      {"centred line, then left centre right",
       {{1, "[j=c]Mid"}, {2, "[j=l]L[j=c]C[j=r]R"}},
       0,
       {"33%", "17%", "17%", "33%"},
       {"Mid||4", "L|33/5|", "C|34/5|2", "R|33/5|"}},
      {"centre and right: an empty cell first",
       {{1, "[j=l]L[j=c]C[j=r]R"}, {2, "[j=c]C2[j=r]R2"}},
       0,
       {"33%", "17%", "17%", "33%"},
       {"L|33/5|", "C|34/5|2", "R|33/5|", "-|33/5", "C2|34/5|2", "R2|33/5|"}},
      {"one plain line", {{1, "Plain"}}, 0, {"100%"}, {"Plain||"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::title_store_clear();
    events_.clear();
    lines('T', c.titles);
    ASSERT_EQ(container(0, {arg_int(ARG_TITLE_RESERVE, c.reserve)}), ST_OK);
    std::vector<std::string> specs;
    for (const std::string& e : with("title_container_spec one")) specs.push_back(value(e, "3772"));
    EXPECT_EQ(specs, c.specs);
    std::vector<std::string> cells;
    for (const std::string& e : events_) {
      if (e.rfind("system_title start", 0) == 0) {
        cells.push_back(value(e, "287") + "|" + value(e, "675") + "|" + value(e, "842"));
      } else if (e.rfind("system_title one", 0) == 0) {
        cells.push_back("-|" + value(e, "675"));
      }
    }
    EXPECT_EQ(cells, c.cells);
  }
}

TEST_F(MeasuredDriverTest, AMissingTitleLineIsAnEmptyRowOfItsStyleElement) {
  lines('T', {{1, "One"}, {3, "Three"}});
  ASSERT_EQ(container(0), ST_OK);
  const auto empty = with("system_title one");
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(value(empty[0], "380"), "SystemTitle2");
  // The empty row stands between the two lines.
  const auto at = [&](const std::string& text) {
    return std::find_if(events_.begin(), events_.end(),
                        [&](const std::string& e) { return e.find(text) != std::string::npos; }) -
           events_.begin();
  };
  EXPECT_LT(at("\"One\""), at("system_title one"));
  EXPECT_LT(at("system_title one"), at("\"Three\""));
  // From the last line upward no gap rows are written.
  events_.clear();
  ASSERT_EQ(container(0, {arg_int(ARG_LINES_UPWARD, 1)}), ST_OK);
  EXPECT_EQ(count("system_title one"), 0u);
  EXPECT_LT(at("\"Three\""), at("\"One\""));
}

TEST_F(MeasuredDriverTest, FootnotesAreBottomAligned) {
  lines('F', {{1, "[j=l]A[j=l]B[j=r]R"}});
  ArgRecord written = arg_int(ARG_FOOTNOTES_WRITTEN, 0);
  ASSERT_EQ(container(1, {written}), ST_OK);
  // Line 1 holds the first left group alone, line 2 the second with the right group.
  std::vector<std::vector<std::string>> rows;
  for (const std::string& e : events_) {
    if (e.rfind("title_container_row start", 0) == 0) rows.emplace_back();
    if (e.rfind("system_footer start", 0) == 0) rows.back().push_back(value(e, "287"));
  }
  const std::vector<std::vector<std::string>> expected = {{"A"}, {"B", "R"}};
  EXPECT_EQ(rows, expected);
  // The first line's single group spans both columns: no empty cell.
  EXPECT_EQ(count("system_footer one"), 0u);
  // Footnotes in mode 0 are made once until titles are made again.
  events_.clear();
  ASSERT_EQ(container(1), ST_OK);
  EXPECT_TRUE(events_.empty());
  lines('T', {{1, "T"}});
  ASSERT_EQ(container(0), ST_OK);
  events_.clear();
  ASSERT_EQ(container(1), ST_OK);
  EXPECT_EQ(count("system_footer_group start"), 1u);
}

TEST_F(MeasuredDriverTest, NoTitlesSendNoSystemTitlesAndTheWrittenFlagStaysClear) {
  std::vector<ArgRecord> args = {arg_int(ARG_MAIN, 0), arg_int(ARG_MAIN, 0),
                                 arg_int(ARG_FOOTNOTES_WRITTEN, 9)};
  ASSERT_EQ(invoke_method(driver_, nullptr, MID_SYSTEM_TITLES, 3, args.data()), ST_OK);
  EXPECT_EQ(count("no_system_titles one"), 1u);
  EXPECT_EQ(args[2].as_int(), 0);
  lines('T', {{1, "T"}});
  ASSERT_EQ(invoke_method(driver_, nullptr, MID_SYSTEM_TITLES, 3, args.data()), ST_OK);
  EXPECT_EQ(args[2].as_int(), 1);
}

TEST_F(MeasuredDriverTest, ModesThreeAndFourHandTheContainerToTheParent) {
  lines('T', {{1, "T"}});
  lines('F', {{1, "F"}});
  ASSERT_EQ(call(driver_, MID_SYSTEM_TITLES, {arg_int(ARG_MAIN, 0), arg_int(ARG_MAIN, 3)}), ST_OK);
  // The parent built the container in mode 0; then the anchor and the
  // "page_setup" start follow, and no second container.
  EXPECT_EQ(count("title_container start"), 1u);
  EXPECT_EQ(count("page_setup start"), 1u);
  EXPECT_EQ(count("page_setup finish"), 0u);
  events_.clear();
  ASSERT_EQ(call(driver_, MID_SYSTEM_TITLES, {arg_int(ARG_MAIN, 1), arg_int(ARG_MAIN, 4)}), ST_OK);
  EXPECT_EQ(count("system_footer_group start"), 1u);
  EXPECT_EQ(count("page_setup finish"), 1u);
  EXPECT_EQ(count("page_setup start"), 0u);
}

// --- title lines: option streams

TEST_F(MeasuredDriverTest, SegmentAttributesFollowTheOptions) {
  struct Case {
    const char* name;
    std::string title;
    std::vector<std::string> keys;  // key=value pairs expected in the first cell
    std::vector<std::string> absent;
  };
  const Case cases[] = {
      {"bold italic underline", "[bold][italic][underline=1]X", {"3411=5", "3412=1", "3898"}, {}},
      {"font with /b and /i", "[font=Courier/b/i]X", {"3409", "3411=5", "3412=1"}, {}},
      {"font /n cancels bold", "[bold]A[font=Courier/n]B", {}, {}},
      {"colour", "[colour=red]X", {"666"}, {}},
      {"height in points", "[height=20]X", {"3410=20/1"}, {}},
      {"link", "[link=https://example.org/a]X", {"551"}, {}},
      {"underline 0 stops inheritance", "[underline=1]A[j=r][underline=0]B", {"3898"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    host::title_store_clear();
    events_.clear();
    lines('T', {{1, c.title}});
    ASSERT_EQ(container(0), ST_OK);
    const auto cells = with("system_title start");
    ASSERT_FALSE(cells.empty());
    for (const std::string& k : c.keys) {
      EXPECT_NE(cells[0].find(" " + k), std::string::npos) << cells[0];
    }
  }
  // "/n" gives a segment that is not bold though the one before it is.
  host::title_store_clear();
  events_.clear();
  lines('T', {{1, "[bold]A[j=r][font=Courier/n]B"}});
  ASSERT_EQ(container(0), ST_OK);
  auto cells = with("system_title start");
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_NE(cells[0].find("3411=5"), std::string::npos);
  EXPECT_NE(cells[1].find("3411=0"), std::string::npos);
  EXPECT_EQ(cells[1].find("3411=5"), std::string::npos);
  // "U" of 0 gives no underline although the segment before was underlined.
  host::title_store_clear();
  events_.clear();
  lines('T', {{1, "[underline=1]A[j=r][underline=0]B"}});
  ASSERT_EQ(container(0), ST_OK);
  cells = with("system_title start");
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_NE(cells[0].find("3898"), std::string::npos);
  EXPECT_EQ(cells[1].find("3898"), std::string::npos);
  // The link text loses the delimiters the store keeps around it.
  host::title_store_clear();
  events_.clear();
  lines('T', {{1, "[link=https://example.org/a]X"}});
  ASSERT_EQ(container(0), ST_OK);
  EXPECT_EQ(value(with("system_title start")[0], "551"), "https://example.org/a");
}

TEST_F(MeasuredDriverTest, ABlankUnitLetterCountsOnlyWithGraphicsDefaults) {
  host::TitleStoreLine line = line_of("X");
  uint8_t h[64] = {'H'};
  const double ten = 10;
  std::memcpy(h + 8, &ten, sizeof ten);
  uint8_t i[64] = {'I'};
  i[3] = ' ';
  line.options.insert(line.options.end(), h, h + 64);
  line.options.insert(line.options.end(), i, i + 64);
  piece(&line, 0, 1);
  host::title_store_set('T', line);
  ASSERT_EQ(container(0), ST_OK);
  EXPECT_EQ(value(with("system_title start")[0], "3410"), "10/0");
  // With the defaults the blank letter is the options block's unit, and a
  // blank one there means unit 8 at twice the height.
  MarkupOdaPart* m = markup_oda_part(driver_);
  *m->driver_flags |= DRIVER_GRAPH_DEFAULTS;
  events_.clear();
  ASSERT_EQ(container(0), ST_OK);
  *m->driver_flags &= ~DRIVER_GRAPH_DEFAULTS;
  const std::string height = value(with("system_title start")[0], "3410");
  EXPECT_NE(height, "10/0");
  EXPECT_FALSE(height.empty());
}

TEST_F(MeasuredDriverTest, APieceWithoutAnOptionChangeExtendsThePreviousSegment) {
  host::TitleStoreLine line = line_of("HelloWorld");
  piece(&line, 0, 5);
  piece(&line, 5, 5);
  host::title_store_set('T', line);
  ASSERT_EQ(container(0), ST_OK);
  const auto cells = with("system_title start");
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(value(cells[0], "287"), "HelloWorld");
}

TEST_F(MeasuredDriverTest, OptionEntriesOutsideTheirTextAreRefusedAndLongFieldsCut) {
  host::TitleStoreLine line = line_of("Short");
  piece(&line, 3, 10);    // leaves the text
  piece(&line, -1, 2);    // before it
  piece(&line, 0, 5);     // the whole text
  uint8_t v[64] = {'V'};  // a link text of one character: empty
  const int32_t one = 1;
  std::memcpy(v + 16, &one, 4);
  v[24] = 'x';
  line.options.insert(line.options.begin(), v, v + 64);
  host::title_store_set('T', line);
  ASSERT_EQ(container(0), ST_OK);
  EXPECT_TRUE(has_message(990, 501));
  auto cells = with("system_title start");
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(value(cells[0], "287"), "Short");
  EXPECT_EQ(cells[0].find(" 551="), std::string::npos);
  // A font name beyond 256 characters is cut, with a message.
  host::title_store_clear();
  events_.clear();
  lines('T', {{1, "[font=" + std::string(300, 'F') + "]X"}});
  ASSERT_EQ(container(0), ST_OK);
  EXPECT_TRUE(has_message(990, 502));
  cells = with("system_title start");
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(value(cells[0], "3409").size(), 256u);
}

TEST_F(MeasuredDriverTest, TheLanguageTitleReplacesTheFirstLineWithoutTouchingTheStore) {
  host::TitleStoreLine line = line_of("Original");
  uint8_t e[64] = {'X'};
  const int32_t length = 8;
  std::memcpy(e + 8, &length, 4);
  line.options.assign(e, e + 64);
  host::title_store_set('T', line);
  host::option_set(OPT_LANGUAGE_CHANGE, "1");
  ASSERT_EQ(container(0), ST_OK);
  host::option_set(OPT_LANGUAGE_CHANGE, "0");
  const auto cells = with("system_title start");
  ASSERT_EQ(cells.size(), 1u);
  // The piece keeps its offset and length within the replacement text.
  EXPECT_EQ(value(cells[0], "287"), "Titles i");
  int32_t number = 1;
  const char* text = nullptr;
  int32_t text_length = 0;
  ASSERT_EQ(host_title_store_get('T', &number, &text, &text_length, nullptr, nullptr), ST_OK);
  EXPECT_EQ(std::string(text, static_cast<size_t>(text_length)), "Original");
}

// --- page set-up

TEST_F(MeasuredDriverTest, PageSetUpMakesFootnotesDatePageNumberPagebreakAndTitles) {
  lines('T', {{1, "Title"}});
  lines('F', {{1, "Foot"}});
  ASSERT_EQ(call(driver_, MID_PAGE_SETUP, {}), ST_OK);
  std::vector<std::string> order;
  for (const std::string& e : events_) {
    const std::string name = e.substr(0, e.find(' '));
    if ((name.rfind("make_", 0) == 0 || name == "pagebreak" || name == "titles" ||
         name == "parskip") &&
        (order.empty() || order.back() != name)) {
      order.push_back(name);
    }
  }
  const std::vector<std::string> expected = {"make_footnotes", "make_bodydate", "make_pageno",
                                             "pagebreak",      "make_titles",   "pagebreak",
                                             "parskip"};
  // Without start page on, the page ends its set-up with a paragraph skip.
  EXPECT_EQ(order, expected);
  EXPECT_EQ(value(with("pagebreak start")[0], "287"), "PAGENO*USEDATE*USENUM*");
  EXPECT_EQ(value(with("data start")[1], "287"), "\\x03{THISPAGE}");
  // The second page set-up changes nothing: no markers.
  events_.clear();
  ASSERT_EQ(call(driver_, MID_PAGE_SETUP, {}), ST_OK);
  EXPECT_EQ(value(with("pagebreak start")[0], "287"), "");
}

TEST_F(MeasuredDriverTest, PageSetUpEdgeCases) {
  lines('T', {{1, "Title"}});
  lines('F', {{1, "Foot"}});
  // A document inside a layout (4991 of 0 or more): nothing at all.
  ArgRecord depth = arg_int(ARG_LAYOUT_DEPTH, 0);
  ASSERT_EQ(object_set_attributes(doc_, 1, &depth), ST_OK);
  events_.clear();
  ASSERT_EQ(call(driver_, MID_PAGE_SETUP, {}), ST_OK);
  EXPECT_TRUE(events_.empty());
  depth = arg_int(ARG_LAYOUT_DEPTH, -1);
  ASSERT_EQ(object_set_attributes(doc_, 1, &depth), ST_OK);
  // 586 = 1: the marker object is made and let go, nothing else.
  ASSERT_EQ(call(driver_, MID_PAGE_SETUP, {arg_int(ARG_MARKER_ONLY, 1)}), ST_OK);
  EXPECT_TRUE(events_.empty());
  // A margin that lies inside the physical offset travels as 0, never below.
  MeasuredDocState* st = markup_document_part(doc_)->doc_state;
  const int32_t kept = st->margin_top;
  st->margin_top = -2000;
  events_.clear();
  ASSERT_EQ(call(driver_, MID_PAGE_SETUP, {}), ST_OK);
  EXPECT_EQ(value(with("pagebreak start")[0], "3908"), "0/2");
  st->margin_top = kept;
  events_.clear();
  // 2355: footnotes, but no pagebreak and no titles.
  ASSERT_EQ(call(driver_, MID_PAGE_SETUP, {arg_int(ARG_NO_HEADER, 1)}), ST_OK);
  EXPECT_EQ(count("make_footnotes start"), 1u);
  EXPECT_EQ(count("pagebreak"), 0u);
  EXPECT_EQ(count("make_titles"), 0u);
}

TEST_F(MeasuredDriverTest, ThreeColumnsOnANarrowBodyAreReduced) {
  MeasuredDocState* st = markup_document_part(doc_)->doc_state;
  st->body_width = 2 * 1440 + 100;  // two inches and a little
  ASSERT_EQ(call(driver_, MID_DESTINATION_OPTIONS, {arg_int(ARG_COLUMNS, 3)}), ST_OK);
  events_.clear();
  ASSERT_EQ(call(driver_, MID_PAGE_SETUP, {}), ST_OK);
  EXPECT_TRUE(has_message(580, 874));
  EXPECT_EQ(value(with("pagebreak start")[0], "3894"), "2");
  EXPECT_NE(value(with("pagebreak start")[0], "287").find("COLUMNS*"), std::string::npos);
  // A body narrower than an inch still takes one column.
  host::host_records_clear();
  st->body_width = 500;
  measured_oda_part(driver_)->columns = 3;
  measured_oda_part(driver_)->columns_in_effect = 0;
  events_.clear();
  ASSERT_EQ(call(driver_, MID_PAGE_SETUP, {}), ST_OK);
  EXPECT_EQ(value(with("pagebreak start")[0], "3894"), "1");
  EXPECT_EQ(st->regions[st->current_region].width, 500);
}

TEST_F(MeasuredDriverTest, WithoutABodyDateElementOnlyThePageNumberIsMade) {
  host::style_element_drop("BodyDate");
  ASSERT_EQ(call(driver_, MID_PAGE_SETUP, {}), ST_OK);
  EXPECT_EQ(count("make_bodydate"), 0u);
  EXPECT_EQ(count("make_pageno start"), 1u);
  // With the date option off, the pair is sent with nothing between.
  host::style_elements_reset();
  host::option_set(OPT_DATE, "0");
  events_.clear();
  ASSERT_EQ(call(driver_, MID_PAGE_SETUP, {}), ST_OK);
  const auto it = std::find(events_.begin(), events_.end(), "make_bodydate start");
  ASSERT_NE(it, events_.end());
  EXPECT_EQ(*(it + 1), "make_bodydate finish");
  EXPECT_NE(value(with("pagebreak start")[0], "287").find("USEDATE*"), std::string::npos);
}

TEST_F(MeasuredDriverTest, RefreshObjectBeginAndTheSmallMethods) {
  lines('T', {{1, "Title"}});
  lines('F', {{1, "Foot"}});
  // A page set-up with 2481 refreshes: date, page number, footnotes and
  // titles again, then "purge_titles_footnotes"; no "pagebreak".
  ASSERT_EQ(call(driver_, MID_PAGE_SETUP, {arg_int(ARG_REFRESH, 1)}), ST_OK);
  EXPECT_EQ(count("pagebreak"), 0u);
  EXPECT_EQ(count("make_pageno start"), 1u);
  EXPECT_EQ(count("system_footer_group start"), 1u);
  EXPECT_EQ(count("system_title_group start"), 1u);
  EXPECT_EQ(count("purge_titles_footnotes one"), 1u);
  // An output object begins: the heights go to the parent; a document that
  // reports 2648 refuses it.
  EXPECT_EQ(call(driver_, MID_OBJECT_BEGIN, {arg_int(ARG_NO_SETUP, 1)}), ST_OK);
  ArgRecord busy = arg_int(ARG_DOC_2648, 1);
  ASSERT_EQ(object_set_attributes(doc_, 1, &busy), ST_OK);
  EXPECT_EQ(call(driver_, MID_OBJECT_BEGIN, {}), ST_OUTPUT_FAILED);
  busy = arg_int(ARG_DOC_2648, 0);
  ASSERT_EQ(object_set_attributes(doc_, 1, &busy), ST_OK);
  // 3738 copies the rows per page; 4568 hands its value to the document.
  ArgRecord rows = arg_int(ARG_ROWS_PER_PAGE, 40);
  ASSERT_EQ(object_set_attributes(driver_, 1, &rows), ST_OK);
  ASSERT_EQ(call(driver_, MID_ROWS_PER_PAGE, {}), ST_OK);
  EXPECT_EQ(layout_->fixed_rows_per_page, 40);
  ASSERT_EQ(call(driver_, MID_DOC_ATTRIBUTE_4568, {arg_int(ARG_MAIN, 7)}), ST_OK);
  ArgRecord value_4568 = arg_int(ARG_DOC_4568, 0);
  ASSERT_EQ(object_get_attributes(doc_, 1, &value_4568), ST_OK);
  EXPECT_EQ(value_4568.as_int(), 7);
  EXPECT_EQ(call(driver_, MID_DRIVER_5178, {}), ST_OK);
}

// --- options and paragraph skips

TEST_F(MeasuredDriverTest, StartPageOptions) {
  ASSERT_EQ(call(driver_, MID_DESTINATION_OPTIONS, {arg_int(ARG_START_ON, 1)}), ST_OK);
  ASSERT_EQ(call(driver_, MID_DESTINATION_OPTIONS, {arg_int(ARG_START_ON, 1)}), ST_OK);
  EXPECT_EQ(count("startpage one"), 1u);
  EXPECT_EQ(value(with("startpage one")[0], "577"), "ON");
  // NOW always sends "startpage" and forces a page set-up with titles;
  // user text given with it waits for the next page set-up.
  events_.clear();
  ASSERT_EQ(call(driver_, MID_DESTINATION_OPTIONS,
                 {arg_int(ARG_START_NOW, 1), arg_text(ARG_TITLE_TEXT, "Later")}),
            ST_OK);
  EXPECT_EQ(value(with("startpage one")[0], "577"), "NOW");
  EXPECT_EQ(count("pagebreak start"), 1u);
  EXPECT_EQ(count("data start 287=\"Later\""), 0u);
  // The set-up after a forced page only sends the page's anchor; the next
  // one writes the text.
  events_.clear();
  ASSERT_EQ(call(driver_, MID_PAGE_SETUP, {}), ST_OK);
  EXPECT_EQ(count("anchor one"), 1u);
  EXPECT_EQ(count("data start 287=\"Later\""), 0u);
  ASSERT_EQ(call(driver_, MID_PAGE_SETUP, {}), ST_OK);
  EXPECT_EQ(count("data start 287=\"Later\""), 1u);
  // The fixed furniture is measured once per document.
  EXPECT_EQ(count("make_contents_title start"), 0u);
}

// What the driver tells a table: the space a row keeps between panels, the
// break hint and the paragraph skips, each with its default and kept as set.
TEST_F(MeasuredDriverTest, TableAttributesReadAndWrite) {
  struct Case {
    int16_t key;
    int32_t initial;
    int32_t set;
  };
  for (const Case& c :
       {Case{ARG_ROW_PANEL_SPACE, 0, 30}, Case{ARG_BREAK_HINT, 0, -4}, Case{ARG_SKIP_371, -1, 2}}) {
    SCOPED_TRACE(c.key);
    ArgRecord r = arg_int(c.key, 12345);
    ASSERT_EQ(object_get_attributes(driver_, 1, &r), ST_OK);
    EXPECT_EQ(r.as_int(), c.initial);
    r = arg_int(c.key, c.set);
    ASSERT_EQ(object_set_attributes(driver_, 1, &r), ST_OK);
    r = arg_int(c.key, 0);
    ASSERT_EQ(object_get_attributes(driver_, 1, &r), ST_OK);
    EXPECT_EQ(r.as_int(), c.set);
  }
}

TEST_F(MeasuredDriverTest, ParagraphSkips) {
  layout_->parskip_height = 240;
  measured_oda_part(driver_)->parskip_state = -1;
  ASSERT_EQ(call(driver_, MID_PARSKIP, {arg_int(ARG_PARSKIP_LINES, 2)}), ST_OK);
  EXPECT_EQ(count("parskip"), 0u);
  EXPECT_EQ(measured_oda_part(driver_)->parskip_state, 0);
  measured_oda_part(driver_)->parskip_state = -1;
  ASSERT_EQ(
      call(driver_, MID_PARSKIP, {arg_int(ARG_PARSKIP_LINES, 2), arg_int(ARG_PARSKIP_FORCE, 1)}),
      ST_OK);
  EXPECT_EQ(count("parskip one"), 2u);
  EXPECT_EQ(measured_oda_part(driver_)->parskip_state, -1);
  // While a byline is measured each skip counts in the body and the byline.
  layout_->furniture_kind = FURNITURE_BYLINE;
  layout_->body_used = layout_->byline_height = 0;
  ASSERT_EQ(
      call(driver_, MID_PARSKIP, {arg_int(ARG_PARSKIP_LINES, 3), arg_int(ARG_PARSKIP_FORCE, 1)}),
      ST_OK);
  EXPECT_EQ(layout_->body_used, 720);
  EXPECT_EQ(layout_->byline_height, 720);
  layout_->furniture_kind = FURNITURE_BODY;
  // A count of 0 changes nothing.
  events_.clear();
  ASSERT_EQ(call(driver_, MID_PARSKIP, {arg_int(ARG_PARSKIP_LINES, 0)}), ST_OK);
  EXPECT_TRUE(events_.empty());
}

// --- bylines, procedure titles, views

TEST_F(MeasuredDriverTest, Bylines) {
  const std::string long_text(1025, 'b');
  ArgRecord marker = arg_int(ARG_BYLINE_MARKER, 0);
  std::vector<ArgRecord> args = {
      arg_text(ARG_TEXT, long_text.data(), static_cast<uint32_t>(long_text.size())), marker};
  ASSERT_EQ(invoke_method(driver_, nullptr, MID_BYLINE, 2, args.data()), ST_OK);
  const auto data = with("data start");
  ASSERT_EQ(data.size(), 1u);
  EXPECT_EQ(value(data[0], "287").size(), 1024u);
  EXPECT_EQ(args[1].as_int(), 1);
  // The second byline of a page comes after a paragraph skip of its own.
  events_.clear();
  ASSERT_EQ(call(driver_, MID_BYLINE, {arg_text(ARG_TEXT, "second")}), ST_OK);
  EXPECT_EQ(count("parskip one"), 2u);
  // With the byline option off only the pair is sent; the marker is still set.
  host::option_set(OPT_BYLINE, "0");
  events_.clear();
  args[1] = arg_int(ARG_BYLINE_MARKER, 0);
  ASSERT_EQ(invoke_method(driver_, nullptr, MID_BYLINE, 2, args.data()), ST_OK);
  const std::vector<std::string> pair = {"make_byline start", "make_byline finish"};
  EXPECT_EQ(events_, pair);
  EXPECT_EQ(args[1].as_int(), 1);
}

struct TitleItems {
  std::vector<void*> items;
  std::vector<std::string> texts;
  TitleItemList list{};
  ~TitleItems() {
    for (void* i : items) host::object_destroy(i);
  }
  void add(const std::string& text) {
    texts.reserve(64);
    texts.push_back(text);
    void* item = nullptr;
    ASSERT_EQ(host::object_new("TEMPLATE", "TITLE", &item), ST_OK);
    ArgRecord r =
        arg_text(ARG_TITLE_TEXT, texts.back().data(), static_cast<uint32_t>(texts.back().size()));
    ASSERT_EQ(object_set_attributes(item, 1, &r), ST_OK);
    items.push_back(item);
    list = TitleItemList{static_cast<int32_t>(items.size()), 0, items.data()};
  }
};

TEST_F(MeasuredDriverTest, ProcedureTitlesAndMessageBanners) {
  TitleItems titles;
  for (int i = 1; i <= 11; ++i) titles.add("Title " + std::to_string(i));
  titles.add("   ");
  std::rotate(titles.items.begin(), titles.items.end() - 1, titles.items.end());
  titles.list.items = titles.items.data();
  ASSERT_EQ(call(driver_, MID_TITLE_LINES, {arg_pointer(ARG_TITLE_LIST, &titles.list)}), ST_OK);
  // A blank title does not use up any of the ten.
  EXPECT_EQ(count("data start 287=\"Title "), 10u);
  EXPECT_EQ(count("data start 287=\"Title 11\""), 0u);

  struct Case {
    const char* text;
    const char* banner;  // "" for none
    const char* content;
    const char* body;
  };
  const Case cases[] = {
      {"%1zSomething failed", "ErrorBanner", "ErrorContent", "Something failed"},
      {"%4zFatal", "FatalBanner", "FatalContent", "Fatal"},
      {"Note: %3zlater", "NoteBanner", "NoteContent", "later"},
      {"%%3z literal", "", "ProcTitle", "%%3z literal"},
      {"plain after a prefix", "", "ProcTitle", "plain after a prefix"},
  };
  TitleItems messages;
  for (const Case& c : cases) messages.add(c.text);
  events_.clear();
  ASSERT_EQ(call(driver_, MID_TITLE_LINES,
                 {arg_pointer(ARG_TITLE_LIST, &messages.list), arg_int(ARG_MESSAGE_LINES, 1)}),
            ST_OK);
  std::vector<std::string> data = with("data start");
  size_t at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    if (*c.banner != '\0') {
      ASSERT_LT(at, data.size());
      EXPECT_EQ(value(data[at], "380"), c.banner);
      ++at;
    }
    ASSERT_LT(at, data.size());
    EXPECT_EQ(value(data[at], "380"), c.content);
    EXPECT_EQ(value(data[at], "287"), c.body);
    ++at;
  }
}

TEST_F(MeasuredDriverTest, ViewStartsSkipOrBreakThePage) {
  void* by_view = nullptr;
  ASSERT_EQ(host::object_new("MEASURED", "by_view", &by_view), ST_OK);
  void* table_view = nullptr;
  ASSERT_EQ(host::object_new("MEASURED", "table_view", &table_view), ST_OK);
  MarkupOdaPart* m = markup_oda_part(driver_);
  layout_->parskip_height = 200;
  layout_->remaining_height = 10000;
  layout_->byline_height = 0;
  m->break_lines = 6;
  m->skip_lines = 1;
  // 5 lines left: the view starts a new page.
  layout_->body_used = 10000 - 5 * 200;
  ASSERT_EQ(call(driver_, MID_VIEW_INIT,
                 {arg_object(ARG_MAIN, nullptr), arg_object(ARG_MAIN, table_view)}),
            ST_OK);
  ASSERT_EQ(count("implicit_pagebreak one"), 1u);
  EXPECT_EQ(value(with("implicit_pagebreak")[0], "287"), "FLUSH");
  EXPECT_EQ(layout_->body_used, 0);
  // With nothing on the page it never does; it skips a line.
  events_.clear();
  ASSERT_EQ(call(driver_, MID_VIEW_INIT,
                 {arg_object(ARG_MAIN, nullptr), arg_object(ARG_MAIN, table_view)}),
            ST_OK);
  EXPECT_EQ(count("implicit_pagebreak"), 0u);
  EXPECT_EQ(count("parskip one"), 1u);
  // A by-group's view gets neither.
  events_.clear();
  layout_->body_used = 10000 - 5 * 200;
  ASSERT_EQ(
      call(driver_, MID_VIEW_INIT, {arg_object(ARG_MAIN, nullptr), arg_object(ARG_MAIN, by_view)}),
      ST_OK);
  EXPECT_TRUE(events_.empty());
  host::object_destroy(by_view);
  host::object_destroy(table_view);
}

TEST_F(MeasuredDriverTest, ByGroupObjectsAreAnnouncedOnce) {
  TitleItems objects;
  objects.add("a");
  objects.add("b");
  // Traced, every 780 writes "Entered.": two objects the first time, none
  // the second.
  *measured_oda_part(driver_)->trace_flags = 1;
  std::vector<size_t> entered;
  for (int round = 0; round < 2; ++round) {
    host::host_records_clear();
    ASSERT_EQ(call(driver_, MID_CONTENTS_LIST,
                   {arg_int(ARG_MAIN, 0), arg_int(ARG_MAIN, 0), arg_int(ARG_MESSAGE_LINES, 1),
                    arg_pointer(ARG_OBJECT_LIST, &objects.list)}),
              ST_OK);
    entered.push_back(static_cast<size_t>(
        std::count_if(host::host_records().begin(), host::host_records().end(),
                      [](const host::Recorded& r) { return r.text == "Entered."; })));
  }
  *measured_oda_part(driver_)->trace_flags = 0;
  const std::vector<size_t> expected = {3, 1};
  EXPECT_EQ(entered, expected);
}

}  // namespace
}  // namespace qor::testing
