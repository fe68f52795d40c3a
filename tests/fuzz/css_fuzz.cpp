// Fuzz target for the stylesheet reader: the bytes are imported into a
// fresh style template as a sheet, and again as a second sheet that a first
// one @imports. Whatever the bytes, the import ends with a result and leaves
// no block behind once the template is gone.
// Built with QOR_CSS_RANDOM it is a bounded random-input run:
// css_fuzz_random [SECONDS [SEED]].
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "common/abi/style_template.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The process id in the name keeps fuzzers running side by side from overwriting each other's
// sheets. This only builds the path; css_fuzz_one creates the folder.
const std::filesystem::path& folder() {
  static const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("qor_css_fuzz_" + std::to_string(::getpid()));
  return dir;
}

// Each sheet gets a style template of its own, so no rule from one import is there for the next.
// Only a failure to create the template aborts here; a sheet that cannot be imported is an
// ordinary outcome.
void import_sheet(const std::string& path) {
  void* style = nullptr;
  if (qor::host::object_new("template", "style", &style) < 0) std::abort();
  // The sheet's path is argument 0 and the medium is a tagged one. "print" matches the medium on
  // the @import line in first.css, so the nested sheet is meant for this import. The path is
  // borrowed and outlives the call.
  qor::ArgRecord args[2] = {qor::arg_text(0, path.c_str()),
                            qor::arg_text(qor::ARG_IMPORT_MEDIA, "print")};
  // The result is dropped on purpose: arbitrary bytes may well be refused, and the run is after
  // crashes and leaks.
  qor::invoke_method(style, nullptr, qor::MID_STYLE_IMPORT, 2, args);
  qor::host::object_destroy(style);
  // Cleared after every sheet so that records do not pile up over a long run or carry over into
  // the next import.
  qor::host::host_records_clear();
}

// Turns one input into three imports: the bytes as a sheet, a fixed sheet that imports them, and a
// sheet with them in value position. The files have fixed names and are overwritten for each
// input, so two calls must not run at once in one process.
int css_fuzz_one(const uint8_t* data, size_t size) {
  std::filesystem::create_directories(folder());
  const std::string second = (folder() / "second.css").string();
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before any import opens it. Binary mode keeps line ends and NULs as they came.
  std::ofstream(second, std::ios::binary)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  const std::string first = (folder() / "first.css").string();
  // The import names second.css without a folder, so both sheets must lie side by side. The rule
  // after it gives the reader something to go on with once the nested sheet ends.
  std::ofstream(first, std::ios::binary) << "@import 'second.css' print;\na { width: 1pt }\n";
  // The sheet is imported alone first, so a crash in reading the bytes shows up before the nested
  // import is involved.
  import_sheet(second);
  import_sheet(first);
  // The bytes as the value of the colour, border, outline, background,
  // font, text, list, graph and content properties: every value reader
  // meets outside text.
  const std::string values = (folder() / "values.css").string();
  {
    // The enclosing braces matter: they close the stream, and so flush it, before import_sheet
    // opens the file.
    std::ofstream out(values, std::ios::binary);
    // Built with an explicit size, so NUL bytes are kept and written out with the rest.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // The bytes are not escaped, so they can end a rule and open another: "red } a {" under color
    // is written as "p { color: red } a { }". An unclosed quote or comment may likewise run on
    // into the rules after it, so a property's place in the list can affect what its reader sees.
    for (const char* property : {"color",
                                 "border",
                                 "outline",
                                 "background-image",
                                 "background",
                                 "border-radius",
                                 "font",
                                 "font-family",
                                 "font-size",
                                 "font-weight",
                                 "text-align",
                                 "vertical-align",
                                 "text-indent",
                                 "display",
                                 "float",
                                 "clear",
                                 "list-style",
                                 "list-style-type",
                                 "list-style-marker",
                                 "cursor",
                                 "overflow",
                                 "cap-style",
                                 "line-style",
                                 "stroke-dasharray",
                                 "stroke",
                                 "fill-gradient-end-color",
                                 "transparency",
                                 "stroke-width",
                                 "marker-size",
                                 "border-collapse",
                                 "position",
                                 "z-index",
                                 "right",
                                 "orphans",
                                 "content"}) {
      out << "p { " << property << ": " << bytes << " }\n";
    }
    out << "p::after { content: " << bytes << " }\n";
    // Here the bytes stand inside the function's parentheses, so the gradient argument readers get
    // them directly, which the plain background-image rule does only if the input spells out the
    // function itself.
    out << "p { background-image: linear-gradient(" << bytes << ") }\n";
    out << "p { background-image: radial-gradient(" << bytes << ") }\n";
  }
  import_sheet(values);
  return 0;
}

}  // namespace

