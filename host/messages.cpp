// Messages, error inserts, status reports, trace and log lines. Everything is
// recorded so that tests can assert the group, number and inserts; the
// wording comes from the host's own catalogue.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "common/abi/media.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/output/graph_procs.h"
#include "host/services.h"

namespace qor::host {
namespace {

// How a message line is labelled: most messages report a failure; the
// ones that tell where output went or what an option changed are not.
enum class Severity { Error, Warning, Note };

// One message of the catalogue, found by its group and number together. An entry that names no
// severity is an error, so a warning or a note has to say so in its fourth field. text is a
// pattern for inserts_put, not a printf format. Some entries are labels or titles, such as 247-13
// with "Obs"; message_body gives these without the severity label that message_text puts in front.
struct CatalogueEntry {
  int32_t group;
  int32_t number;
  const char* text;  // %1 .. %9 stand for the inserts
  Severity severity = Severity::Error;
};

// The host's wording of every message the modules and the host issue.
constexpr CatalogueEntry kCatalogue[] = {
    {205, 121, "Titles in the session language"},
    // The heading of a listing's observation-number column.
    {247, 13, "Obs"},
    {249, 121, "The colour %1 was converted to the gray level %2."},
    {580, 781, "A style given as text is ignored while a page is being written."},
    {580, 874, "Only %1 text columns fit on the page."},
    {580, 858,
     "A table row did not fit on the page after its headers; the page is published and the row "
     "placed again."},
    {580, 859, "Header rows are not repeated for the rest of this table."},
    {580, 793, "A table row did not fit after a page break and is left out."},
    {580, 1330, "Table rows filled pages of their own before the table ended."},
    {580, 503, "The image module is not available; the image is not written."},
    {580, 806, "The size of the image %1 cannot be determined."},
    {580, 777,
     "The graph device is not one a graph view can use; the graph's own device is tried."},
    {580, 532, "The graph kind %1 cannot be drawn by %2."},
    {580, 533, "No usable graph device was found; the graph is made as an image."},
    {580, 1126, "A client control cannot be used here; the graph is made as a control image."},
    {580, 1127, "A client applet cannot be used here; the graph is made as an image."},
    {580, 1128, "A client control cannot be used here; the graph is made as an image."},
    {580, 827, "The image %1 is of a type the document cannot embed; it is not written."},
    {685, 170, "A fill colour of the radar chart names no colour; the fill is left out.",
     Severity::Warning},
    {990, 730, "%1 is not a plain component name; nothing is loaded."},
    {990, 731, "The component %1 cannot be loaded from %2: %3."},
    {990, 732, "The component has no entry function."},
    // Names and labels the map converter gives its graph.
    {241, 39, "Map chart definition"},
    {241, 41, "Prism map of %1"},
    {241, 42, "Block map of %1"},
    {241, 43, "Surface map of %1"},
    {241, 44, "Choropleth map of %1"},
    {241, 45, "Map"},
    {241, 46, "MapData"},
    {241, 47, "Legend"},
    {241, 48, "map data"},
    {241, 49, "_MAP_AREA_"},
    {241, 50, "Map area"},
    {241, 51, "_LABEL_"},
    {241, 52, "_URL_"},
    {241, 60, "%1"},
    {241, 61, "Frequency of %1"},
    {241, 62, "Sum of %1"},
    {241, 63, "Mean of %1"},
    {241, 64, "Percent of %1"},
    {990, 1160, "The link variable is not among the map's variables; the map has no links."},
    {990, 910, "The map name \"%1\" is not a plain name of a map file."},
    {990, 911, "The map %1 has no file %1.csv in the map folder %2."},
    {990, 912, "The map file %1 cannot be read: %2."},
    {990, 913, "The request gives no value for the identification column %1 of the map %2."},
    {990, 914, "The map %1 has no LONG and LAT columns."},
    {990, 740, "The name %1 is longer than %2 characters and is refused."},
    {990, 742, "The picture %1 arrived with text that is not hexadecimal; it is not drawn."},
    {990, 743, "The picture %1 cannot be drawn: %2."},
    {990, 744,
     "The picture path %1 is refused: it is absolute or leaves its folder, and it is not "
     "under the data file's folder."},
    {990, 1124,
     "The image file %1 is not registered: a path that is absolute or holds \"..\" is "
     "refused."},
    {990, 741, "The image %1 is not a PNG, JPEG or GIF file, is cut short, or cannot be read."},
    {990, 500, "%1 line %2, column %3: %4."},
    {990, 501, "An option entry of title line %1 points outside its text and is refused."},
    {990, 502, "The %1 text of title line %2 is longer than 256 characters and is cut."},
    {280, 5, "The colour %1 is not known; the graph's default colour is used instead."},
    {280, 71, "A colour of this graph is not known; gray is used instead."},
    {580, 27, "A nested definition named %1 exists already; the body is compiled into it."},
    {580, 29, "The name %1 is declared already as another kind."},
    {580, 31, "The nested definition %1 could not be compiled."},
    {580, 32, "The name %1 has no kind: it is neither declared nor a known definition."},
    {580, 33, "%1 is not a declared %2 variable."},
    {580, 34,
     "The name is used already in another list or as a variable; it is left out of this %2 "
     "statement."},
    {580, 37, "A numbered range needs two names with the same prefix and a number each."},
    {580, 38, "A quoted string cannot stand in a ROW or CELL list."},
    {580, 39, "Only names can stand in a ROW or CELL list."},
    {580, 41, "The setting %1 is not a switch of this tagset."},
    {580, 46, "DEFINE is not allowed in this kind of definition."},
    {580, 47, "%1 is not a setting of %2."},
    {580, 165, "The expression of this statement could not be read."},
    {580, 187, "The definition %1 to EDIT was not found."},
    {580, 188, "A definition named by a dotted name cannot be edited here."},
    {580, 206, "The style element %1 to EDIT was not found; the statement is not applied."},
    {580, 215, "The format %1 cannot be given as a style value here."},
    {580, 216, "A reference cannot be given as a style value here.%1"},
    {580, 223, "The style attribute %1 cannot be set here; the setting is ignored."},
    {580, 335, "EDIT ... AS is not supported; the definition is edited in place."},
    {580, 388, "The graph view family %1 is not supported."},
    {580, 515, "The replacement list %2 gives fewer texts than the characters %1 to map."},
    {580, 523, "The style value stack of the document is full; the value is not kept."},
    {580, 524, "The style value stack of the document is empty."},
    {580, 528, "The value %2 must have 1 to 32 characters, not %1."},
    {580, 798, "The value %2 of %1 is outside %3 to %4; the setting is left as it was."},
    {580, 905, "The value of %1 is outside the range of a 32-bit integer."},
    {580, 942, "The script is stored compiled; it has no lines to list."},
    {580, 692, "%1 expression %2 could not be compiled."},
    {580, 788, "Importing the stylesheet %1."},
    {580, 1041, "The expression %1 does not compile; the value is not set."},
    {580, 1070, "The layout %1 was still open at the end of the document; it is closed."},
    {139, 4, "The step has no context record; the graph cannot be converted."},
    {209, 135, "A star chart is drawn as a pie chart."},
    {209, 149, "Bar chart of %1"},
    {209, 150, "Pie chart of %1"},
    {209, 151, "Donut chart of %1"},
    {209, 152, "Block chart of %1"},
    {209, 153, "Star chart of %1"},
    {580, 770, "Frequency"},
    {747, 169, "Bar chart of %1"},
    {747, 170, "Bar and line chart of %1"},
    {268, 25, "Bubble plot of %1 by %2 sized by %3"},
    {268, 26, "Plot of %1 by %2 grouped by %3"},
    {268, 27, "Plot of %1 by %2"},
    {240, 15, "Surface plot of %1 by %2 and %3"},
    {240, 16, "Scatter plot of %1 by %2 and %3"},
    {203, 61, "Tick values given by the procedure are used for the axis.", Severity::Note},
    {203, 63, "The axis offsets add up to 100 percent or more; they are not used."},
    {990, 531,
     "The column %1 of a graph's data has the type %2, which the data class does not hold."},
    {990, 532, "No column named %1 takes the format."},
    {990, 533, "The graph template %1 could not be stored: %2."},
    {990, 534, "%1:%2: %3"},
    // Graph descriptions (qor graph describe).
    {990, 1100, "The graph %1 has a role on the column %2, which the data %3 does not have."},
    {990, 1101, "The role %2 of the graph %1 names no column; its values are left out."},
    {990, 1102, "The stored item %1 is not a graph template."},
    {990, 1103, "The description of the graph %1 could not be written: %2."},
    {990, 1104, "The column name %1 of %2 holds characters a graph's variable names cannot."},
    // Graph images in markup documents.
    {580, 715, "The image location cannot be used; the image is written to the current folder."},
    {580, 702, "The image map file could not be read; the image has no map."},
    {990, 1440, "The image type %1 cannot be drawn; the image is made as PNG under %2."},
    {990, 1441, "The graph name %1 is no plain file name; the image is named %2."},
    {990, 1442,
     "The graph name %1 is refused: it holds a folder, \"..\", a blank or a control character."},
    {990, 1443, "The output folder %1 cannot be made."},
    {990, 1444, "The graph %1 could not be written: %2."},
    // Tagset destinations.
    {205, 95, "ERROR"},
    {205, 96, "NOTE"},
    {205, 97, "WARNING"},
    {205, 98, "FATAL"},
    {580, 225, "The style %1 was not found; the style %2 is used instead."},
    // Script tables cut into pages.
    {580, 1042, "The title does not fit on the page and is not written."},
    {580, 1043, "The footnote does not fit on the page and is not written."},
    {580, 1044, "The page number does not fit on the page and is not written."},
    {580, 1045, "The date does not fit on the page and is not written."},
    {580, 1047,
     "The table's head and foot rows leave no room for its body on the page; they are left out."},
    {580, 1067,
     "The table does not fit on the page below the region that follows it; the region is left "
     "out."},
    {580, 1104,
     "The table runs over its page and %1 allows no continuation; later paginated tables are "
     "not written."},
    {580, 1260,
     "The table does not fit on the page below the region before it; the region is left out."},
    // The spreadsheet destination.
    {580, 1054, "The temporary directory %1 could not be removed."},
    {580, 1118, "A picture of zero width or height is not placed.", Severity::Note},
    {990, 1415, "An %1 image file cannot be made here: the picture %2 is left out."},
    {580, 1275, "Sheet options cannot be used with a companion output; the option %1 is ignored."},
    {580, 1276, "A sheet name was given: the next table starts a new sheet.", Severity::Note},
    {580, 1277, "The sheet name was used; sheets follow the sheet interval again.", Severity::Note},
    {990, 1148, "The %1 library folder could not be made."},
    {990, 1151, "The tagset %1 warns: %2."},
    {990, 1150, "The image folder %1 of the tagset is not a relative folder name; it is refused."},
    {990, 1149, "The spreadsheet destination writes one sheet: --newfile %1 cannot be used here."},
    {580, 226, "The style Styles.Default was not found; the documents have no style."},
    {580, 233,
     "A body file given as a file reference cannot start new files at an interval; NEWFILE is "
     "switched off."},
    {580, 508, "%1 writes the frame file %2.", Severity::Warning},
    {580, 509, "%1 writes the contents file %2.", Severity::Warning},
    {580, 510, "%1 writes the code file %2.", Severity::Warning},
    {580, 511, "%1 writes the body file %2.", Severity::Warning},
    {580, 512, "The destination %1 could not be opened or written; it is closed."},
    {580, 513, "%1 writes the stylesheet file %2.", Severity::Warning},
    {580, 541, "The %1 file reference name %2 is longer than 8 characters; it is ignored."},
    {580, 576, "This option can be given only once while the destination is open; it is ignored."},
    {580, 578, "%1 writes the data file %2.", Severity::Warning},
    {580, 618, "%1 writes the pages file %2.", Severity::Warning},
    {580, 713, "Procedure"},
    {580, 757, "The output of the destination %1 is gone; its documents are not ended."},
    {990, 430, "Contents entries nest at most %1 deep; the entry is refused."},
    {990, 431,
     "The value of argument %1 of a generic tag must be TRUE or FALSE, or an attribute "
     "must be followed by its value."},
    {990, 432, "The new-file interval %1 is not known: none, proc, table, page or bygroup."},
    {990, 433, "The option %1 names a file or path and takes a text that is not empty."},
    {990, 434, "The option %1 takes a number."},
    {990, 611, "The style %1 given with options is not known; the style is left as it was."},
    {580, 604, "The tagset %1 names no image formats; the statistical graph is not written."},
    {580, 961, "The graph archive of %1 is written as %2."},
    {990, 700, "The listing %1 has no numeric column to graph."},
    {990, 701, "The graph archive %1 could not be written: %2."},
    {990, 702, "The file %1 could not be put into the graph archive %2: %3."},
    {990, 1, "Class %1 is not known to the host or to any loaded module."},
    {990, 380, "The font %1 is not known; the face %2 is used instead."},
    {990, 381, "The face file %1 cannot be read: %2."},
    {990, 382, "The measured document could not be written to %1: %2."},
    {990, 2, "Attribute %1 of class %2 is not known."},
    {990, 3, "Attribute %1 of class %2 takes type %3, not type %4."},
    {990, 4, "The argument array of method %1 is missing or too short."},
    {990, 5, "Parent class %1 of class %2 could not be found."},
    {990, 6, "Class %1 was registered without a name."},
    {990, 10, "Module name %1 is not a plain name: letters, digits and underscores only."},
    {990, 11, "Module %1 could not be loaded from %2: %3"},
    {990, 12, "Module %1 does not export %2."},
    {990, 13, "Module %1 was refused: %2."},
    {990, 340, "The script file %1 cannot be read: %2."},
    {990, 341,
     "The script source %1 is a URL: scripts are read from files only, nothing is fetched."},
    {990, 342, "No file reference named %1 was given."},
    {990, 343, "BINARY is ignored and the script is stored as text: the host setting %1 is off."},
    {990, 344, "The script %1 does not compile: %2"},
    {990, 480, "The Lua tagset %1 failed in %2 (%3): %4"},
    {990, 481, "Lua tagset %1: a new event object for %2."},
    {990, 482, "Lua tagset %1 loaded in %2 ms."},
    {990, 483, "Lua tagset %1: event %2 %3."},
    {990, 484, "Lua tagset %1: event %2 ran %3 times in %4 ms."},
    {990, 40,
     "The %1 name \"%2\" is refused: a name is a plain name, without path separators, and not "
     "\".\" or \"..\"."},
    {990, 41, "The store directory %1 cannot be used: %2."},
    {990, 42, "Item %1 is damaged: %2."},
    {990, 43, "Item %1 could not be written: %2. The item is left as it was."},
    {990, 44, "Item %1 is not in the store %2."},
    {990, 45, "Item %1 has no member %2."},
    {990, 46, "Item %1 was not saved; the store keeps what it held before."},
    {990, 47, "A value of type %1 (key %2) cannot be stored."},
    {990, 48, "An object of class %1 cannot be stored or loaded: its class has no method %2."},
    {990, 49, "The record format \"%1\" cannot be used at \"%2\": %3."},
    {990, 50, "Stored objects are nested more than %1 deep."},
    {990, 51, "Store open mode %1 is not supported here."},
    {990, 52, "The records of member %2 of item %1 do not match their layout at offset %3."},
    {990, 53, "Item %1 could not be loaded."},
    {990, 70, "The parent template %1 names parents more than %2 deep."},
    {990, 130, "The document file %1 could not be opened for writing."},
    {990, 131, "The document file %1 could not be written."},
    {990, 132, "The tagset %1 could not be loaded for the document."},
    {990, 133, "Method %1 of the document needs %2."},
    {990, 150,
     "Event %1, statement %2: events are triggered more than %3 deep; the rest of the event's "
     "part is skipped."},
    {990, 151,
     "Event %1, statement %2: the loop ran more than %3 rounds; the rest of the event's part is "
     "skipped."},
    {990, 152, "Event %1, statement %2: %3; the rest of the event's part is skipped."},
    {990, 185, "A style value is longer than %1 characters; the statement is not applied."},
    {990, 186, "A style statement names more than %1 elements; the statement is not applied."},
    {990, 220, "File %1, line %2, column %3: the quoted field does not end."},
    {990, 221, "File %1, line %2, column %3: the record has %4 field(s), the header %5."},
    {990, 222, "File %1, line %2, column %3: the bytes are not valid UTF-8."},
    {990, 223, "File %1 has no header row."},
    {990, 224, "File %1, line %2, column %3: a quoted field must end at a comma or a line end."},
    {990, 225, "The by-group column %1 is not a column of %2."},
    {990, 226, "Too many %1: %2 were given, at most %3 are allowed."},
    {990, 228, "The output folder %1 cannot be written: %2."},
    {990, 230, "The call log %1 cannot be written."},
    {990, 240, "An event was fired on a document whose tagset is gone; events are ignored."},
    {990, 241, "Event %1 had more than 25 extra arguments; %2 of them were dropped."},
    {990, 242, "Events nest too deeply; the event is not run."},
    {990, 243, "Script %1, line %2: %3."},
    {990, 244, "Script %1, line %2: %3 failed."},
    {990, 350,
     "Stylesheet %1 (media \"%2\") was not imported: stylesheet import is not available."},
    {990, 365, "Method %1 of a companion file needs a document with an owner."},
    {990, 366, "The owner did not take the stylesheet's address after %1 attempts."},
    {990, 367, "Method %1 of the document needs %2."},
    {990, 460, "The file reference cannot point at %1: it is not a file of this host."},
    {990, 461, "No temporary file could be made for the file reference %1."},
    {990, 462, "No file reference is named %1."},
    {990, 463, "The name %1 has a level longer than its field."},
    {990, 464, "The image %1 cannot be measured: %2."},
    {990, 465, "A map area with %1 points is left out: an area has 0 to 100 points."},
    {990, 466, "The graph %1 cannot be drawn: %2."},
    {990, 1280, "The graph description %1 cannot be drawn: %2."},
    {990, 1281, "The file name %1 holds a double quote or a control character; it is not used."},
    {990, 1282,
     "The graph description %1 asks for an image of %2 by %3 pixels, which no image can have."},
    {990, 1283, "The program %1 is not the graph helper the settings name; it is not run."},
    {990, 1284,
     "The application class %1 is not a graph renderer the settings name; it is not run."},
    {990, 1285, "The graph renderer was handed too many, too long or too few arguments."},
    {990, 1286, "The image module could not convert %1 (command %2 answered %3)."},
    {990, 1287, "No temporary file could be made for the graph image of %1."},
    {990, 1288, "The graph image of %1 was not made: the renderer answered %2."},
    {990, 440, "The location %1 is a URL; importing from a URL is not allowed."},
    {990, 441, "File %1 cannot be read: %2."},
    {990, 442, "File reference %1 is not assigned."},
    {990, 443, "The location %1 is a URL; this host fetches nothing."},
    {990, 444, "Stylesheet %1 is already being read; it is not read again."},
    {990, 445, "Stylesheets nest deeper than %1; %2 is not read."},
    {990, 446, "Attribute %1 cannot hold the value %2."},
    {990, 447,
     "Stylesheet %1 could not be read past record %2; the records before it are imported."},
    {990, 940, "varoder: the text is not valid in the session encoding (code %1)."},
    {990, 803, "Out of memory: %1 bytes could not be allocated."},
    {992, 1, "Line %1, column %2: syntax error at %3; expected %4."},
    {992, 2, "Line %1, column %2: the quoted string does not end."},
    {992, 3, "Line %1, column %2: the character %3 cannot stand outside a quoted string."},
    {992, 4, "Line %1, column %2: the comment does not end."},
    {992, 5, "Line %1, column %2: definitions are nested more than %3 deep."},
    {992, 6, "Line %1, column %2: the %3 is longer than %4 characters."},
    {992, 7, "The grammar handed to the parse engine has inconsistent tables."},
    {992, 8, "Line %1, column %2: the definition %3 has no END statement."},
    {992, 9, "Line %1, column %2: expected DEFINE, found %3."},
    {992, 10, "Line %1, column %2: the definition %3 did not compile."},
    {992, 11, "Line %1, column %2: DEFINE needs a template kind and a name, then \";\"."},
    {992, 12, "The file %1 cannot be read."},
};

// What the message services share within the process: the record list and the values that wait for
// a later call. mutex guards them in record() and in the functions that set, take or clear the
// pending values. It is not recursive, so code that holds it must not call record() or issue a
// message.
struct State {
  std::mutex mutex;
  std::vector<Recorded> records;
  std::vector<std::string> pending_inserts;
  std::FILE* echo = nullptr;
  // The place for the next message; a line of 0 or less means there is none.
  int32_t pending_line = 0;
  int32_t pending_column = 0;
};
// Built on the first call, so a message issued while other static objects are still being set up
// finds a finished State. C++ lets one thread build it while others that arrive at the same time
// wait.
State& state() {
  static State s;
  return s;
}

// Formats into a string of exactly the needed length, in two passes: the first measures, the
// second writes. args is used up by the second pass, so a caller cannot read from it again.
std::string vformat(const char* format, va_list args) {
  va_list copy;
  // A va_list can be walked just once, so the measuring pass runs on a copy and leaves args for
  // the writing pass.
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (n < 0) return format;
  std::string out(static_cast<size_t>(n), '\0');
  // n leaves out the terminator, so out has exactly n characters; the size passed is one more, for
  // the terminator that falls on the string's own closing null. For "%d" and 120, n is 3 and the
  // size is 4.
  std::vsnprintf(out.data(), out.size() + 1, format, args);
  return out;
}

// The way into the record list for messages, statuses, posts, traces, logs and aborts. It takes
// the mutex, adds the waiting location to a message, prints the line if an echo stream is set, and
// puts the record at the end of the list. r is taken by value, so callers can move theirs in.
void record(Recorded r) {
  State& s = state();
  std::lock_guard lock(s.mutex);
  // Other kinds leave the location waiting, so a trace line between message_location_set and the
  // message does not use it up.
  if (r.kind == RecordKind::Message && s.pending_line > 0) {
    r.line = s.pending_line;
    r.column = s.pending_column;
    r.text += " (line " + std::to_string(r.line) + ", column " + std::to_string(r.column) + ")";
    // Cleared at once, so the location marks one message and not those that follow.
    s.pending_line = s.pending_column = 0;
  }
  // Posts and inserts are not in this list: a post's text is raw record bytes, and inserts get no
  // text of their own but are put into the text of the status they belong to.
  if (s.echo != nullptr &&
      (r.kind == RecordKind::Message || r.kind == RecordKind::Status || r.kind == RecordKind::Log ||
       r.kind == RecordKind::Trace || r.kind == RecordKind::Abort)) {
    std::fprintf(s.echo, "%s\n", r.text.c_str());
  }
  // Comes last, because the move empties r.text, which the echo reads.
  s.records.push_back(std::move(r));
}

}  // namespace

// A pattern with %1 .. %9 replaced by the inserts.
std::string inserts_put(const char* pattern, const std::vector<std::string>& inserts) {
  // One pass over the pattern, and the text of an insert is not looked at again: an insert that
  // holds "%2" appears as it is. A percent sign with no digit from 1 to 9 behind it is copied as
  // an ordinary character, so "%%1" gives a percent sign and then the first insert.
  std::string out;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p == '%' && p[1] >= '1' && p[1] <= '9') {
      const size_t k = static_cast<size_t>(p[1] - '1');
      // A number without an insert disappears: "Plot of %1 by %2" with the single insert "a" gives
      // "Plot of a by ".
      if (k < inserts.size()) out += inserts[k];
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

// Copies a caller's insert array into strings, so the records do not depend on the caller's memory
// afterwards. A null array or a count of 0 or less gives an empty list.
std::vector<std::string> to_strings(int32_t count, const TextInsert* inserts) {
  std::vector<std::string> out;
  if (inserts == nullptr || count <= 0) return out;
  for (int32_t i = 0; i < count; ++i) {
    // An insert without text still takes its place in the list, or the ones behind it would move
    // to lower numbers: with a null first text, "%2" must still find the second.
    if (inserts[i].text == nullptr) {
      out.emplace_back();
    } else {
      out.emplace_back(inserts[i].text, inserts[i].length);
    }
  }
  return out;
}

namespace {
// The catalogue's entry of a message (the last one listed wins), or null.
const CatalogueEntry* catalogue_entry(int32_t group, int32_t number) {
  const CatalogueEntry* found = nullptr;
  // The table is searched from end to end with no stop at the first match; that is what lets a
  // later entry replace an earlier one of the same group and number. Leaving the loop early would
  // turn that around. found points into the constant table, so it stays valid after the return.
  for (const CatalogueEntry& e : kCatalogue) {
    if (e.group == group && e.number == number) found = &e;
  }
  return found;
}

std::string body_of(const CatalogueEntry* entry, const std::vector<std::string>& inserts) {
  const char* pattern = entry != nullptr ? entry->text : nullptr;
  std::string body;
  if (pattern == nullptr) {
    // A message that is not in the catalogue still shows its inserts: "a" and "b" give "Message a
    // b.", and no inserts give "Message.".
    body = "Message";
    for (const std::string& i : inserts) body += " " + i;
    body += ".";
  } else {
    body = inserts_put(pattern, inserts);
  }
  return body;
}
}  // namespace

// The wording alone, with neither severity nor number in front, as a label or title needs it:
// 209-149 with the insert "Sales" gives "Bar chart of Sales".
std::string message_body(int32_t group, int32_t number, const std::vector<std::string>& inserts) {
  return body_of(catalogue_entry(group, number), inserts);
}

// The full line of a message: severity, group, number and wording. 580-508 is listed as a warning,
// so with "A" and "b.htm" it gives "WARNING 580-508: A writes the frame file b.htm.".
// host_message_text_get relies on the first ": " standing right after the number, so a change to
// this prefix must be made there too.
std::string message_text(int32_t group, int32_t number, const std::vector<std::string>& inserts) {
  const CatalogueEntry* entry = catalogue_entry(group, number);
  const Severity severity = entry != nullptr ? entry->severity : Severity::Error;
  const char* label = severity == Severity::Warning ? "WARNING"
                      : severity == Severity::Note  ? "NOTE"
                                                    : "ERROR";
  return std::string(label) + " " + std::to_string(group) + "-" + std::to_string(number) + ": " +
         body_of(entry, inserts);
}

// Copies the inserts into the record, builds the text from them and records it. The views need to
// last just for this call. The result is ST_OK whatever the message says, so a caller that reports
// a failure must return its own status.
Status host_message(int32_t group, int32_t number,
                    std::initializer_list<std::string_view> inserts) {
  Recorded r{RecordKind::Message, group, number};
  for (std::string_view i : inserts) r.inserts.emplace_back(i);
  r.text = message_text(group, number, r.inserts);
  record(std::move(r));
  return ST_OK;
}

// The same as host_message for inserts whose number is not known until the program runs.
Status host_message_list(int32_t group, int32_t number, const std::vector<std::string>& inserts) {
  Recorded r{RecordKind::Message, group, number};
  r.inserts = inserts;
  r.text = message_text(group, number, r.inserts);
  record(std::move(r));
  return ST_OK;
}

// Leaves a location for the next message record, which record() adds to the text and then clears.
// A second call before that message replaces the first, and a line of 0 or less withdraws it.
void message_location_set(int32_t line, int32_t column) {
  std::lock_guard lock(state().mutex);
  state().pending_line = line;
  state().pending_column = column;
}

// Lets other code add a record of its own making. It goes through record() like the rest, so a
// Message record takes up a waiting location and its text is echoed.
void host_record_add(Recorded r) {
  record(std::move(r));
}

// The live list, not a copy: a later message can make the vector move its elements, and
// host_records_clear empties it, so take a copy of what must outlast the next call into the host.
const std::vector<Recorded>& host_records() {
  return state().records;
}
// Also drops waiting inserts and a waiting location, so they cannot turn up in a message or status
// issued after the clear. The echo stream stays set.
void host_records_clear() {
  std::lock_guard lock(state().mutex);
  state().records.clear();
  state().pending_inserts.clear();
  state().pending_line = state().pending_column = 0;
}
// The stream is not closed here and must stay open for as long as it is set; null ends the echo.
void host_set_echo(std::FILE* stream) {
  state().echo = stream;
}

// Hands over the waiting inserts and leaves an empty list in one step under the lock, so a set of
// inserts serves one status and cannot reappear in the next.
std::vector<std::string> host_take_error_inserts() {
  std::lock_guard lock(state().mutex);
  return std::exchange(state().pending_inserts, {});
}

namespace {
// The wording of statuses that carry inserts of their own (%1 .. %9).
struct StatusWording {
  uint32_t status;
  const char* text;
};
constexpr StatusWording kStatusWordings[] = {
    {0x80122406u, "The output path %2 is not a directory on disk."},
};
}  // namespace

// Calling this has a side effect: it takes the waiting inserts, so a second call for the same
// status gives the line without them. A status with a wording of its own gets that wording;
// another gets its inserts in a row, as in "ERROR 0x00000005: a, b". Without inserts such a status
// is just the code.
std::string status_text(Status status) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<uint32_t>(status));
  std::string out = std::string("ERROR ") + code;
  std::vector<std::string> inserts = host_take_error_inserts();
  for (const StatusWording& w : kStatusWordings) {
    if (w.status != static_cast<uint32_t>(status)) continue;
    // With the inserts "a" and "b", status 0x80122406 gives "ERROR 0x80122406: The output path b
    // is not a directory on disk."; the first insert does not appear, as the wording names just
    // %2.
    return out + ": " + inserts_put(w.text, inserts);
  }
  for (size_t i = 0; i < inserts.size(); ++i) out += (i == 0 ? ": " : ", ") + inserts[i];
  return out;
}

}  // namespace qor::host

