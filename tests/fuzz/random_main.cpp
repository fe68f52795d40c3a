// Bounded random-input driver for the parse fuzz target, for compilers
// without libFuzzer:  parse_fuzz [SECONDS [SEED]]
// Inputs are random bytes, soups of the grammars' words and marks, and
// mutations of valid definitions; the run stops after SECONDS (default 3).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/fuzz/parse_fuzz.h"

namespace {

const std::vector<std::string> kWords = {"LHS",
                                         "CONNECTOR",
                                         "=",
                                         ";",
                                         "'x'",
                                         "\"y\"",
                                         "'it''s'",
                                         "'n'n",
                                         "'01jan2020'd",
                                         "REPEAT",
                                         "3000000000",
                                         "12",
                                         "1.5e3",
                                         ".",
                                         ".A",
                                         "CONTENTS",
                                         "off",
                                         "_undef_",
                                         "STYLE",
                                         "[",
                                         "]",
                                         "{",
                                         "}",
                                         "PARENT",
                                         "a.b.c",
                                         "best12.",
                                         "$char8.",
                                         "DYNAMIC",
                                         "MVAR",
                                         "NMVAR",
                                         "NOTES",
                                         "END",
                                         "DEFINE",
                                         "NAME",
                                         "VALUE",
                                         "<=",
                                         "==",
                                         "(",
                                         ")",
                                         ",",
                                         "ROW",
                                         "row$",
                                         "__NODEFINE$",
                                         "/*",
                                         "*/",
                                         "'",
                                         "\"",
                                         "\n",
                                         " ",
                                         "\x01",
                                         "\xff",
                                         "TREE$",
                                         "JUST",
                                         "r",
                                         "x1",
                                         "CLASS",
                                         "CONTEXT",
                                         "SCHEME",
                                         "EDIT",
                                         "FROM",
                                         "_SELF_",
                                         "IMPORT",
                                         "/",
                                         "COLOR",
                                         "FONT",
                                         "MARGIN",
                                         "12pt",
                                         "2.5ex",
                                         "50%",
                                         "#ff00ff",
                                         "#",
                                         "light",
                                         "gray",
                                         "*",
                                         "=|",
                                         "bold",
                                         "italic",
                                         "symget",
                                         "_myvar_",
                                         "ACCENT1",
                                         "BODY_FONT",
                                         "auto",
                                         "DMBLUE",
                                         "FRAME",
                                         "BarWidth",
                                         "Pixels",
                                         "Background",
                                         "File",
                                         "???????????????",
                                         "Annotation Editing",
                                         "Cumulative Frequency",
                                         "Symbol",
                                         "????",
                                         "Minumum",
                                         "Role",
                                         "Category",
                                         "BarFill",
                                         "ChartData",
                                         "LINEPLOT",
                                         "OVERLAY",
                                         "SURFACE",
                                         "INSET",
                                         "SLOPE",
                                         "( a + ( b",
                                         ")",
                                         "]",
                                         "/ CLINE = red",
                                         "OBJECTPATH a.b"};

const std::vector<std::string> kSeeds = {
    "PARENT = base.tree; LHS = 'x' CONNECTOR = 'y'; CONTENTS; CONTENTS = OFF; END;",
    "DEFINE a; NAME = 'in a'; DEFINE b; ROW; END; END; VALUE 1 <= 2; ( 1, 'x'n, .A );",
    "DYNAMIC a = 1 'label' b; MVAR m = 'v'; NMVAR n = 2.5; NOTES 'n'; JUST = r;",
    "STYLE a, b FROM c 'text' / COLOR = light gray FONT = (\"Arial\", 10pt, bold italic) "
    "MARGIN = * 'x' = 'y'; CONTEXT 'td' / PADDING = 2.5ex; SCHEME 's' / ACCENT1 = #ff00ff; "
    "EDIT a / BACKGROUNDCOLOR =| symget('c'); IMPORT 'x.css' print; END;",
    "STYLE = Data [ COLOR = red FONTSIZE = 12 pt BORDERCOLOR = _x_ ]; LHS = 'x'; "
    "STYLE = { FRAME = box FONT = heading_font }; END;",
    "UserMode Background = (File = 'sky.png') ChartHeight = 4.5 Inches Points; BarWidth = 5 "
    "Pixels BarFill = (Style = ???????????????) Statistic = Cumulative Frequency Symbol ????;",
    "LINEPLOT X=age Y=( a + ( b * 2 ) ) / CLINE=red INSET='Fit' LABELS=n; OVERLAY SCATTERPLOT "
    "Y=w / NEEDLESIZE=2; SURFACE Z=z / AXES=OFF; INSET a 'b c' / POSITION=SOUTHWEST; "
    "GTITLE 'T''s'; OBJECTPATH a.b c; LINEPLOT SLOPE=b1 YINTERCEPT=b0; END;"};

std::string make_input(std::mt19937_64& rng) {
  std::string out(1, static_cast<char>(rng() & 0xff));
  switch (rng() % 3) {
    case 0: {
      const size_t n = rng() % 200;
      for (size_t i = 0; i < n; ++i) out += static_cast<char>(rng() & 0xff);
      break;
    }
    case 1: {
      const size_t n = rng() % 120;
      for (size_t i = 0; i < n; ++i) out += kWords[rng() % kWords.size()] + " ";
      break;
    }
    default: {
      std::string s = kSeeds[rng() % kSeeds.size()];
      const size_t edits = 1 + rng() % 6;
      for (size_t i = 0; i < edits && !s.empty(); ++i) {
        const size_t at = rng() % s.size();
        switch (rng() % 3) {
          case 0:
            s.erase(at, 1 + rng() % 8);
            break;
          case 1:
            s.insert(at, kWords[rng() % kWords.size()]);
            break;
          default:
            s[at] = static_cast<char>(rng() & 0xff);
            break;
        }
      }
      out += s;
    }
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261217;
  std::mt19937_64 rng(seed);
  qor::parse_fuzz_start();
  const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  uint64_t runs = 0;
  while (std::chrono::steady_clock::now() < stop) {
    for (int i = 0; i < 64; ++i, ++runs) {
      const std::string input = make_input(rng);
      qor::parse_fuzz_one(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
  }
  qor::parse_fuzz_finish();
  std::printf("parse fuzz: %llu inputs (seed %llu)\n", static_cast<unsigned long long>(runs),
              static_cast<unsigned long long>(seed));
  return 0;
}
