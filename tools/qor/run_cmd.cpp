// qor run DATA.csv --tagset NAME --out DIR [--store DIR] [--title TEXT]...
//   [--footnote TEXT]... [--by COL] [--view print|table|batch] [--dest markup]
//   [--newfile none|proc|table|page|bygroup] [--option NAME=VALUE]...
//   [--style NAME] [--graph [--archive]] [--generic] [--dump] [--trace FILE]
// qor run DATA.csv --dest spreadsheet --out DIR [--tagset NAME] [--store DIR]
//   [--title TEXT]... [--footnote TEXT]... [--by COL] [--generic]: a workbook,
//   DIR/<data name>.xlsx, written by a Lua tagset (tagsets.xlsx unless
//   named) through the spreadsheet destination's driver.
// qor run DATA.csv --dest script --tagset NAME --out DIR [--store DIR]
//   [--title TEXT]... [--footnote TEXT]... [--by COL] [--generic]: the
//   document a Lua tagset (a stored script template; no default) writes,
//   DIR/index.<output type>, through the script destination's driver.
// qor run DATA.csv --dest measured --out DIR [--png] [--paper letter|a4]
//   [--event-log FILE] [--title-line N TEXT]... [--footnote-line N TEXT]...
//   [--landscape] [--date on|off] [--page-numbers on|off]
//   [--startpage on|off|now|never] [--columns N] [--text TEXT] [...]: a PDF,
//   DIR/<data name>.pdf, drawn by the host's page writer (--png: also
//   <data name>-001.png, ... at 96 dpi). Titles and footnotes take option
//   brackets before their pieces ([j=l], [bold], [colour=red], ...).
// The print procedure: reads the CSV file into a listing (titles, footnotes,
// by-groups) and plays it through the destination's output driver. --dump
// prints the listing as JSON and plays nothing; --trace FILE logs every
// method invoked on the destination's objects. --graph adds after each
// table a statistical graph of the listing's first numeric column; with
// --archive each graph is packed, as a graph definition and a data file,
// into an archive in DIR.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "common/abi/measured.h"
#include "common/abi/script_oda.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/measured/furniture.h"
#include "host/measured/markup_document.h"
#include "host/measured/title_brackets.h"
#include "host/output/listing.h"
#include "host/output/play.h"
#include "host/store/store.h"
#include "tools/qor/commands.h"

#ifndef QOR_DEFAULT_STORE
#define QOR_DEFAULT_STORE "store"
#endif

