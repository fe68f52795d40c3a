// qor: the command-line driver. It starts the stand-in host and runs one
// command; every failure prints the host's message line and exits non-zero.
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "tools/qor/commands.h"

namespace {

using qor::cli::Args;

// Turns the command line into one call: main finds the row of kCommands whose name equals the
// first argument and runs its function with the remaining arguments. The same table supplies the
// help text, so a command is added by adding a row. The host is started before any table command
// runs, and the function's return value becomes the exit status of the process.
struct Command {
  const char* name;
  const char* usage;
  const char* summary;
  int (*run)(const Args& args);
};

// Declared ahead because the table and run_help need each other: the table holds its address, and
// its body walks the table.
int run_help(const Args&);

// qor graph describe ... | qor graph run ...
int run_graph_command(const Args& args) {
  // Only "run" is taken off here. "graph run sales" reaches run_graph_run as just "sales", while
  // "graph describe sales" reaches run_graph with "describe" still in front.
  if (!args.empty() && args[0] == "run") {
    return qor::cli::run_graph_run(Args(args.begin() + 1, args.end()));
  }
  return qor::cli::run_graph(args);
}

// Row order is the order of the help listing. Names are matched whole and with case, so "graph"
// and "graph-image" don't collide.
constexpr Command kCommands[] = {
    {"host", "qor host", "show the loaded host, its service tables and classes",
     &qor::cli::run_host},
    {"compile", "qor compile FILE... [--store DIR] [--generic] [--trace-actions] [--dump]",
     "compile the DEFINE ... END; definitions of each file; --store saves them",
     &qor::cli::run_compile},
    {"source", "qor source NAME --store DIR", "print the definition of a stored template",
     &qor::cli::run_source},
    {"info", "qor info [MODULE...]",
     "load the modules; show their records and the classes they serve", &qor::cli::run_info},
    {"records", "qor records NAME --store DIR",
     "print the records of a stored item, one record a line", &qor::cli::run_records},
    {"events",
     "qor events TAGSET --store DIR (--describe | --script FILE --out DIR [--trace-hooks] [--trace "
     "FILE] "
     "[--mvar N=V]... [--option N=V]...) [--generic]",
     "make a document for a stored tagset; print its attributes, events and map, or run a "
     "script of events and calls into DIR/body.EXT",
     &qor::cli::run_events},
    {"colour", "qor colour [--settings FILE] SPEC...", "show how colour specifications are read",
     &qor::cli::run_colour},
    {"graph-template", "qor graph-template build SCRIPT... --store DIR | load NAME --store DIR",
     "build graph template trees by method calls and store them; load, dump and save one",
     &qor::cli::run_graph_template},
    {"graph-convert",
     "qor graph-convert REQUEST... --store DIR [--data FILE.csv] [--json] [--generic]",
     "play a graph procedure's request through its converter; store and show the graph",
     &qor::cli::run_graph_convert},
    {"graph",
     "qor graph describe NAME --store DIR --data FILE.csv --out DIR [--tagset NAME] [--batch N] "
     "[--generic] | qor graph run NAME --store DIR --data FILE.csv --out DIR [--tagset NAME] "
     "[--device NAME] [--image-type TYPE] [--size WxH] [--border] [--accessible] "
     "[--title T]... [--generic]",
     "describe: write the description of a stored graph over a CSV's rows to DIR/NAME.xml and "
     "print it; run: write DIR/index.html with the graph as an image and its map",
     &run_graph_command},
    {"graph-image",
     "qor graph-image DESC --out BASE [--format png|svg|gif] [--kind N] "
     "[--device-class 7201|7203] [--width W] [--height H] [--map FILE]",
     "draw a graph description as BASE.PNG, .SVG or .GIF through a graph image object, with "
     "its image map",
     &qor::cli::run_graph_image},
    {"run",
     "qor run DATA.csv --tagset NAME --out DIR [--store DIR] [--title T]... [--footnote T]... "
     "[--by COL] [--view print|table|batch] [--dest markup] [--generic] [--dump] [--trace FILE]",
     "play a CSV listing through a destination; --dump prints it as JSON", &qor::cli::run_run},
    {"measure", "qor measure [--font NAME] [--size PT] [--bold] [--italic] [--pdf FILE] TEXT...",
     "print each text's width and line height in twips and the face file; --pdf draws them",
     &qor::cli::run_measure},
    {"inline",
     "qor inline [--escape C] [--percent] [--legacy] [--nbsp] [--keep-blanks] [--no-measure] "
     "[--render] TEXT...",
     "print the elements inline formatting makes of each text; --render prints its events",
     &qor::cli::run_inline},
    {"css",
     "qor css FILE.css --store DIR [--name NAME] [--media M]... [--fileref] [--assign REF=PATH]... "
     "[--generic] [--diagnostics] [--dump]",
     "import a stylesheet into a stored style template", &qor::cli::run_css},
    {"help", "qor help", "show this help", &run_help},
};

int run_help(const Args&) {
  std::printf("usage: qor COMMAND [ARGS...]\n\ncommands:\n");
  // The usage is padded to 40 columns but not cut, so a longer one simply pushes its summary to
  // the right.
  for (const Command& c : kCommands) std::printf("  %-40s %s\n", c.usage, c.summary);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Args args(argv + 1, argv + argc);
  // The empty test must come first, since args[0] needs at least one argument. These forms answer
  // without starting the host, whereas "qor help" goes through the table and does start it.
  if (args.empty() || args[0] == "--help" || args[0] == "-h") return run_help(args);
  qor::host::host_start();
  // Sends the host's echoed messages to stderr, apart from the results that commands print on
  // stdout.
  qor::host::host_set_echo(stderr);
  for (const Command& c : kCommands) {
    // The command's own name is dropped: "qor info qorgraf" calls run_info with "qorgraf" alone.
    if (args[0] == c.name) return c.run(Args(args.begin() + 1, args.end()));
  }
  // The name is printed with an explicit length because a view need not end in a zero byte.
  std::fprintf(stderr, "qor: unknown command '%.*s'; see qor --help\n",
               static_cast<int>(args[0].size()), args[0].data());
  // 2 is also what run_inline and run_measure return for arguments they can't use, while 1 from
  // them means the work itself failed.
  return 2;
}
