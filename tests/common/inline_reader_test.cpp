// The inline formatting reader over a table of texts: each case lists what
// a recording sink hears, one item per call, spans as "<kind ...>" ... "</>".
#include "common/inline_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qor::inline_syntax {
namespace {

// Turns the calls into one string with a blank between items. Neighbouring text calls are not
// merged, so the expected strings also pin down where the reader splits its text.
class Recorder : public Sink {
 public:
  std::string out;
  Status text(std::string_view run) override { return add("t'" + std::string(run) + "'"); }
  // The letter keeps the two kinds of blanks apart: "b2" is a run of two ordinary ones, "w1" is
  // one with the flag set.
  Status blanks(int32_t count, bool w) override {
    return add((w ? "w" : "b") + std::to_string(count));
  }
  Status line_break() override { return add("br"); }
  Status function(std::string_view t, std::string_view) override {
    return add("f'" + std::string(t) + "'");
  }
  Status nbsp(int32_t count) override { return add("nb" + std::to_string(count)); }
  Status raw_text(std::string_view dest, std::string_view raw) override {
    return add("R/" + std::string(dest) + "'" + std::string(raw) + "'");
  }
  Status message(int32_t number) override { return add("m" + std::to_string(number)); }
  Status span_open(const Span& s) override {
    // Indexed by the numeric value of the span kind, so the order must match that enum, and a new
    // kind needs a name here or the lookup runs past the end.
    static constexpr const char* kNames[] = {"dest", "super", "sub", "raw", "style", "S"};
    std::string item = std::string("<") + kNames[static_cast<int>(s.kind)];
    if (!s.name.empty()) item += " n=" + std::string(s.name);
    if (!s.settings.empty()) item += " s=" + std::string(s.settings);
    return add(item + ">");
  }
  // The closing mark does not name its span; the nesting in the recorded string shows which one
  // ends.
  Status span_close(const Span&, Status) override { return add("</>"); }

