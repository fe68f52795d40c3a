// qor inline [--escape C] [--percent] [--legacy] [--nbsp] [--keep-blanks]
// [--no-measure] [--width N]... [--width-chars N]... [--no-split] [--render]
// [--store DIR] [--tagset NAME] TEXT...: makes a free-standing script
// document for the example tagset (its output discarded), puts each text
// into a fresh element manager and prints the elements one a line, two
// blanks of indent per span level. Each --width (a width limit in easel
// units) and --width-chars (a number of widths of "0" in the document's
// style) lays the elements out, in the order given, and prints "layout H W"
// with the elements as laid out. With --render, every event the rendering
// fires at the document, as the event log writes it, after the last layout.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "common/abi/document.h"
#include "common/abi/inline_element.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/script_table.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/object_list.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/internal.h"
#include "host/measured/page_events.h"
#include "host/store/store.h"
#include "tools/qor/commands.h"

namespace qor::cli {

namespace {

// Parses the options, builds one logging script document, and for each text makes an element
// manager, puts the text into it and prints the resulting element tree. print_list walks that tree
// recursively through ElementView. Layouts run on the same manager one after another, and
// rendering comes last, with logged_event printing what reaches the document while logging is on.
// The document outlives the managers made for it, and the default font outlives the document. A
// failing text stops the ones after it, but cleanup still runs.
constexpr char kUsage[] =
    "usage: qor inline [--escape C] [--percent] [--legacy] [--nbsp] [--keep-blanks] "
    "[--no-measure] [--width N]... [--width-chars N]... [--no-split] [--render] [--store DIR] "
    "[--tagset NAME] TEXT...\n";

// One layout asked for: a width limit or a number of characters.
struct LayoutRequest {
  bool chars;
  int32_t value;
};

// Accepts a decimal number only if it fills the whole text: "12" passes, "12x" fails because
// strtol stops at the x. The limits are symmetric, so -2147483648 is refused. On failure *out is
// left untouched.
bool read_number(std::string_view text, int32_t* out) {
  if (text.empty()) return false;
  char* end = nullptr;
  // strtol needs a terminated string, which a string_view doesn't promise.
  const std::string copy(text);
  const long value = std::strtol(copy.c_str(), &end, 10);
  if (end == nullptr || *end != '\0' || value < -2147483647L || value > 2147483647L) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// The event the rendering starts with.
constexpr int32_t kRenderEvent = 32;

// True only around the render call in run_inline, so events fired while the document is made or a
// text is laid out are not printed.
bool logging = false;

// The document class of the command: a script document that prints the
// events fired at it before it runs them.
Status logged_event(void* object, const BindingData* data, int32_t number, int32_t count,
                    ArgRecord* args) {
  if (logging) {
    host::measured::PageEvent event;
    // An event that can't be read is not printed but still goes on to the parent below.
    if (host::measured::page_event_read(count, args, &event)) {
      std::printf("%s\n", host::measured::page_event_line(event).c_str());
    }
  }
  // The call goes to the parent class with its arguments unchanged, so logging doesn't alter what
  // the document does.
  return invoke_method(object, data->parent, number, count, args);
}

constexpr host::HostMethod kLoggedMethods[] = {{MID_EVENT, &logged_event}};

void quote(std::string* out, std::string_view text) {
  host::measured::append_quoted(out, text);
}

// Used as a plain array of 13 records: print_list passes the address of the first field and the
// count to object_get_attributes. Each record carries the attribute it asks for. A new field must
// be an ArgRecord, and the count must change both in the assertion and in that call.
struct ElementView {
  ArgRecord text = arg_text(ATTR_EL_TEXT, nullptr, 0);
  ArgRecord children = arg_object(ATTR_EL_CHILDREN, nullptr);
  ArgRecord span_style = arg_pointer(ATTR_EL_SPAN_STYLE, nullptr);
  ArgRecord kind = arg_int(ATTR_EL_KIND, 0);
  ArgRecord raw = arg_int(ATTR_EL_RAW, 0);
  ArgRecord break_kind = arg_int(ATTR_EL_BREAK_KIND, 0);
  ArgRecord asis = arg_int(ATTR_EL_ASIS, 0);
  ArgRecord hidden = arg_int(ATTR_EL_HIDDEN, 0);
  ArgRecord height = arg_int(ATTR_EL_HEIGHT, 0);
  ArgRecord width = arg_int(ATTR_EL_WIDTH, 0);
  ArgRecord repeat = arg_int(ATTR_EL_REPEAT, 0);
  ArgRecord count = arg_int(ATTR_EL_COUNT, 0);
  ArgRecord shift = arg_int(ATTR_EL_SHIFT, 0);
};
// Catches a field of another type or a changed number of fields, either of which would break the
// use as an array.
static_assert(sizeof(ElementView) == 13 * sizeof(ArgRecord));

std::string entry_value(const ArgRecord& r) {
  switch (r.type) {
    case AT_INT:
      return std::to_string(r.as_int());
    case AT_DOUBLE: {
      char b[40];
      // %g gives the short form, so 0.5 prints as 0.5 and 12.0 as 12.
      std::snprintf(b, sizeof b, "%g", r.as_double());
      return b;
    }
    case AT_TEXT: {
      std::string out;
      // A null address becomes an empty view and prints as an empty quoted text; the length is not
      // read in that case.
      quote(&out, r.address != nullptr ? std::string_view(r.text(), r.text_length())
                                       : std::string_view());
      return out;
    }
    default:
      return "?";
  }
}

// Prints one line per element and then its children. The enclosing argument is the style in force
// around the list, against which a span's own style is compared.
void print_list(void* list, int depth, const ArgRecord* enclosing) {
  for (void* item : object_list_items(list)) {
    ElementView v;
    object_get_attributes(item, 13, &v.text);
    // Two blanks per level, so depth 2 starts with four.
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    const std::string_view text = v.text.address != nullptr
                                      ? std::string_view(v.text.text(), v.text.text_length())
                                      : std::string_view();
    // Null when the element has no style of its own.
    const auto* style = static_cast<const ArgRecord*>(v.span_style.as_ptr());
    switch (v.kind.as_int()) {
      case ELK_TEXT:
        line += "text ";
        quote(&line, text);
        break;
      case ELK_IMAGE:
        line += "image ";
        quote(&line, text);
        break;
      case ELK_NBSP:
        line += "nbsp " + std::to_string(v.count.as_int());
        break;
      case ELK_BLANKS:
        line += "blanks " + std::to_string(v.count.as_int());
        break;
      case ELK_BREAK:
        line += "break";
        break;
      case ELK_WRAP:
        line += "wrap";
        break;
      case ELK_FUNCTION:
        line += "function ";
        quote(&line, text);
        break;
      case ELK_STYLE:
        line += "style";
        // The entries the span's style sets differently from the style around it.
        for (int32_t e = 0; style != nullptr && enclosing != nullptr && e < kStyleRecordEntries;
             ++e) {
          // This slot is skipped, so a difference in it never shows as a style change.
          if (e == kStyleSlotUseCount) continue;
          const ArgRecord& a = style[e];
          const ArgRecord& b = enclosing[e];
          // Texts are compared by address and length, not by content, so equal words stored in two
          // places still print as a change.
          if (a.type == b.type && a.value.ptr == b.value.ptr && a.address == b.address &&
              a.length == b.length) {
            continue;
          }
          // For example, integer entry 7 set to 12 inside a style where it is 10 adds " 7=12".
          line += " " + std::to_string(e) + "=" + entry_value(a);
        }
        break;
      case ELK_DEST:
        line += "dest ";
        quote(&line, text);
        break;
      case ELK_RAW:
        line += "raw";
        break;
      case ELK_SHIFT:
        // The sign picks the word and stays in the number: 1 prints "super 1", -1 prints "sub -1".
        line += (v.shift.as_int() >= 1 ? "super " : "sub ") + std::to_string(v.shift.as_int());
        break;
      default:
        line += "?";
    }
    // These run in the same order as kFlags below, and the assertion checks only that the lengths
    // agree. break_kind feeds two flags, 1 for linebreak and 2 for nonbreaking, so at most one of
    // them appears.
    const bool set[] = {v.raw.as_int() == 2, v.break_kind.as_int() == 1, v.asis.as_int() != 0,
                        v.break_kind.as_int() == 2, v.hidden.as_int() != 0};
    static constexpr const char* kFlags[] = {"raw", "linebreak", "asis", "nonbreaking", "hidden"};
    static_assert(std::size(kFlags) == std::size(set));
    for (size_t f = 0; f < std::size(kFlags); ++f) {
      if (set[f]) line += std::string(" ") + kFlags[f];
    }
    if (v.repeat.as_int() != 0) line += " repeat=" + std::to_string(v.repeat.as_int());
    line += " h=" + std::to_string(v.height.as_int()) + " w=" + std::to_string(v.width.as_int());
    std::printf("%s\n", line.c_str());
    // Children are compared with the nearest style around them: this element's own if it has one,
    // otherwise the one passed in. A nested span therefore lists only what it changes itself.
    print_list(v.children.as_ptr(), depth + 1, style != nullptr ? style : enclosing);
  }
}

// Kept outside run_inline's locals because the document measures in it; it is cleared only after
// the document is destroyed.
host::DefaultFontStyle default_font;

}  // namespace

int run_inline(const Args& args) {
  std::vector<std::string_view> texts;
  std::string_view store = QOR_DEFAULT_STORE, tagset = "tagsets.report";
  char escape = 0;
  bool percent = false, legacy = false, nbsp = false, keep = false, no_measure = false,
       render = false, no_split = false;
  std::vector<LayoutRequest> layouts;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string_view a = args[i];
    const bool more = i + 1 < args.size();
    // The value must be exactly one character. An option with a missing or unfit value matches no
    // branch until the "--" one below, which prints the usage and returns 2.
    if (a == "--escape" && more && args[i + 1].size() == 1) {
      escape = args[++i][0];
    } else if (a == "--percent") {
      percent = true;
    } else if (a == "--legacy") {
      legacy = true;
    } else if (a == "--nbsp") {
      nbsp = true;
    } else if (a == "--keep-blanks") {
      keep = true;
    } else if (a == "--no-measure") {
      no_measure = true;
    } else if (a == "--render") {
      render = true;
    } else if (a == "--no-split") {
      no_split = true;
    } else if ((a == "--width" || a == "--width-chars") && more) {
      // Both width options share one list, which keeps them in the order given; the flag records
      // which kind each was.
      LayoutRequest request{a == "--width-chars", 0};
      if (!read_number(args[++i], &request.value)) {
        std::fprintf(stderr, "%s", kUsage);
        return 2;
      }
      layouts.push_back(request);
    } else if (a == "--store" && more) {
      store = args[++i];
    } else if (a == "--tagset" && more) {
      tagset = args[++i];
    } else if (a.starts_with("--")) {
      std::fprintf(stderr, "%s", kUsage);
      return 2;
    } else {
      texts.push_back(a);
    }
  }
  if (texts.empty()) {
    std::fprintf(stderr, "%s", kUsage);
    return 2;
  }
  // The escape character is a host setting, not an argument of the put call, so it is set once for
  // all texts. It is zero when --escape is absent.
  host::inline_escape_set(escape);
  if (host::modules_load_default() < 0) return 1;
  host::store_set_root(std::string(store));
  host::option_set(OPT_GENERIC, "1");
  // The document's own output goes to a folder removed at the end.
  std::string folder = (std::filesystem::temp_directory_path() / "qor-inline-XXXXXX").string();
  // mkdtemp replaces the six X characters in place, so folder holds the real path from here on.
  if (mkdtemp(folder.data()) == nullptr) {
    std::fprintf(stderr, "qor: no folder for the document's output\n");
    return 1;
  }
  host::document_output_folder_set(folder);
  int rc = 0;
  void* document = nullptr;
  {
    // Both the plain document and the logging one are made from these same two arguments.
    std::vector<ArgRecord> extra = {
        arg_text(ARG_TAGSET_NAME, tagset.data(), static_cast<uint32_t>(tagset.size())),
        arg_int(ARG_FILE_KIND, STREAM_BODY)};
    // A script document made first registers the class the logging one derives from.
    void* first = nullptr;
    Status s = host::object_new("script", "document", &first, 2, extra.data());
    // Only the class registration is wanted, so the object itself goes at once.
    if (first != nullptr) host::object_destroy(first);
    const ClassNode* parent = nullptr;
    // Confirms that the parent class is now registered before a class is derived from it; the node
    // itself isn't used further.
    if (s >= 0) s = host::class_find("SCRIPT", "DOCUMENT", &parent);
    if (s >= 0) {
      // Keeps the class from being defined twice if the command runs again in the same process.
      static bool defined = false;
      if (!defined) {
        defined = true;
        host::host_class_define({"QOR", "INLINE_DOCUMENT", "SCRIPT.DOCUMENT", 0, kLoggedMethods,
                                 static_cast<uint32_t>(std::size(kLoggedMethods))});
      }
      s = host::object_new("qor", "inline_document", &document, 2, extra.data());
    }
    // The document's style measures in the easel's default font (the
    // style's own fonts come with a document start, which this command
    // does not make).
    if (s >= 0) s = host::script_document_default_font(document, &default_font);
    if (s < 0) {
      std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
      rc = 1;
    }
  }
  for (size_t t = 0; t < texts.size() && rc == 0; ++t) {
    if (t > 0) std::printf("\n");
    void* manager = nullptr;
    ArgRecord create[2] = {arg_object(ARG_FOR_DOCUMENT, document), arg_int(ARG_EL_NO_MEASURE, 0)};
    Status s = host::object_new("script", "elementmgr", &manager, 1, create);
    if (s >= 0) {
      const std::string_view text = texts[t];
      // --legacy also switches on the nbsp handling, so it sends 1 for both ARG_LEGACY_TEXT and
      // ARG_EL_NBSP even without --nbsp.
      ArgRecord put[7] = {arg_int(ARG_PERCENT_CODES, percent ? 1 : 0),
                          arg_int(ARG_LEGACY_TEXT, legacy ? 1 : 0),
                          arg_int(ARG_EL_NBSP, nbsp || legacy ? 1 : 0),
                          arg_int(ARG_KEEP_BLANKS, keep ? 1 : 0),
                          arg_int(ARG_EL_NO_MEASURE, no_measure ? 1 : 0),
                          arg_text(ARG_PUT_TEXT, text.data(), static_cast<uint32_t>(text.size()))};
      s = invoke_method(manager, nullptr, MID_PUT, 6, put);
    }
    if (s >= 0) {
      ArgRecord list = arg_object(ATTR_EL_CHILDREN, nullptr);
      object_get_attributes(manager, 1, &list);
      ArgRecord style = arg_pointer(ARG_STYLE_RECORD, nullptr);
      // The document's own style is the outermost one, so top-level spans show their differences
      // from it.
      object_get_attributes(document, 1, &style);
      void* list_items = list.as_ptr();
      const auto* style_items = static_cast<const ArgRecord*>(style.as_ptr());
      // Without a layout the elements are printed once, as the put made them; otherwise they are
      // printed only after each layout.
      if (layouts.empty()) print_list(list_items, 0, style_items);
      for (const LayoutRequest& l : layouts) {
        // The last two records carry results: the layout writes the height and width back into
        // r[3] and r[4], which are printed below.
        ArgRecord r[5] = {
            l.chars ? arg_int(ARG_WIDTH_CHARS, l.value) : arg_int(ARG_WIDTH_LIMIT, l.value),
            arg_pointer(ARG_STYLE_RECORD, style.as_ptr()), arg_yesno(ARG_NO_SPLIT, no_split),
            arg_int(ARG_HEIGHT, 0), arg_int(ARG_WIDTH, 0)};
        // A failed layout leaves s negative, which skips the remaining widths and the rendering
        // and sets the exit status further down.
        if ((s = invoke_method(manager, nullptr, MID_CELL_LAYOUT, 5, r)) < 0) break;
        std::printf("layout %d %d\n", r[3].as_int(), r[4].as_int());
        print_list(list_items, 0, style_items);
      }
      if (s >= 0 && render) {
        logging = true;
        ArgRecord event = arg_int(0, kRenderEvent);
        s = invoke_method(manager, nullptr, MID_ELEMENT_RENDER, 1, &event);
        logging = false;
      }
    }
    // Runs on failure too, and before the document the manager was made for is destroyed.
    if (manager != nullptr) host::object_destroy(manager);
    if (s < 0) {
      std::fprintf(stderr, "%s\n", host::status_text(s).c_str());
      rc = 1;
    }
  }
  if (document != nullptr) host::object_destroy(document);
  host::default_font_style_clear(&default_font);
  std::error_code ec;
  // The error_code form doesn't throw, and a folder that can't be removed leaves the exit status
  // as it was.
  std::filesystem::remove_all(folder, ec);
  return rc;
}

}  // namespace qor::cli