namespace qor::cli {
namespace {

constexpr const char* kUsage =
    "usage: qor run DATA.csv --tagset NAME --out DIR [--store DIR] [--title TEXT]...\n"
    "         [--footnote TEXT]... [--by COL] [--view print|table|batch] [--dest markup]\n"
    "         [--newfile none|proc|table|page|bygroup] [--option NAME=VALUE]...\n"
    "         [--style NAME] [--graph [--archive]] [--generic] [--dump] [--trace FILE]\n"
    "       qor run DATA.csv --dest spreadsheet --out DIR [--tagset NAME] [--store DIR]\n"
    "         [--title TEXT]... [--footnote TEXT]... [--by COL] [--generic]\n"
    "       qor run DATA.csv --dest script --tagset NAME --out DIR [--store DIR]\n"
    "         [--title TEXT]... [--footnote TEXT]... [--by COL] [--generic]\n"
    "       qor run DATA.csv --dest measured --out DIR [--png] [--paper letter|a4]\n"
    "           [--rows-per-page N] [--panels across] [--table-layout grid|module]\n"
    "         [--image FILE]... [--watermark FILE]\n"
    "         [--event-log FILE] [--escape C] [--title TEXT]... [--footnote TEXT]... [--by COL] "
    "[--generic]\n"
    "         [--title-line N TEXT]... [--footnote-line N TEXT]... [--landscape]\n"
    "         [--date on|off] [--page-numbers on|off] [--startpage on|off|now|never]\n"
    "         [--columns N] [--text TEXT]\n"
    "         [--newfile none|proc|table|page|bygroup] [--sheet-name TEXT] [--target NAME]\n"
    "         [--system-option NAME=VALUE]...\n";

// The new-file interval words and their option values.
struct NewFileWord {
  const char* word;
  int32_t value;
};
constexpr NewFileWord kNewFileWords[] = {
    {"none", 0}, {"proc", 1}, {"table", 2}, {"page", 3}, {"bygroup", 5}};

// The spreadsheet destination's tagset unless one is named.
constexpr char kSpreadsheetTagset[] = "tagsets.xlsx";

struct RunArgs {
  std::string data, tagset, store = QOR_DEFAULT_STORE, out, by, trace, event_log;
  std::string paper = "letter";
  bool measured = false, png = false, spreadsheet = false, script = false;
  std::vector<std::string> titles, footnotes;
  // Numbered title and footnote lines (--title is line 1, 2, ... in order).
  std::vector<std::pair<int32_t, std::string>> title_lines, footnote_lines;
  bool landscape = false, date = true, page_numbers = true;
  std::string startpage = "on", text;
  int32_t columns = 0;
  int32_t rows_per_page = 0;
  bool panels_across = false;
  bool module_tables = true;
  std::vector<std::string> images;
  std::string watermark;
  bool text_given = false;
  host::PlayView view = host::PlayView::Print;
  bool generic = false, dump = false, tagset_given = false, out_given = false;
  int32_t new_file = -1;
  std::vector<std::pair<std::string, std::string>> options;
  std::string style;
  // The spreadsheet's sheet name, the output's target and host options.
  std::string sheet_name, target;
  bool sheet_name_given = false;
  std::vector<std::string> system_options;
  bool bad_new_file = false;
  bool graph = false, archive = false;
};

// A positive line or column number of at most 100; 0 otherwise.
int32_t line_number(std::string_view text) {
  if (text.empty() || text.size() > 3) return 0;
  int32_t n = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n <= 100 ? n : 0;
}

bool parse(const Args& args, RunArgs* r) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const bool has_value = i + 1 < args.size();
    if (a == "--generic") {
      r->generic = true;
    } else if (a == "--landscape") {
      r->landscape = true;
    } else if (a == "--png") {
      r->png = true;
    } else if (a == "--dump") {
      r->dump = true;
    } else if (a == "--graph") {
      r->graph = true;
    } else if (a == "--archive") {
      r->archive = true;
    } else if (!has_value && a.substr(0, 2) == "--") {
      return false;
    } else if (a == "--tagset") {
      r->tagset = args[++i];
      r->tagset_given = true;
    } else if (a == "--store") {
      r->store = args[++i];
    } else if (a == "--out") {
      r->out = args[++i];
      r->out_given = true;
    } else if (a == "--title") {
      r->titles.emplace_back(args[++i]);
      r->title_lines.emplace_back(static_cast<int32_t>(r->titles.size()), r->titles.back());
    } else if (a == "--footnote") {
      r->footnotes.emplace_back(args[++i]);
      r->footnote_lines.emplace_back(static_cast<int32_t>(r->footnotes.size()),
                                     r->footnotes.back());
    } else if (a == "--title-line" || a == "--footnote-line") {
      if (i + 2 >= args.size()) return false;
      const int32_t n = line_number(args[i + 1]);
      if (n < 1) return false;
      (a == "--title-line" ? r->title_lines : r->footnote_lines).emplace_back(n, args[i + 2]);
      i += 2;
    } else if (a == "--date" || a == "--page-numbers") {
      const std::string_view v = args[++i];
      if (v != "on" && v != "off") return false;
      (a == "--date" ? r->date : r->page_numbers) = v == "on";
    } else if (a == "--startpage") {
      r->startpage = args[++i];
      if (r->startpage != "on" && r->startpage != "off" && r->startpage != "now" &&
          r->startpage != "never") {
        return false;
      }
    } else if (a == "--columns") {
      r->columns = line_number(args[++i]);
      if (r->columns < 1) return false;
    } else if (a == "--text") {
      r->text = args[++i];
      r->text_given = true;
    } else if (a == "--by") {
      r->by = args[++i];
      if (r->by.empty()) return false;
    } else if (a == "--trace") {
      r->trace = args[++i];
    } else if (a == "--view") {
      const std::string_view v = args[++i];
      if (v == "print") {
        r->view = host::PlayView::Print;
      } else if (v == "table") {
        r->view = host::PlayView::Table;
      } else if (v == "batch") {
        r->view = host::PlayView::Batch;
      } else {
        return false;
      }
    } else if (a == "--newfile") {
      const std::string_view w = args[++i];
      r->new_file = -2;
      for (const NewFileWord& n : kNewFileWords) {
        if (w == n.word) r->new_file = n.value;
      }
      if (r->new_file == -2) {
        host::host_message(990, 432, {std::string(w)});
        r->bad_new_file = true;
        return false;
      }
    } else if (a == "--option") {
      const std::string_view pair = args[++i];
      const size_t eq = pair.find('=');
      if (eq == std::string_view::npos || eq == 0) return false;
      r->options.emplace_back(std::string(pair.substr(0, eq)), std::string(pair.substr(eq + 1)));
    } else if (a == "--sheet-name") {
      r->sheet_name = args[++i];
      r->sheet_name_given = true;
    } else if (a == "--target") {
      r->target = args[++i];
    } else if (a == "--system-option") {
      const std::string_view pair = args[++i];
      const size_t eq = pair.find('=');
      if (eq == std::string_view::npos || eq == 0) return false;
      r->system_options.emplace_back(pair);
    } else if (a == "--style") {
      r->style = args[++i];
      if (r->style.empty()) return false;
    } else if (a == "--dest") {
      const std::string_view dest = args[++i];
      if (dest != "markup" && dest != "measured" && dest != "spreadsheet" && dest != "script") {
        return false;
      }
      r->measured = dest == "measured";
      r->spreadsheet = dest == "spreadsheet";
      r->script = dest == "script";
    } else if (a == "--paper") {
      r->paper = args[++i];
      if (r->paper != "letter" && r->paper != "a4") return false;
    } else if (a == "--rows-per-page") {
      const std::string v(args[++i]);
      char* end = nullptr;
      const long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end != 0 || n < 1 || n > 1000000) return false;
      r->rows_per_page = static_cast<int32_t>(n);
    } else if (a == "--panels") {
      if (args[++i] != std::string_view("across")) return false;
      r->panels_across = true;
    } else if (a == "--table-layout") {
      const std::string_view how = args[++i];
      if (how != "grid" && how != "module") return false;
      r->module_tables = how == "module";
    } else if (a == "--image") {
      r->images.emplace_back(args[++i]);
      if (r->images.back().empty()) return false;
    } else if (a == "--watermark") {
      r->watermark = args[++i];
      if (r->watermark.empty()) return false;
    } else if (a == "--event-log") {
      r->event_log = args[++i];
      if (r->event_log.empty()) return false;
    } else if (a == "--escape") {
      // The session's inline escape character.
      const std::string_view c = args[++i];
      if (c.size() != 1) return false;
      host::inline_escape_set(c[0]);
    } else if (r->data.empty() && a.substr(0, 2) != "--") {
      r->data = a;
    } else {
      return false;
    }
  }
  if (r->data.empty()) return false;
  if (r->archive && !r->graph) return false;
  if (r->measured) {
    return !r->graph && (r->dump || (r->out_given && !r->out.empty() && !r->tagset_given));
  }
  if (r->script) {
    // A Lua tagset writes the document: there is no default one.
    return !r->graph && r->new_file <= 0 &&
           (r->dump || (r->tagset_given && !r->tagset.empty() && r->out_given && !r->out.empty()));
  }
  if (r->spreadsheet) {
    if (!r->tagset_given) r->tagset = kSpreadsheetTagset;
    // A sheet per table (so per by-group) unless said otherwise.
    if (r->new_file < 0) r->new_file = 2;
    return !r->graph && (r->dump || (r->out_given && !r->out.empty() && !r->tagset.empty()));
  }
  return r->dump || (r->tagset_given && r->out_given && !r->tagset.empty() && !r->out.empty());
}

