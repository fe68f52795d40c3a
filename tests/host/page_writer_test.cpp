// The page writer's furniture: title containers laid out as they arrive
// with their heights in the page layout state, the header and footer of
// every page, page numbers from "pagebreak", and a new page at "titles"
// only when the open page holds body content.
#include "host/measured/page_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/abi/measured.h"
#include "host/host.h"

namespace qor::host::measured {
namespace {

// A number of -1 marks an event sent by name alone, as the make_... pairs and "bodytbl" are below.
PageEvent ev(std::string name, EventPart part, std::vector<EventArg> args = {},
             int32_t number = -1) {
  PageEvent e;
  e.name = std::move(name);
  e.part = part;
  e.number = number;
  e.args = std::move(args);
  return e;
}
EventArg text(int16_t key, std::string value) {
  EventArg a{key, 't'};
  a.text = std::move(value);
  return a;
}
EventArg integer(int16_t key, int64_t value) {
  EventArg a{key, 'i'};
  a.integer = value;
  return a;
}

class PageWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host_start();
    // mkdtemp writes the chosen name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char name[] = "/tmp/qor-writer-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    folder_ = name;
    // The writer and the test share `layout_` through this pointer: the test sets the furniture
    // kind there and reads the heights back from it.
    state_.layout = &layout_;
    PageWriterOptions options;
    options.pdf = folder_ + "/w.pdf";
    writer_ = std::make_unique<PageWriter>(options);
    writer_->attach_state(&state_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  // A failed ASSERT leaves this helper alone; the calling test goes on to its next event.
  void send(const PageEvent& e) { ASSERT_EQ(writer_->event(e), ST_OK); }
  // A container of one row and one cell, in a make_... pair.
  void furniture(const std::string& pair, int32_t cell_event, const std::string& words) {
    send(ev(pair, EventPart::Start));
    send(ev("title_container", EventPart::Start, {}, EVM_TITLE_CONTAINER));
    send(
        ev("title_container_spec", EventPart::One, {text(3772, "100%")}, EVM_TITLE_CONTAINER_SPEC));
    send(ev("title_container_row", EventPart::Start, {}, EVM_TITLE_CONTAINER_ROW));
    // Title and footer cells have the same name and arguments, so `cell_event` is what tells them
    // apart within the container.
    send(ev("cell", EventPart::Start, {text(287, words), text(273, "C")}, cell_event));
    send(ev("cell", EventPart::Finish, {}, cell_event));
    send(ev("title_container_row", EventPart::Finish, {}, EVM_TITLE_CONTAINER_ROW));
    send(ev("title_container", EventPart::Finish, {}, EVM_TITLE_CONTAINER));
    send(ev(pair, EventPart::Finish));
  }
  // Each furniture kind is set before the events it applies to. The footnotes and the page number
  // text come before "pagebreak", the titles between its start and finish, and "titles" last, once
  // the whole set-up is known.
  void page_setup(int32_t number, const std::string& title) {
    layout_.furniture_kind = FURNITURE_FOOTNOTES;
    furniture("make_footnotes", EVM_SYSTEM_FOOTER, "Foot words");
    layout_.furniture_kind = FURNITURE_DATE_PAGE;
    send(ev("make_pageno", EventPart::Start));
    // The brace is not a hexadecimal digit, so the \x03 escape ends before it. The number itself
    // arrives with the "pagebreak" that follows, so the text cannot be completed yet.
    send(ev("data", EventPart::Start, {text(287, "Page \x03{THISPAGE}")}));
    send(ev("make_pageno", EventPart::Finish));
    send(ev("pagebreak", EventPart::Start, {integer(3889, number)}, EVM_PAGEBREAK));
    layout_.furniture_kind = FURNITURE_TITLES;
    furniture("make_titles", EVM_SYSTEM_TITLE, title);
    // The kind goes back to body here so that the "bodytbl" events sent after the set-up are not
    // taken under the titles kind.
    layout_.furniture_kind = FURNITURE_BODY;
    send(ev("pagebreak", EventPart::Finish, {}, EVM_PAGEBREAK));
    send(ev("titles", EventPart::One));
  }
  std::string page_text(int page) {
    const std::string out = folder_ + "/page.txt";
    // Giving the same number as first and last page limits the text to that page, so a title found
    // there cannot have come from another.
    const std::string command = "pdftotext -f " + std::to_string(page) + " -l " +
                                std::to_string(page) + " " + folder_ + "/w.pdf " + out;
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::FILE* f = std::fopen(out.c_str(), "r");
    std::string text;
    // `c` is an int so that EOF stays distinct from every byte value. If the file did not open,
    // the loop ends at once and the text is empty.
    for (int c; f != nullptr && (c = std::fgetc(f)) != EOF;) text.push_back(static_cast<char>(c));
    if (f != nullptr) std::fclose(f);
    return text;
  }

  std::string folder_;
  PageLayoutState layout_{};
  MeasuredDocState state_{};
  // Declared last, the writer is destroyed first, while the state and layout it was given still
  // exist.
  std::unique_ptr<PageWriter> writer_;
};

TEST_F(PageWriterTest, FurnitureHeightsHeaderFooterAndPageNumbers) {
  page_setup(5, "First title");
  // `layout_` starts zeroed and the test never sets a height, so values above zero must come from
  // the writer.
  EXPECT_GT(layout_.titles_height, 0);
  EXPECT_GT(layout_.footnotes_height, 0);
  EXPECT_GT(layout_.header_height, 0);
  // Without body content the next set-up does not start a page.
  page_setup(6, "Second title");
  send(ev("bodytbl", EventPart::One, {text(287, "Body one")}));
  // "Body one" is now on the open page, so this set-up starts page two. Three set-ups therefore
  // give two pages: the one numbered 5 is replaced by 6, and 7 follows.
  page_setup(7, "Third title");
  send(ev("bodytbl", EventPart::One, {text(287, "Body two")}));
  std::vector<std::string> written;
  // The PDF is finished before page_text reads it from disk.
  ASSERT_EQ(writer_->finish(&written), ST_OK);
  EXPECT_EQ(writer_->pages(), 2);
  const std::string one = page_text(1), two = page_text(2);
  EXPECT_NE(one.find("Second title"), std::string::npos) << one;
  // The replaced set-up must leave nothing behind: its title may not appear beside the second one.
  EXPECT_EQ(one.find("First title"), std::string::npos) << one;
  EXPECT_NE(one.find("Page 6"), std::string::npos) << one;
  EXPECT_NE(one.find("Foot words"), std::string::npos) << one;
  EXPECT_NE(two.find("Third title"), std::string::npos) << two;
  EXPECT_NE(two.find("Page 7"), std::string::npos) << two;
  EXPECT_NE(two.find("Body two"), std::string::npos) << two;
}

}  // namespace
}  // namespace qor::host::measured