namespace qor::hostimpl {

using host::Recorded;
using host::RecordKind;

// The form of host_message for callers that pass a counted array of inserts. to_strings copies
// them and accepts a null array, so a message without inserts may pass 0 and null.
Status host_message_issue(int32_t group, int32_t number, int32_t insert_count,
                          const TextInsert* inserts) {
  Recorded r{RecordKind::Message, group, number};
  r.inserts = host::to_strings(insert_count, inserts);
  r.text = host::message_text(group, number, r.inserts);
  host::record(std::move(r));
  return ST_OK;
}

// A posted record is kept as it came: its descriptor's words as inserts
// and its bytes as the text.
Status host_record_post(void*, const RecordPostDescriptor* descriptor, const void* record) {
  if (descriptor == nullptr || record == nullptr) return ST_ARG_REJECTED;
  uint32_t size = 0;
  // The record starts with its own length. It is copied out because the pointer need not be
  // aligned for a uint32_t; the caller must supply at least these four bytes.
  std::memcpy(&size, record, sizeof size);
  // The length counts its own four bytes, so a value below 4 is refused, and so is one above 1 MiB
  // (1048576). This is tested before size is used to read or copy the rest.
  if (size < sizeof size || size > (1u << 20)) return ST_ARG_REJECTED;
  // An image file record names a file the host would copy beside the
  // output: only paths inside the job's folder are taken.
  if (descriptor->kind == kImageFileRecordPost.kind &&
      descriptor->flags == kImageFileRecordPost.flags && size > sizeof(ImageFileRecordHead)) {
    const char* path = static_cast<const char*>(record) + sizeof(ImageFileRecordHead);
    // The test of size against the head above keeps this subtraction from wrapping, and strnlen
    // stops at the record's end when the path has no terminator: a record 8 bytes longer than the
    // head yields at most 8 characters.
    const std::string_view name(path, strnlen(path, size - sizeof(ImageFileRecordHead)));
    if (host::picture_path_unsafe(name)) {
      // The refusal is told in a message as well as by the status; the record itself is neither
      // listed nor kept.
      host::host_message(990, 1124, {std::string(name)});
      return ST_ARG_REJECTED;
    }
  }
  Recorded r{RecordKind::Post};
  for (int32_t word : {descriptor->kind, descriptor->flags, descriptor->size}) {
    r.inserts.push_back(std::to_string(static_cast<uint32_t>(word)));
  }
  // The bytes are copied whole, null bytes included, so this text must be read by its length.
  r.text.assign(static_cast<const char*>(record), size);
  host::record(std::move(r));
  host::posted_record_keep(record, size);
  return ST_OK;
}

// The catalogue's wording of a message, without inserts or prefix.
Status host_message_text_get(int32_t group, int32_t number, char* buffer, int32_t size,
                             int32_t* out_length) {
  if (buffer == nullptr || size < 0 || out_length == nullptr) return ST_ARG_REJECTED;
  // Placeholders vanish because the insert list is empty: 990-1443 comes out with nothing between
  // "folder" and "cannot" but the two blanks.
  std::string text = host::message_text(group, number, {});
  const size_t colon = text.find(": ");
  // Cuts off the severity and number: "ERROR 205-95: ERROR" leaves "ERROR". The first ": " is the
  // prefix's own, since nothing before it holds one, so a colon in the wording survives.
  if (colon != std::string::npos) text.erase(0, colon + 2);
  // A text longer than the buffer is cut to size bytes. No terminator is written, so the caller
  // must go by out_length, which is the count copied and not the full length.
  const size_t n = std::min(text.size(), static_cast<size_t>(size));
  std::memcpy(buffer, text.data(), n);
  *out_length = static_cast<int32_t>(n);
  return ST_OK;
}

// Stores inserts for the status that is reported next and records them as well. They replace a set
// still waiting; the two are not joined. A count of 0 clears the waiting set.
Status host_error_set_inserts(int32_t insert_count, const TextInsert* inserts) {
  Recorded r{RecordKind::Inserts};
  r.inserts = host::to_strings(insert_count, inserts);
  {
    // The inner block ends the lock before record(), which takes the same mutex and would
    // otherwise wait for itself.
    std::lock_guard lock(host::state().mutex);
    host::state().pending_inserts = r.inserts;
  }
  host::record(std::move(r));
  return ST_OK;
}

// Building the text uses up the inserts set by host_error_set_inserts, so these must be set before
// the report, and again for another one. The status is recorded as a number too, and the function
// answers ST_OK even when the status reported is a failure.
Status host_status_report(void*, Status status) {
  Recorded r{RecordKind::Status};
  r.status = status;
  r.text = host::status_text(status);
  host::record(std::move(r));
  return ST_OK;
}

// Ends the process and does not return. The record is made first, so that the ABORT line is
// written to an echo stream that is set. code is kept in number, while detail appears in the text
// alone: 3 and 7 give "ABORT 3 7".
void host_abort(int32_t code, int32_t detail) {
  Recorded r{RecordKind::Abort};
  r.number = code;
  r.text = "ABORT " + std::to_string(code) + " " + std::to_string(detail);
  host::record(std::move(r));
  // std::abort need not flush open streams, so the echoed line could be lost without this.
  std::fflush(nullptr);
  std::abort();
}

// The step ends: the request is recorded and the caller returns the
// failure it was handed; the process goes on.
Status host_abort_ctx(void*, int32_t code) {
  Recorded r{RecordKind::Abort};
  r.number = code;
  r.text = "ABORT " + std::to_string(code);
  host::record(std::move(r));
  return ST_OK;
}

// A null format counts as an empty text. args is used up here, and the caller still owes it a
// va_end.
Status host_trace_vprintf(const char* format, va_list args) {
  Recorded r{RecordKind::Trace};
  r.text = host::vformat(format != nullptr ? format : "", args);
  host::record(std::move(r));
  return ST_OK;
}

// Log formats may start with a line-class directive "%<digit>z"; it selects
// the line's class and is not printed.
Status host_log_vprintf(const char* format, va_list args) {
  Recorded r{RecordKind::Log};
  std::string f = format != nullptr ? format : "";
  // Exactly one digit counts: "%3zTotal %d" with 7 gives number 3 and the text "Total 7". The
  // directive has to go before the formatting, because vsnprintf would take it for a conversion of
  // its own. The length test comes first and keeps the three reads inside the string.
  if (f.size() >= 3 && f[0] == '%' && f[1] >= '0' && f[1] <= '9' && f[2] == 'z') {
    r.number = f[1] - '0';
    f.erase(0, 3);
  }
  r.text = host::vformat(f.c_str(), args);
  host::record(std::move(r));
  return ST_OK;
}

// The print route and code services steer the host's listing; the stand-in
// has one listing, so they only succeed.
Status host_print_route(int32_t, int32_t) {
  return ST_OK;
}
Status host_print_code(int32_t, int32_t, int32_t) {
  return ST_OK;
}

}  // namespace qor::hostimpl
