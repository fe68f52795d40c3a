// Image references built from picture records and read back, and graph
// references read, with the host's own number readers behind them.
#include "script/document/spreadsheet/image_reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/abi/script_oda.h"
#include "common/host.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

using script::graph_reference_parse;
using script::GraphReference;
using script::image_reference_build;
using script::image_reference_free;
using script::image_reference_parse;

// Wraps the C-style build and parse calls so that tests compare plain strings and numbers, and
// keeps their buffer and length rules in one place.
class ImageReferenceTest : public ModulesTest {
 protected:
  // The reference of the records at `resolution` for the image type.
  std::string build(std::vector<ArgRecord> records, double resolution, const char* type) {
    // Null and -1 are starting values that a successful build is expected to replace.
    char* text = nullptr;
    int32_t length = -1;
    EXPECT_EQ(image_reference_build(nullptr, static_cast<int32_t>(records.size()), records.data(),
                                    resolution, type, static_cast<int32_t>(std::strlen(type)),
                                    &text, &length),
              ST_OK);
    // The text is copied before the buffer is freed, and a null result becomes a visible marker so
    // that it cannot pass for an empty reference.
    std::string out = text != nullptr ? std::string(text, static_cast<size_t>(length)) : "<null>";
    image_reference_free(text, length);
    return out;
  }

  // The defaults are values that no case below expects from a text, so finding one after a parse
  // means that the output was left untouched.
  struct Parsed {
    Status status = ST_OK;
    int32_t base = 0;
    std::string fileref;
    double width = -1, height = -1;
    int32_t kind = -1;
    std::string label = "<none>";
  };
  // The parse of `text`, its file reference output starting as 8 blanks
  // (the callers' rule) unless `start` is given.
  Parsed parse(const std::string& text, const char* start = "        ") {
    Parsed p;
    // Exactly eight bytes with no terminator. The start text must therefore have at least eight
    // characters, and the result is read back by count.
    char fileref[8];
    std::memcpy(fileref, start, 8);
    const char* label = nullptr;
    int32_t label_length = 0;
    // Goes in as the length of the whole text and comes out as the length of the base part.
    p.base = static_cast<int32_t>(text.size());
    p.status = image_reference_parse(text.data(), &p.base, fileref, &p.width, &p.height, &p.kind,
                                     &label, &label_length);
    p.fileref.assign(fileref, 8);
    // The label is a pointer with a length, so it is copied out by count rather than read up to a
    // NUL.
    if (label != nullptr) p.label.assign(label, static_cast<size_t>(label_length));
    return p;
  }
};