// The output folder, made when missing; 990/228 when it cannot be written.
bool out_folder_ready(const std::string& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (!ec && !std::filesystem::is_directory(folder, ec)) {
    ec = std::make_error_code(std::errc::not_a_directory);
  }
  if (!ec) {
    // A probe file shows that the folder takes files; it is removed at once.
    const std::filesystem::path probe = std::filesystem::path(folder) / ".qor-write-probe";
    std::FILE* f = std::fopen(probe.c_str(), "wb");
    if (f == nullptr) {
      ec = std::make_error_code(std::errc::permission_denied);
    } else {
      std::fclose(f);
      std::filesystem::remove(probe, ec);
    }
  }
  if (ec) {
    host::host_message(990, 228, {folder, ec.message()});
    return false;
  }
  return true;
}

// The output type the stored tagset declares (OUTPUT_TYPE), in lower case:
// the body file's extension. "html" when it declares none; false when the
// tagset cannot be loaded (the store said why).
bool tagset_output_type(const std::string& name, std::string* type) {
  void* tagset = nullptr;
  if (status_failed(host::store_load_object(name, &tagset)) || tagset == nullptr) return false;
  ArgRecord answer = arg_empty(static_cast<int16_t>(host_id_lookup("OUTPUT_TYPE", 11)), AT_TEXT);
  std::string_view text;
  if (answer.key > 0 && invoke_method(tagset, nullptr, MID_TAGSET_GET, 1, &answer) == ST_OK &&
      host::record_text(&answer, &text) && !text.empty()) {
    type->clear();
    for (char c : text) {
      if (std::isalnum(static_cast<unsigned char>(c))) {
        type->push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
      }
    }
  }
  host::object_destroy(tagset);
  if (type->empty()) *type = "html";
  return true;
}