// Runs once per process, so the option stays set for all inputs. The random run's main has to call
// it too, as no fuzzer engine does so there.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(true);
  qor::host::option_set(qor::OPT_DEBUG_LIST, "css_import");
  return 0;
}

// Goes through the same function as the random run, so an input behaves alike in both.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return css_fuzz_one(data, size);
}

#ifdef QOR_CSS_RANDOM
// Stands in for the fuzzer engine's main. An argument that is not a number reads as 0: zero
// seconds makes no runs at all, and a seed of 0 is still a valid seed.
int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
  const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261217;
  LLVMFuzzerInitialize(nullptr, nullptr);
  // The generator's sequence is fixed by the standard, so a seed gives the same values again; how
  // far the run gets still depends on the machine's speed.
  std::mt19937_64 rng(seed);
  // Soups of the pieces that matter to stylesheets, with stray bytes.
  const std::string pieces[] = {"{",
                                "}",
                                ";",
                                ":",
                                ",",
                                "\"",
                                "'",
                                "/*",
                                "*/",
                                "\n",
                                "\r",
                                " ",
                                "@media ",
                                "@import ",
                                "url(",
                                ")",
                                "(",
                                "screen",
                                "print",
                                "and ",
                                "not ",
                                "(min-width:",
                                "600px",
                                "a",
                                ".x",
                                "#i",
                                ":first-child",
                                "[t~=",
                                "]",
                                ">",
                                "+",
                                "~",
                                "width",
                                "margin",
                                "padding",
                                "12.5pt",
                                "-3em",
                                "auto",
                                "symget(",
                                "expression(",
                                "!important",
                                "<!--",
                                "-->",
                                "@page",
                                "@font-face",
                                "fileref(",
                                "99999999999",
                                "rgba(",
                                "hsl(",
                                "cmyka(",
                                "#F00",
                                "red",
                                "transparent",
                                "50%",
                                "0.5",
                                "linear-gradient(",
                                "radial-gradient(",
                                "circle",
                                "solid",
                                "font:",
                                "italic bold ",
                                "12pt/14pt ",
                                "/",
                                "\"Sans One\", serif",
                                "content:",
                                "list-style:",
                                "square inside ",
                                "display: inline-table",
                                "line-style: dotted",
                                "cap-style:",
                                "orphans: 2.9",
                                "::after",
                                ".",
                                "\\",
                                std::string(1, '\0')};
  // A steady clock, so setting the system time during the run neither shortens nor prolongs it.
  const auto stop = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  uint64_t runs = 0;
  while (std::chrono::steady_clock::now() < stop) {
    // The clock is looked at only between batches of 16, so a started batch is finished even past
    // the limit and the reported count is a multiple of 16.
    for (int i = 0; i < 16; ++i, ++runs) {
      std::string input;
      // From 0 to 95 pieces, so the empty sheet comes up as well.
      const size_t n = rng() % 96;
      for (size_t k = 0; k < n; ++k) {
        // About one step in ten adds a single byte of any value, which breaks up the known pieces
        // and brings in invalid characters.
        if (rng() % 10 == 0) {
          input += static_cast<char>(rng() & 0xff);
        } else {
          // The last piece is one NUL, built by count because a string made from the literal "\0"
          // would be empty.
          input += pieces[rng() % std::size(pieces)];
        }
      }
      css_fuzz_one(reinterpret_cast<const uint8_t*>(input.data()), input.size());
    }
  }
  // Reached only when every input has passed. After an abort the folder stays, and second.css
  // still holds the bytes of the failing input.
  std::filesystem::remove_all(folder());
  // The seed is printed so that the same sequence can be asked for again as the second argument.
  std::printf("css fuzz: %llu inputs (seed %llu)\n", static_cast<unsigned long long>(runs),
              static_cast<unsigned long long>(seed));
  return 0;
}
#endif