// Sizes are scaled by resolution / 150, so 300 at 300 dpi gives 600. For EMF and SVG the divisor
// is 96: 300 * 300 / 96 is 937.5, cut to 937. The type is matched by case, so emf scales like PNG.
// A part whose value is zero or empty is left out, and 0.99 counts as zero because it truncates to
// 0.
TEST_F(ImageReferenceTest, BuildWritesEachPartWithAValueInOrder) {
  struct Case {
    const char* name;
    const char* fileref;
    double width, height;
    int32_t kind;
    double resolution;
    const char* type;
    const char* expected;
  };
  const Case cases[] = {
      {"300 dpi", "", 300, 200, 7, 300, "PNG", "chart&width=600px&height=400px&type=7"},
      {"vector type", "", 300, 200, 7, 300, "EMF", "chart&width=937px&height=625px&type=7"},
      {"svg", "", 300, 200, 0, 300, "SVG", "chart&width=937px&height=625px"},
      {"lower-case emf is not vector", "", 300, 200, 0, 300, "emf",
       "chart&width=600px&height=400px"},
      {"all zero", "", 0, 0, 0, 300, "PNG", "chart"},
      {"sizes truncated first", "", 10.9, 0.99, 0, 150, "PNG", "chart&width=10px"},
      {"a file reference", "IMG00001", 96, 48, 3, 150, "PNG",
       "chart?fileref=IMG00001&width=96px&height=48px&type=3"},
      {"blanks kept", "AB      ", 0, 0, 0, 150, "PNG", "chart?fileref=AB      "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The records are not in output order: the file reference comes before the base here, yet the
    // base is written first. The 4999 record must leave no trace in the result.
    EXPECT_EQ(
        build({arg_text(ARG_PICTURE_FILEREF, c.fileref), arg_text(ARG_PICTURE_BASE, "chart"),
               arg_text(ARG_IMAGE_TEXT_4999, "ignored"), arg_int(ARG_PICTURE_KIND, c.kind),
               arg_double(ARG_PICTURE_WIDTH, c.width), arg_double(ARG_PICTURE_HEIGHT, c.height)},
              c.resolution, c.type),
        c.expected);
  }
  // The last record of a key wins, continuations included.
  ArgRecord more[2] = {arg_int(ARG_PICTURE_KIND, 9), arg_double(ARG_PICTURE_WIDTH, 30)};
  // ARG_MORE points to a further array of two records, which is read as part of the same list. The
  // kind 9 found there replaces the earlier 2, and the width is added.
  EXPECT_EQ(build({arg_text(ARG_PICTURE_BASE, "b"), arg_int(ARG_PICTURE_KIND, 2),
                   arg_ref(ARG_MORE, more, 2)},
                  150, "PNG"),
            "b&width=30px&type=9");
}

// Keys match in either case and the px suffix may be missing. They are read in a fixed order, so a
// width after a height is passed over without an error. A label runs to the end of the text,
// further & signs included. File references are cut or blank-padded to eight characters, and stay
// as they were when the key is absent.
TEST_F(ImageReferenceTest, ParseReadsWhatIsThereAndCutsToTheBase) {
  struct Case {
    const char* text;
    const char* start;  // the file reference output before the parse
    Status status;
    // Cut to the base on success, but left at the full text length on rejection: 23 for the
    // width=wide case.
    int32_t base;
    const char* fileref;
    // Values read before a rejection stay set: in the last case the width is 3 although the empty
    // height fails the parse.
    double width, height;
    int32_t kind;
    const char* label;
  };
  const Case cases[] = {
      {"pic.png?fileref=IMG00001", "        ", ST_OK, 7, "IMG00001", -1, -1, -1, "<none>"},
      {"base&width=30px", "        ", ST_OK, 4, "        ", 30, -1, -1, "<none>"},
      {"base&width=30", "        ", ST_OK, 4, "        ", 30, -1, -1, "<none>"},
      {"b?FILEREF=abc&WIDTH=5px&Height=6PX&TYPE=7", "        ", ST_OK, 1, "abc     ", 5, 6, 7,
       "<none>"},
      {"b?fileref=TOOLONGNAME&type=3", "        ", ST_OK, 1, "TOOLONGN", -1, -1, 3, "<none>"},
      {"b?width=1px&label=a&b=c", "keep me!", ST_OK, 1, "keep me!", 1, -1, -1, "a&b=c"},
      {"b?label=x&width=1px", "        ", ST_OK, 1, "        ", -1, -1, -1, "x&width=1px"},
      {"b?height=2px&width=1px", "        ", ST_OK, 1, "        ", -1, 2, -1, "<none>"},
      {"plain", "        ", ST_OK, 5, "        ", -1, -1, -1, "<none>"},
      {"", "        ", ST_OK, 0, "        ", -1, -1, -1, "<none>"},
      {"b?width=wide&height=2px", "        ", ST_ARG_REJECTED, 23, "        ", -1, -1, -1,
       "<none>"},
      {"b?width=px", "        ", ST_ARG_REJECTED, 10, "        ", -1, -1, -1, "<none>"},
      {"b?width=3px&height=", "        ", ST_ARG_REJECTED, 19, "        ", 3, -1, -1, "<none>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const Parsed p = parse(c.text, c.start);
    EXPECT_EQ(p.status, c.status);
    EXPECT_EQ(p.base, c.base);
    EXPECT_EQ(p.fileref, c.fileref);
    // Exact comparison works because these are small whole numbers, which a double holds without
    // rounding.
    EXPECT_EQ(p.width, c.width);
    EXPECT_EQ(p.height, c.height);
    EXPECT_EQ(p.kind, c.kind);
    EXPECT_EQ(p.label, c.label);
  }
  // A kind without digits reads as the integer reader's state.
  EXPECT_GT(parse("b?type=").status, 0);
  // 10,000 characters of anything: read within bounds.
  std::string long_text(10000, 'w');
  // Seven characters replace seven, so the length stays 10,000. The width is then followed by
  // 4,993 letters and no digit, which is why the parse is rejected.
  long_text.replace(5000, 7, "&width=");
  EXPECT_EQ(parse(long_text).status, ST_ARG_REJECTED);
}

// Resolution 150 with PNG gives a scale of 1, so sizes come back as they went in. Zero values are
// not written, so the parse leaves their defaults of -1 in place.
TEST_F(ImageReferenceTest, BuiltReferencesReadBack) {
  struct Case {
    const char* fileref;
    double width, height;
    int32_t kind;
  };
  // The cases with an empty file reference produce texts whose first separator is &, the others
  // start with ?, so both forms are read back.
  for (const Case& c :
       {Case{"IMG00002", 120, 80, 7}, Case{"", 33, 0, 0}, Case{"X", 0, 0, 4}, Case{"", 0, 0, 0}}) {
    SCOPED_TRACE(c.fileref);
    const std::string text =
        build({arg_text(ARG_PICTURE_FILEREF, c.fileref), arg_text(ARG_PICTURE_BASE, "dir/pic.png"),
               arg_int(ARG_PICTURE_KIND, c.kind), arg_double(ARG_PICTURE_WIDTH, c.width),
               arg_double(ARG_PICTURE_HEIGHT, c.height)},
              150, "PNG");
    const Parsed p = parse(text);
    EXPECT_EQ(p.status, ST_OK);
    // The length of dir/pic.png, the base without its parameters.
    EXPECT_EQ(p.base, 11);
    // Needs a file reference of at most eight characters, as the unsigned subtraction would wrap
    // for a longer one. X gets seven blanks.
    std::string padded = std::string(c.fileref) + std::string(8 - std::strlen(c.fileref), ' ');
    EXPECT_EQ(p.fileref, padded);
    EXPECT_EQ(p.width, c.width != 0 ? c.width : -1);
    EXPECT_EQ(p.height, c.height != 0 ? c.height : -1);
    EXPECT_EQ(p.kind, c.kind != 0 ? c.kind : -1);
  }
}

// Unlike image references, these need all their keys, in one fixed order.
TEST_F(ImageReferenceTest, GraphReferencesAreReadOnlyInTheirWrittenForm) {
  const std::string good =
      "g?library=WORK&member=CHART1&x=10&y=20&width=300&height=200&rotate=90&title=1&footnote=0"
      "&border=1";
  GraphReference r{};
  // The fields of r are worth reading only after a successful parse, so the test stops here
  // otherwise.
  ASSERT_EQ(graph_reference_parse(good.data(), static_cast<int32_t>(good.size()), &r), ST_OK);
  // The text fields come as pointer and length, so the strings are built by count. The source text
  // is a named variable and stays alive while they are read.
  EXPECT_EQ(std::string(r.base, static_cast<size_t>(r.base_length)), "g");
  EXPECT_EQ(std::string(r.library, static_cast<size_t>(r.library_length)), "WORK");
  EXPECT_EQ(std::string(r.member, static_cast<size_t>(r.member_length)), "CHART1");
  EXPECT_EQ(r.x, 10);
  EXPECT_EQ(r.y, 20);
  EXPECT_EQ(r.width, 300);
  EXPECT_EQ(r.height, 200);
  EXPECT_EQ(r.rotation, 90);
  EXPECT_TRUE(r.title);
  EXPECT_FALSE(r.footnote);
  EXPECT_TRUE(r.border);
  // The refused forms, in order: keys missing, & in place of the first ?, x before member, a
  // misspelt key, a letter for a number, a letter after the digits, a two-digit flag, an empty
  // last value, a lone separator and an empty text.
  const std::vector<std::string> refused = {
      "g?library=WORK",
      "g&library=WORK&member=C&x=1&y=2&width=3&height=4&rotate=0&title=0&footnote=0&border=0",
      "g?library=WORK&x=1&member=C&y=2&width=3&height=4&rotate=0&title=0&footnote=0&border=0",
      "g?librarX=WORK&member=C&x=1&y=2&width=3&height=4&rotate=0&title=0&footnote=0&border=0",
      "g?library=WORK&member=C&x=a&y=2&width=3&height=4&rotate=0&title=0&footnote=0&border=0",
      "g?library=WORK&member=C&x=1&y=2&width=3&height=4&rotate=9z&title=0&footnote=0&border=0",
      "g?library=WORK&member=C&x=1&y=2&width=3&height=4&rotate=0&title=01&footnote=0&border=0",
      "g?library=WORK&member=C&x=1&y=2&width=3&height=4&rotate=0&title=0&footnote=0&border=",
      "?",
      "",
  };
  for (const std::string& text : refused) {
    SCOPED_TRACE(text);
    // Only the status is checked; r is reused between the texts and its contents after a refusal
    // are not looked at.
    EXPECT_EQ(graph_reference_parse(text.data(), static_cast<int32_t>(text.size()), &r),
              ST_ARG_REJECTED);
  }
}

}  // namespace
}  // namespace qor::testing