// Plays the listing and prints the files it wrote; 1 when it failed.
int play_and_report(const host::Listing& listing, const host::PlayOptions& play) {
  std::vector<std::string> written;
  const Status s = host::play_listing(listing, play, &written);
  for (const std::string& file : written) std::printf("%s\n", file.c_str());
  if (status_failed(s)) {
    std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
    return 1;
  }
  return 0;
}

// The measured destination: the host's page writer draws the play into
// OUT/<data name>.pdf.
// The title store from the title and footnote lines; false (with message
// 990/500 naming the line and column) when a bracket is malformed.
bool titles_store(const RunArgs& r) {
  host::title_store_clear();
  for (const auto& [letter, lines] :
       {std::pair{'T', &r.title_lines}, std::pair{'F', &r.footnote_lines}}) {
    for (const auto& [number, text] : *lines) {
      host::TitleStoreLine line;
      host::TitleBracketError error;
      if (!host::title_brackets_parse(text, &line, &error)) {
        host::host_message(990, 500,
                           {letter == 'T' ? "Title" : "Footnote", std::to_string(number),
                            std::to_string(error.column), error.why});
        return false;
      }
      line.number = number;
      host::title_store_set(letter, line);
    }
  }
  return true;
}

// Pictures the command line names (`given`) are read as given; others
// (named in styles) only from the data file's folder unless plainly
// relative.
void pictures_limit(const RunArgs& r, std::vector<std::string> given) {
  const std::filesystem::path folder = std::filesystem::path(r.data).parent_path();
  host::picture_paths_limit(folder.empty() ? "." : folder.string(), std::move(given));
}

int run_measured(const RunArgs& r, const host::Listing& listing) {
  if (!titles_store(r)) return 1;
  if (!out_folder_ready(r.out)) return 1;
  host::option_set(OPT_ORIENTATION, r.landscape ? "LANDSCAPE" : "PORTRAIT");
  host::option_set(OPT_DATE, r.date ? "1" : "0");
  host::option_set(OPT_NUMBER, r.page_numbers ? "1" : "0");
  if (status_failed(host::modules_load_default())) return 1;
  host::measured::MeasuredOutputSettings settings;
  settings.png = r.png;
  settings.event_log = r.event_log;
  settings.paper = r.paper;
  settings.rows_per_page = r.rows_per_page;
  settings.panels_across = r.panels_across;
  settings.module_tables = r.module_tables;
  settings.images = r.images;
  settings.watermark = r.watermark;
  std::vector<std::string> given = r.images;
  if (!r.watermark.empty()) given.push_back(r.watermark);
  pictures_limit(r, std::move(given));
  host::measured::measured_output_configure(settings);
  host::PlayOptions play;
  play.out = r.out;
  play.view = r.view;
  play.trace = r.trace;
  play.family = "MEASURED";
  play.output_type = "pdf";
  play.body_file =
      (std::filesystem::path(r.out) / (std::filesystem::path(r.data).stem().string() + ".pdf"))
          .string();
  // The output statement's options: start page, columns, user text.
  const int16_t start = r.startpage == "on"    ? ARG_START_ON
                        : r.startpage == "off" ? ARG_START_OFF
                        : r.startpage == "now" ? ARG_START_NOW
                                               : ARG_START_NEVER;
  play.request_options.push_back(arg_int(start, 1));
  if (r.columns > 0) play.request_options.push_back(arg_int(ARG_COLUMNS, r.columns));
  if (r.text_given) {
    play.request_options.push_back(
        arg_text(ARG_TITLE_TEXT, r.text.data(), static_cast<uint32_t>(r.text.size())));
  }
  return play_and_report(listing, play);
}