 private:
  // Returns ST_OK whatever the item, so these tests do not cover a sink that stops the reader.
  Status add(const std::string& item) {
    if (!out.empty()) out += ' ';
    out += item;
    return ST_OK;
  }
};

struct Case {
  const char* text;
  Mode mode;
  const char* heard;
};

std::string read(const Syntax& syntax, std::string_view text, Mode mode = kAll) {
  Recorder r;
  // Malformed input is expected to succeed as well: an unclosed or unknown code changes what the
  // sink hears, not the status.
  EXPECT_EQ(inline_read(syntax, text, mode, r), ST_OK);
  return r.out;
}

TEST(InlineReader, CaretEscapeCases) {
  // Only the caret is configured, yet the cases show that "(*ESC*)" and the byte 3 introduce codes
  // too.
  const Syntax syntax{.escape = '^'};
  // A keyword counts only as a whole word with something after it: "^{super 2}" opens a span,
  // while "^{superb}" and "^{super}" are passed on as functions. Counts in short codes are capped,
  // so "^999_" gives 255 blanks and an oversized newline count gives 2147483647. A span from "^S="
  // lasts until the next "^S=" or the end of the text, and blank settings open none. One started
  // with "(*ESC*)S=" is a level further out, so the next of its sort also closes a caret span
  // inside it.
  static const Case kCases[] = {
      {"", kAll, "t''"},
      {"a  b", kAll, "t'a' b2 t'b'"},
      {"Area (km^{super 2}) ^{unicode 03B1} ^{style [color=red]warning}", kAll,
       "t'Area' b1 t'(km' <super> t'2' </> t')' b1 f'unicode 03B1' b1 <style s=color=red]> "
       "t'warning' </>"},
      {"^{superb}", kAll, "f'superb'"},
      {"^{SUPER 2}", kAll, "<super> t'2' </>"},
      {"^{super(A)}", kAll, "<super> t'(a)' </>"},
      {"^{super^{unicode 00B2}}", kAll, "<super> f'unicode 00B2' </>"},
      {"^{super a{b}c}", kAll, "<super> t'a{b}c' </>"},
      {"^{super }", kAll, ""},
      {"^{sub  }", kAll, ""},
      {"^{super}", kAll, "f'super'"},
      {"^{sub   x}", kAll, "<sub> t'x' </>"},
      {"^{subtotal}", kAll, "f'subtotal'"},
      {"^{dagger}", kAll, "f'unicode 2020'"},
      {"^{DAGGER}", kAll, "f'unicode 2020'"},
      {"^{dagger x}", kAll, "f'dagger x'"},
      {"^{sigma}", kAll, "f'unicode 03C3'"},
      {"^{sigmas}", kAll, "f'sigmas'"},
      {"^{raw \\b}", kAll, "<raw> t'\\b' </>"},
      {"^{raw_x}", kAll, "f'raw_x'"},
      {"^{dest [RTF]text}", kAll, "<dest n=RTF> t'text' </>"},
      {"^{dest[RTF]text}", kAll, "<dest n=RTF> t'text' </>"},
      {"^{dest RTF text}", kAll, ""},
      {"^{dest [RTF text}", kAll, ""},
      {"^{}", kAll, ""},
      {"^{x}", kAll, ""},
      {"^{xy}", kAll, "f'xy'"},
      {"^{newline 2}", kAll, "f'newline 2'"},
      {"a^{super 2", kAll, "t'a' <super> t'2' </>"},
      {"^{  Super 2}", kAll, "<super> t'2' </>"},
      {"^q", kAll, "t'q'"},
      {"a^", kAll, "t'a^'"},
      {"^3qb", kAll, "t'3qb'"},
      {"^3nb", kAll, "f'newline 3  ' t'b'"},
      {"^n", kAll, "f'newline 1  '"},
      {"x^n", kAll, "t'x' f'newline 1  '"},
      {"x^0_y", kAll, "t'x' nb1 t'y'"},
      {"x^999_", kAll, "t'x' nb255"},
      {"x^99999999999n", kAll, "t'x' f'newline 2147483647  '"},
      {"x^2zy", kAll, "t'x' t'y'"},
      {"^R/RTF'abc'", kAll, "R/RTF'abc'"},
      {"^R\"a'b\"c", kAll, "R/'a'b' t'c'"},
      {"^Rx'abc'", kAll, "R/'abc'"},
      {"^R''xy", kAll, "t'xy'"},
      {"^R'abc", kAll, "t'R'abc'"},
      {"^S={color=red}ab^S={bold}cd", kAll, "<S s=color=red> t'ab' </> <S s=bold> t'cd' </>"},
      {"^S={ }ab", kAll, "t'ab'"},
      {"^S={x}a^Sb^S ={y}c", kAll, "<S s=x> t'a' t'Sb' </> <S s=y> t'c' </>"},
      {"^S={x}a^{super 2}", kAll, "<S s=x> t'a' <super> t'2' </> </>"},
      {"^S={x}a^{style [b]c}", kAll, "<S s=x> t'a' f'style [b]c' </>"},
      {"^{super x^3n}", kAll, "<super> t'x' t'3n' </>"},
      {"^{super x^ y}", kAll, "<super> t'x' t' y' </>"},
      {"(*ESC*){super 2}", kAll, "<super> t'2' </>"},
      {"(*ESC*)", kAll, "t'(*ESC*)'"},
      {"\x03{super 2}", kAll, "<super> t'2' </>"},
      {"(*ESC*)S={x}a^S={y}b(*ESC*)S={z}c", kAll,
       "<S s=x> t'a' <S s=y> t'b' </> </> <S s=z> t'c' </>"},
      {"^{style bold text}", kAll, "<style n=bold> b1 t'text' </>"},
      {"^{style bold}", kAll, ""},
      {"^{style[x}", kAll, ""},
      {"^{style a[x]t}", kAll, "<style n=a s=x]> t't' </>"},
      {"^{style [x]a^{style [y]b}}", kAll, "<style s=x]> t'a' <style s=y]> t'b' </> </>"},
      {"^{super 2}", kBraceOnly, "<super> t'2' </>"},
      {"^{super 2}", kShortOnly, "<super> t'2' </>"},
      {"^{style [x]a}", kShortOnly, "f'style [x]a'"},
      {"^ b", kBraceOnly, "t' b'"},
      {"^n", kBraceOnly, "t'n'"},
  };
  // The mode restricts which codes are acted on: with kBraceOnly "^n" is just the text "n", and
  // with kShortOnly "^{style [x]a}" arrives as a function while "^{super 2}" still opens a span.
  for (const Case& c : kCases) {
    EXPECT_EQ(read(syntax, c.text, c.mode), c.heard) << c.text << " mode " << c.mode;
  }
}

TEST(InlineReader, PercentCodes) {
  const Syntax syntax{.percent_codes = true};
  const Syntax legacy{.percent_codes = true, .legacy_text = true};
  // A bare "%n" at either end of the text leaves nothing, while one with a count gives a single
  // break whatever its size or sign. "%z" is heard as message 95 without a count and 96 with one.
  // An unknown code loses its percent sign and the rest stays text, so "a%xb" gives "a" and "xb".
  static const Case kCases[] = {
      {"a%%b", kAll, "t'a' t'%' t'b'"}, {"%nab", kAll, "t'ab'"},
      {"ab%n", kAll, "t'ab'"},          {"a%5nb", kAll, "t'a' br t'b'"},
      {"a%-5nb", kAll, "t'a' br t'b'"}, {"a%xb", kAll, "t'a' t'xb'"},
      {"a%wb", kAll, "t'a' t'wb'"},     {"a%zb", kAll, "t'a' m95 t'b'"},
      {"a%3zb", kAll, "t'a' m96 t'b'"}, {"a%2hb", kAll, "t'a' t'b'"},
      {"a%-x", kAll, "t'a' t'-x'"},     {"a%", kAll, "t'a%'"},
  };
  for (const Case& c : kCases) EXPECT_EQ(read(syntax, c.text, c.mode), c.heard) << c.text;
  // The same input gives "wb" as text under the plain syntax, so this flag is what turns "%w" into
  // a blank.
  EXPECT_EQ(read(legacy, "a%wb"), "t'a' w1 t'b'");
  EXPECT_EQ(read(Syntax{}, "a%%b"), "t'a%%b'");
}

TEST(InlineReader, NoEscapeCharacterByDefault) {
  const Syntax none{};
  // Without an escape character the braces are ordinary text, but runs of blanks are still
  // reported apart from the words.
  EXPECT_EQ(read(none, "^{super 2}"), "t'^{super' b1 t'2}'");
  EXPECT_FALSE(inline_has_escape(none, "a ^{x} b"));
  EXPECT_TRUE(inline_has_escape(none, "a (*ESC*){x}"));
  // An escape with nothing after it starts no code, so it does not count; the same holds for the
  // caret in "ab^".
  EXPECT_FALSE(inline_has_escape(none, "a (*ESC*)"));
  EXPECT_TRUE(inline_has_escape(Syntax{.escape = '^'}, "a^b"));
  EXPECT_FALSE(inline_has_escape(Syntax{.escape = '^'}, "ab^"));
}

TEST(InlineReader, DeepNestingStaysText) {
  const Syntax syntax{.escape = '^'};
  std::string deep;
  // None of the braces is closed, so the nesting asked for is 100000 levels, far beyond what the
  // reader may open.
  for (int i = 0; i < 100000; ++i) deep += "^{super ";
  deep += "x";
  Recorder r;
  EXPECT_EQ(inline_read(syntax, deep, kAll, r), ST_OK);
  size_t spans = 0;
  // The input spells its codes "^{super ", never "<super>", so the search finds opened spans and
  // not the surplus codes that stayed text.
  for (size_t at = r.out.find("<super>"); at != std::string::npos;
       at = r.out.find("<super>", at + 1)) {
    ++spans;
  }
  EXPECT_EQ(spans, static_cast<size_t>(kMaxDepth));
}

TEST(InlineReader, UnicodeArguments) {
  // Blanks around the digits are accepted. Zero, the surrogate D800, values above 10FFFF, text
  // that is not hexadecimal and an empty argument all give -1.
  static const struct {
    const char* args;
    int32_t cp;
  } kCases[] = {{"03B1", 0x3B1},   {" 2020 ", 0x2020}, {"10FFFF", 0x10FFFF},
                {"110000", -1},    {"D800", -1},       {"0", -1},
                {"", -1},          {"1234567", -1},    {"xyz", -1},
                {"1F600", 0x1F600}};
  for (const auto& c : kCases) EXPECT_EQ(inline_unicode_code_point(c.args), c.cp) << c.args;
  // UTF-8 needs at most four bytes for a code point, and no NUL is relied on because the returned
  // length bounds the string. 0x3B1 splits into 01110 and 110001, which gives CE and B1.
  char buffer[4];
  EXPECT_EQ(std::string(buffer, inline_utf8_encode(0x3B1, buffer)), "\xCE\xB1");
  EXPECT_TRUE(inline_utf8_valid("a\xCE\xB1"));
  EXPECT_FALSE(inline_utf8_valid("a\xCE"));
  // These three bytes are well formed in pattern but would decode to the surrogate D800, which
  // UTF-8 does not allow. The case before it fails because the lead byte CE lacks its second byte.
  EXPECT_FALSE(inline_utf8_valid("\xED\xA0\x80"));
}

}  // namespace
}  // namespace qor::inline_syntax