// The spreadsheet destination: the print procedure played through the
// spreadsheet driver, whose Lua tagset writes OUT/<data name>.xlsx. The
// output folder is made when missing; one that names a file is the
// driver's to refuse.
int run_spreadsheet(const RunArgs& r, const host::Listing& listing) {
  host::store_set_root(r.store);
  host::option_set(OPT_DATE, r.date ? "1" : "0");
  host::option_set(OPT_NUMBER, r.page_numbers ? "1" : "0");
  std::error_code ec;
  if (!std::filesystem::exists(r.out, ec)) std::filesystem::create_directories(r.out, ec);
  if (status_failed(host::modules_load_default())) return 1;
  host::PlayOptions play;
  play.tagset = r.tagset;
  play.out = r.out;
  play.view = r.view;
  play.trace = r.trace;
  play.family = "SCRIPT";
  play.output_type = "xlsx";
  play.option_pairs = r.options;
  // The sheet name: the driver's option (a sheet per view it sets up) and
  // the tagset's, which names the sheets.
  if (r.sheet_name_given) {
    play.option_pairs.emplace_back("SHEET_NAME", r.sheet_name);
    play.request_options.push_back(
        arg_text(ARG_SHEET_NAME, r.sheet_name.data(), static_cast<uint32_t>(r.sheet_name.size())));
  }
  play.target = r.target;
  play.new_file = r.new_file;
  play.images = r.images;
  pictures_limit(r, r.images);
  play.body_file =
      (std::filesystem::path(r.out) / (std::filesystem::path(r.data).stem().string() + ".xlsx"))
          .string();
  // The destination's output path: the driver makes its temporary folder
  // there and checks that it is a folder.
  play.request_options.push_back(
      arg_text(ARG_OUTPUT_PATH_2, r.out.data(), static_cast<uint32_t>(r.out.size())));
  // A tagset that failed (990/480) fails the run even where the driver's
  // close goes on, and a workbook this run made is not left behind.
  const bool existed = std::filesystem::exists(play.body_file, ec);
  const size_t before = host::host_records().size();
  std::vector<std::string> written;
  Status s = host::play_listing(listing, play, &written);
  const std::vector<host::Recorded>& records = host::host_records();
  for (size_t i = before; i < records.size() && !status_failed(s); ++i) {
    if (records[i].kind == host::RecordKind::Message && records[i].group == 990 &&
        records[i].number == 480) {
      s = ST_OUTPUT_FAILED;
    }
  }
  if (status_failed(s)) {
    if (!existed) std::filesystem::remove(play.body_file, ec);
    std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
    return 1;
  }
  for (const std::string& file : written) std::printf("%s\n", file.c_str());
  return 0;
}

// The markup and script destinations: the print procedure played through
// the tagset destination's driver, or the script destination's, whose
// documents hand every event to the named Lua tagset; the body file is
// OUT/index.<output type>.
int run_tagset(const RunArgs& r, const host::Listing& listing) {
  host::store_set_root(r.store);
  std::filesystem::path item;
  if (status_failed(host::store_item_path(r.tagset, &item))) return 1;
  if (!std::filesystem::is_regular_file(item)) {
    host::host_message(990, 44, {r.tagset, r.store});
    return 1;
  }
  if (!out_folder_ready(r.out)) return 1;
  if (status_failed(host::modules_load_default())) return 1;
  std::string output_type;
  if (!tagset_output_type(r.tagset, &output_type)) return 1;
  host::PlayOptions play;
  play.tagset = r.tagset;
  play.out = r.out;
  play.view = r.view;
  play.trace = r.trace;
  play.output_type = output_type;
  play.option_pairs = r.options;
  if (r.script) {
    play.family = "SCRIPT";
    play.request_options.push_back(
        arg_text(ARG_OUTPUT_PATH_2, r.out.data(), static_cast<uint32_t>(r.out.size())));
  } else {
    play.new_file = r.new_file;
    play.style = r.style;
    play.graph = r.graph;
    play.archive = r.archive;
  }
  return play_and_report(listing, play);
}

}  // namespace

int run_run(const Args& args) {
  RunArgs r;
  if (!parse(args, &r)) {
    if (!r.bad_new_file) std::fputs(kUsage, stderr);
    return 2;
  }
  if (r.generic) host::option_set_by_name("GENERIC", "1");
  for (const std::string& pair : r.system_options) {
    const size_t eq = pair.find('=');
    const std::string name = pair.substr(0, eq);
    if (host::option_set_by_name(name, pair.substr(eq + 1)) < 0) {
      std::fprintf(stderr, "qor: %s is not a system option\n", name.c_str());
      return 2;
    }
  }
  host::Listing listing;
  if (status_failed(host::listing_build(r.data, r.by, r.titles, r.footnotes, &listing))) return 1;
  if (r.dump) {
    std::fputs(host::listing_json(listing).c_str(), stdout);
    return 0;
  }
  if (r.measured) {
    // The page writer's table reads each record once, as a body row.
    listing.release_played = true;
    return run_measured(r, listing);
  }
  if (r.spreadsheet) return run_spreadsheet(r, listing);
  return run_tagset(r, listing);
}

}  // namespace qor::cli
