/*
 * Turns numbered titles or footnotes into text segments, sorts them into left, centre and right
 * groups, and chains them in page order. title_lines_build gets the count, then walks each
 * statement's option entries and starts a new segment when an option has changed the look since
 * the last text. What the options leave open is filled from earlier on the line, the previous
 * segment, the style element or the graphics options. Segments pass from a per-line LineState into
 * the caller's list, which title_lines_free releases. A failed build can leave a partial list in
 * the slot, so it needs freeing then too.
 */
#include "measured/driver/title_lines.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "common/abi/graphics.h"
#include "common/colour.h"
#include "common/graph_options.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/title_options.h"
#include "measured/document/doc_calls.h"

namespace qor::measured {
namespace {

// Indexed by the options block's unit code, 0 to 7, so the order is fixed: code 0 is the blank
// letter and code 3 is 'I'.
constexpr char kUnitLetters[] = " PCILDTA";

// The insert only points into the string, so the string must outlive the call that takes it;
// callers keep the number text in a named local for this.
TextInsert insert_of(const std::string& s) {
  return TextInsert{s.data(), static_cast<uint32_t>(s.size()), 0};
}

void segment_free(TitleSegment* s) {
  if (s == nullptr) return;
  delete[] s->text;
  delete s;
}

// The braces zero the segment, which later steps rely on: text starts null with no capacity, and 0
// in just, bold or font_length means "not given" to complete_and_place. An element name longer
// than the field is cut. Returns null when memory runs out.
TitleSegment* segment_new(int32_t statement, const std::string& element) {
  auto* s = new (std::nothrow) TitleSegment{};
  if (s == nullptr) return nullptr;
  s->statement = statement;
  s->element_length = static_cast<int32_t>(std::min<size_t>(element.size(), sizeof s->element));
  std::memcpy(s->element, element.data(), static_cast<size_t>(s->element_length));
  return s;
}

// Grows by doubling from 1024: with 1000 bytes held and 100 to add, 1100 exceeds 1024 and the
// buffer becomes 2048. A failed allocation returns false and leaves the segment as it was. A
// length of zero or less counts as success.
bool text_append(TitleSegment* s, const char* text, int32_t length) {
  if (length <= 0) return true;
  if (s->text_length + length > s->text_capacity) {
    int32_t capacity = std::max(1024, s->text_capacity);
    while (capacity < s->text_length + length) capacity *= 2;
    char* grown = new (std::nothrow) char[static_cast<size_t>(capacity)];
    if (grown == nullptr) return false;
    if (s->text_length > 0) std::memcpy(grown, s->text, static_cast<size_t>(s->text_length));
    delete[] s->text;
    s->text = grown;
    s->text_capacity = capacity;
  }
  std::memcpy(s->text + s->text_length, text, static_cast<size_t>(length));
  s->text_length += length;
  return true;
}

// A dimension unit code from a unit letter; `doubled` when the height is
// doubled ("L", and a blank letter with defaults).
bool unit_of(char letter, bool defaults, int32_t* unit, bool* doubled) {
  *doubled = false;
  switch (letter) {
    case ' ':
      if (!defaults) return false;
      *unit = 8;
      *doubled = true;
      return true;
    case 'L':
      *unit = 8;
      *doubled = defaults;
      return true;
    case 'A':
    case 'D':
      *unit = 0;
      return true;
    case 'C':
      *unit = 3;
      return true;
    case 'I':
      *unit = 2;
      return true;
    case 'P':
      *unit = 5;
      return true;
    case 'T':
      *unit = 1;
      return true;
    default:
      return false;
  }
}

// The font option: a name, then "/" and a letter each: b bold, i italic, n
// normal, u underline. A name in angle brackets loses its bracketed head.
void font_option(TitleSegment* s, const char* text, int32_t length, int32_t line) {
  // Only the first letter after each slash counts: "<ttf> Arial/b/i" sets bold and italic, and the
  // part before the first slash is stored as "Arial". A slash at the very end has no letter and
  // ends the loop.
  std::string value(text, static_cast<size_t>(std::max(0, length)));
  const size_t slash = value.find('/');
  std::string name = value.substr(0, slash);
  for (size_t at = slash; at != std::string::npos && at + 1 < value.size();
       at = value.find('/', at + 1)) {
    switch (value[at + 1]) {
      case 'B':
      case 'b':
        s->bold = 1;
        break;
      case 'I':
      case 'i':
        s->italic = 1;
        break;
      case 'N':
      case 'n':
        // 255 records an explicit "normal", so that complete_and_place can tell it from 0, which
        // inherits the previous segment's bold.
        s->bold = 255;
        break;
      case 'U':
      case 'u':
        s->underline = 1;
        break;
      default:
        break;
    }
  }
  if (!name.empty() && name[0] == '<') {
    const size_t close = name.find('>');
    // An opening bracket without a closing one empties the name; font_length is then 0 and
    // complete_and_place takes the font from elsewhere.
    name = close == std::string::npos ? std::string() : name.substr(close + 1);
    const size_t first = name.find_first_not_of(" \t");
    name = first == std::string::npos ? std::string() : name.substr(first);
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.size() > sizeof s->font) {
    const std::string n = std::to_string(line);
    message_issue(990, 502, {TextInsert{"font", 4, 0}, insert_of(n)});
    name.resize(sizeof s->font);
  }
  s->font_length = static_cast<int32_t>(name.size());
  std::memcpy(s->font, name.data(), name.size());
}

// The link option: the text without its first and last character, added
// to the link text, which holds at most 256 characters.
void link_option(TitleSegment* s, const char* text, int32_t length, int32_t line) {
  if (length < 2) return;
  // Repeated link options join up until the field is full: with 250 characters held and a
  // 12-character text, n is 10 and room is 6, so a message goes out and 6 are added.
  int32_t n = length - 2;
  const int32_t room = static_cast<int32_t>(sizeof s->link) - s->link_length;
  if (n > room) {
    const std::string number = std::to_string(line);
    message_issue(990, 502, {TextInsert{"link", 4, 0}, insert_of(number)});
    n = room;
  }
  std::memcpy(s->link + s->link_length, text + 1, static_cast<size_t>(n));
  s->link_length += n;
}

// Appended text is first offered to the by-group object, which may put its
// values into it.
bool piece_append(TitleSegment* s, void* by_group, const char* text, int32_t length,
                  Status* status) {
  if (by_group != nullptr && length > 0) {
    ArgRecord r = arg_text(ARG_MAIN, text, static_cast<uint32_t>(length));
    const Status b = invoke_method(by_group, nullptr, MID_BY_SUBSTITUTE, 1, &r);
    // An object without this method is no error; the text then goes in unchanged. Another failure
    // stops the line through *status.
    if (status_failed(b) && b != ST_NO_METHOD) {
      *status = b;
      return false;
    }
    if (!status_failed(b) && r.type == AT_TEXT) {
      // The text may now belong to the record, so text_append has to copy it before r goes out of
      // scope.
      text = r.text();
      length = static_cast<int32_t>(r.text_length());
    }
  }
  if (!text_append(s, text, length)) {
    *status = ST_NO_MEMORY;
    return false;
  }
  return true;
}

// The vector does not free its segments; they pass to the caller's list when the line is done.
struct Group {
  std::vector<TitleSegment*> segments;
};

// What title segments take from the graphics options when the driver asks
// for it: a colour name, fonts and heights.
struct TitleDefaults {
  char colour[16];
  bool colour_set = false;
  std::string title_font, text_font;
  bool title_height_set = false, text_height_set = false;
  double title_height = 0, text_height = 0;
  int32_t title_unit = 0, text_unit = 0;
  char unit_letter = ' ';  // the letter of the block's height unit
};

// Cuts trailing blanks and NULs from a fixed-width field and turns "UNKNOWN" into an empty string,
// so one test for empty covers both an unfilled and an unknown name.
std::string short_name(const char* field, size_t width) {
  std::string name(field, width);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  if (name == "UNKNOWN") name.clear();
  return name;
}

TitleDefaults defaults_of(bool wanted) {
  TitleDefaults d;
  std::memset(d.colour, ' ', sizeof d.colour);
  if (!wanted) return d;
  // The host's options block, else one filled with its default values.
  GraphLibraryEntry* entry = graph_library_entry_find(nullptr);
  const GraphOptionsBlock* block = entry != nullptr ? entry->options : nullptr;
  // Owns the bytes behind block when the host has none, so it has to live until the last read of
  // block below.
  std::vector<uint8_t> local;
  if (block == nullptr) {
    local.assign(sizeof(GraphOptionsBlock), 0);
    auto* filled = reinterpret_cast<GraphOptionsBlock*>(local.data());
    graph_options_block_defaults(filled);
    block = filled;
  }
  if (short_name(block->colour_name, sizeof block->colour_name).size() > 0) {
    std::memcpy(d.colour, block->colour_name, sizeof d.colour);
    d.colour_set = true;
  }
  const int32_t long_length =
      std::clamp<int32_t>(block->long_font_length, 0, sizeof block->long_font_name);
  d.text_font = long_length > 0
                    ? std::string(block->long_font_name, static_cast<size_t>(long_length))
                    : short_name(block->font_name, sizeof block->font_name);
  d.title_font = d.text_font;
  // The height's own unit wins, and unit_612 is used when that is 0. A code outside 0 to 7 becomes
  // the blank letter, which unit_of treats as doubled unit 8: a text_height of 1.5 then ends as
  // 3.0 in unit 8.
  const int32_t code = block->text_height_unit != 0 ? block->text_height_unit : block->unit_612;
  d.unit_letter = code >= 0 && code < 8 ? kUnitLetters[code] : ' ';
  if (block->text_height > 0) {
    const char letter = d.unit_letter;
    bool doubled = false;
    int32_t unit = 0;
    d.text_height = block->text_height;
    if (unit_of(letter, true, &unit, &doubled)) {
      d.text_unit = unit;
      if (doubled) d.text_height *= 2;
    }
    d.text_height_set = true;
    d.title_height_set = true;
    d.title_height = d.text_height;
    d.title_unit = d.text_unit;
  }
  return d;
}

// Working state for one statement, made afresh for each n. The colour, justification and height
// last given stay here and apply to later segments of the line that give none.
struct LineState {
  std::string colour_name;  // from a "C" option on this line
  bool colour_given = false;
  char just = 0;
  bool height_set = false;
  double height = 0;
  int32_t height_unit = 0;
  std::vector<Group> lists[3];  // left, centre, right
  // Index of the newest group in each list, -1 while the list is empty.
  int32_t last_group[3] = {-1, -1, -1};
};

// Takes either case. A 0, left when nothing gave a justification, also ends in the centre list.
int list_of(char just) {
  const char j = static_cast<char>(std::toupper(static_cast<unsigned char>(just)));
  if (j == 'L' || j == 'J') return 0;
  if (j == 'R') return 2;
  return 1;  // "C", and any other justification, go to the centre list
}

}  // namespace

// Reads exactly 16 characters, so the caller has to blank-fill a shorter name. Red 255, green 128
// and blue 0 give the digits "FF8000".
void title_colour_value(const char* name16, MeasuredColourValue* out) {
  std::memset(out, 0, sizeof *out);
  char name[16];
  std::memcpy(name, name16, sizeof name);
  ResolvedColour resolved{};
  graph_colour_resolve(name, &resolved, static_cast<int32_t>(sizeof name));
  out->red = resolved.rgba[0];
  out->green = resolved.rgba[1];
  out->blue = resolved.rgba[2];
  out->alpha = resolved.rgba[3];
  out->hash = '#';
  char hex[8];
  std::snprintf(hex, sizeof hex, "%02X%02X%02X", out->red, out->green, out->blue);
  std::memcpy(out->hex, hex, sizeof out->hex);
}

// A null or empty slot is accepted, and clearing the slot makes a second call do nothing.
Status title_lines_free(TitleLineList** slot) {
  if (slot == nullptr || *slot == nullptr) return ST_OK;
  for (TitleSegment* s = (*slot)->first; s != nullptr;) {
    TitleSegment* next = s->next;
    segment_free(s);
    s = next;
  }
  delete *slot;
  *slot = nullptr;
  return ST_OK;
}

// The slot is emptied first and receives the list before any statement is read, so a later error
// return leaves the segments linked so far where title_lines_free can reach them. A list already
// in the slot is not freed here.
Status title_lines_build(const TitleBuildInput& in, TitleLineList** slot) {
  if (slot == nullptr) return ST_ARG_REJECTED;
  *slot = nullptr;
  const char letter = in.kind == 0 ? 'T' : 'F';
  void* provider = in.provider;
  int32_t count = 0;
  if (provider != nullptr) {
    // The same method serves twice: three records ask for the count, five below ask for one line.
    // A non-zero drop record sets the provider aside, and the host's store is asked instead.
    ArgRecord records[] = {arg_int(ARG_MAIN, in.kind), arg_int(ARG_PROVIDER_COUNT, 0),
                           arg_int(ARG_PROVIDER_DROP, 0)};
    const Status s = invoke_method(provider, nullptr, MID_TITLE_PROVIDER_LINES, 3, records);
    if (status_failed(s)) return s;
    count = record_int(&records[1], 0);
    if (record_int(&records[2], 0) != 0) provider = nullptr;
  }
  if (provider == nullptr) {
    count = 0;
    Status s = host_title_store_get(letter, &count, nullptr, nullptr, nullptr, nullptr);
    if (status_failed(s)) return s;
  }
  if (count <= 0) return ST_OK;
  auto* list = new (std::nothrow) TitleLineList{};
  if (list == nullptr) return ST_NO_MEMORY;
  *slot = list;
  TitleSegment* tail = nullptr;
  auto link = [&](TitleSegment* s) {
    s->previous = tail;
    s->next = nullptr;
    if (tail != nullptr) {
      tail->next = s;
    } else {
      list->first = s;
    }
    tail = s;
  };
  const char* base = in.kind == 0 ? "SystemTitle" : "SystemFooter";
  const TitleDefaults defaults = defaults_of(in.defaults);
  int32_t output_line = 0;
  std::string language_text;
  for (int32_t n = 1; n <= count; ++n) {
    std::string element = base;
    // The first statement uses the bare name, the third gives "SystemTitle3". When that lookup
    // fails the unnumbered name is used, and it also goes into the segments.
    if (n > 1) element += std::to_string(n);
    int32_t element_just = 0, unused = 0;
    if (status_failed(host_style_element_lookup(in.style, element.data(),
                                                static_cast<int32_t>(element.size()), &element_just,
                                                &unused))) {
      element = base;
      host_style_element_lookup(in.style, element.data(), static_cast<int32_t>(element.size()),
                                &element_just, &unused);
    }
    const char* text = nullptr;
    int32_t text_length = 0;
    const uint8_t* options = nullptr;
    int32_t option_length = 0;
    if (provider != nullptr) {
      ArgRecord records[] = {arg_int(ARG_MAIN, in.kind), arg_int(ARG_BYGROUP_FLAG, n),
                             arg_empty(ARG_TITLE_TEXT, AT_TEXT),
                             arg_pointer(ARG_PROVIDER_OPTIONS, nullptr),
                             arg_int(ARG_PROVIDER_OPTION_LENGTH, 0)};
      const Status s = invoke_method(provider, nullptr, MID_TITLE_PROVIDER_LINES, 5, records);
      if (status_failed(s)) return s;
      const std::string_view t = record_text_of(&records[2]);
      text = t.data();
      text_length = static_cast<int32_t>(t.size());
      options = static_cast<const uint8_t*>(records[3].as_ptr());
      option_length = record_int(&records[4], 0);
    } else {
      int32_t number = n;
      const Status s =
          host_title_store_get(letter, &number, &text, &text_length, &options, &option_length);
      if (status_failed(s)) return s;
    }
    // A first title line whose options begin with "X" may be replaced by the
    // session language's title text: the line's text is substituted, the
    // store's buffer stays as it is.
    if (n == 1 && in.kind == 0 && option_length >= kTitleOptionEntrySize && options[0] == 'X') {
      double change = 0;
      if (!status_failed(host_option_get_number(kOptionLanguageChange, 0, &change)) &&
          change != 0) {
        char message[32];
        int32_t length = 0;
        if (!status_failed(host_message_text_get(205, 121, message,
                                                 static_cast<int32_t>(sizeof message), &length))) {
          language_text.assign(message, static_cast<size_t>(length));
          text = language_text.data();
          text_length = length;
        }
      }
    }
    // The element's justification as its style scope gives it.
    if (in.document != nullptr) {
      ArgRecord push[] = {
          arg_int(ARG_STYLE_SCOPE, MID_SYSTEM_TITLES),
          arg_text(ARG_STYLE_ELEMENT, element.data(), static_cast<uint32_t>(element.size())),
          arg_pointer(ARG_STYLE_ARRAY, nullptr)};
      // Push and pop stay paired, and the array the push returns is read before the pop. This
      // statement has no segments yet, so the error returns here lose none.
      Status s = invoke_method(in.document, nullptr, MID_STYLE_PUSH, 3, push);
      if (status_failed(s)) return s;
      if (push[2].type == AT_POINTER && push[2].as_ptr() != nullptr) {
        const ArgRecord& j = static_cast<const ArgRecord*>(push[2].as_ptr())[ARG_ELEMENT_JUST];
        if (j.type == AT_TEXT && j.text_length() > 0) element_just = j.text()[0];
        if (j.type == AT_INT) element_just = j.as_int();
      }
      ArgRecord pop = arg_int(ARG_STYLE_SCOPE, MID_SYSTEM_TITLES);
      s = invoke_method(in.document, nullptr, MID_STYLE_POP, 1, &pop);
      if (status_failed(s)) return s;
    }
    LineState line;
    TitleSegment* current = nullptr;
    TitleSegment* previous = nullptr;  // the last segment placed on this line
    bool changed = false;
    int32_t position = 0;
    TitleOption o{};
    Status status = ST_OK;
    // Makes the pending segment when there is none and resets changed, which therefore counts only
    // options seen since that segment was made.
    auto fresh = [&]() -> TitleSegment* {
      if (current == nullptr) {
        current = segment_new(n, element);
        changed = false;
      }
      return current;
    };
    // Fills what the options left open, then files the segment under its justification. previous
    // is replaced last, because font, bold, italic and underline are inherited from it.
    auto complete_and_place = [&](TitleSegment* s) {
      const bool first_title = in.kind == 0 && n == 1;
      if (!s->colour_set && (line.colour_given || defaults.colour_set)) {
        char name[16];
        std::memset(name, ' ', sizeof name);
        if (line.colour_given) {
          std::memcpy(name, line.colour_name.data(), std::min<size_t>(16, line.colour_name.size()));
        } else {
          std::memcpy(name, defaults.colour, sizeof name);
        }
        title_colour_value(name, &s->colour);
        s->colour_set = 1;
      }
      if (!s->height_set) {
        const bool title = first_title && defaults.title_height_set;
        // The line's height comes first, then for title 1 the title default, then the text
        // default. height_not_own marks a height that this segment's options did not give.
        if (line.height_set || title || defaults.text_height_set) {
          s->height_set = 1;
          s->height = line.height_set ? line.height
                      : title         ? defaults.title_height
                                      : defaults.text_height;
          s->height_unit = line.height_set ? line.height_unit
                           : title         ? defaults.title_unit
                                           : defaults.text_unit;
          s->height_not_own = 1;
        }
      }
      if (s->font_length == 0) {
        const std::string& fallback = first_title ? defaults.title_font : defaults.text_font;
        const char* from = previous != nullptr ? previous->font : fallback.data();
        const int32_t length = previous != nullptr
                                   ? previous->font_length
                                   : static_cast<int32_t>(std::min<size_t>(fallback.size(), 256));
        s->font_length = length;
        std::memcpy(s->font, from, static_cast<size_t>(length));
      }
      if (s->just == 0) s->just = line.just != 0 ? line.just : static_cast<char>(element_just);
      if (s->bold == 255) {
        s->bold = 0;
      } else if (s->bold == 0 && previous != nullptr) {
        s->bold = previous->bold;
      }
      if (s->underline == 0 && previous != nullptr) s->underline = previous->underline;
      if (s->italic == 0 && previous != nullptr) s->italic = previous->italic;
      const int l = list_of(s->just);
      auto& groups = line.lists[l];
      // Here kind 3 means "starts a group", set by a 'J' entry. Text after a mere colour change
      // keeps line.just and joins the newest group: 'J' with 'L', text, 'C', text gives one left
      // group of two segments.
      if (s->kind == 3 || groups.empty()) {
        // Titles and footnotes keep their groups in the order written;
        // footnotes are bottom-aligned when the output lines are made.
        s->kind = 3;
        groups.push_back(Group{{s}});
        line.last_group[l] = static_cast<int32_t>(groups.size()) - 1;
      } else {
        s->kind = 1;
        groups[static_cast<size_t>(line.last_group[l])].segments.push_back(s);
      }
      previous = s;
    };
    // An error only ends this loop and is held in status, so that segments already placed are
    // still linked into the caller's list before the function returns.
    for (;;) {
      const int32_t r = title_option_next(options, option_length, &position, text_length, &o);
      if (r == TITLE_OPTION_END) break;
      if (r == TITLE_OPTION_OUTSIDE) {
        const std::string number = std::to_string(n);
        message_issue(990, 501, {insert_of(number)});
        continue;
      }
      // Even plain text that goes to the previous segment obtains a pending one; if unused, it
      // waits for the next option or is freed after the loop.
      TitleSegment* s = fresh();
      if (s == nullptr) {
        status = ST_NO_MEMORY;
        break;
      }
      switch (o.code) {
        case 'J':
          s->just = o.letter;
          // Forces a new group even when the justification is unchanged: two 'L' entries, each
          // followed by text, give two left groups and so two output lines.
          s->kind = 3;
          line.just = o.letter;
          changed = true;
          break;
        case 'C':
          title_colour_value(o.colour, &s->colour);
          s->colour_set = 1;
          line.colour_name.assign(o.colour, sizeof o.colour);
          line.colour_given = true;
          changed = true;
          break;
        case 'O':
          title_colour_value(o.colour, &s->background);
          s->background_set = 1;
          break;
        case 'E':
          s->bold = 1;
          changed = true;
          break;
        case 'P':
          s->italic = 1;
          changed = true;
          break;
        case 'U':
          s->underline = o.value != 0 ? o.value : -1;  // 0: none, not inherited
          changed = true;
          break;
        case 'H':
          s->height = o.height;
          s->height_unit = 0;
          s->height_set = 1;
          line.height = o.height;
          line.height_unit = 0;
          line.height_set = true;
          changed = true;
          break;
        case 'I': {
          int32_t unit = 0;
          bool doubled = false;
          char letter = o.letter;
          if (letter == ' ' && in.defaults) letter = defaults.unit_letter;
          // The unit applies to the height given before it, so 'H' has to come first: a height of
          // 2 followed by a blank letter, with defaults on and a blank default letter, becomes 4
          // in unit 8. Without an 'H' on the line height_set is 0 and complete_and_place looks for
          // a default.
          if (unit_of(letter, in.defaults, &unit, &doubled)) {
            line.height_unit = unit;
            if (doubled) line.height *= 2;
            s->height = line.height;
            s->height_unit = unit;
            s->height_set = line.height_set ? 1 : 0;
          }
          changed = true;
          break;
        }
        case 'F':
          font_option(s, o.text, o.text_length, n);
          changed = true;
          break;
        case 'V':
          link_option(s, o.text, o.text_length, n);
          changed = true;
          break;
        case 'T':
        case 'X': {
          const char* piece = text + o.offset;
          // With no change of look since the last placed segment, the text extends that segment.
          // Otherwise it completes the pending one, and clearing current makes the next entry
          // start another. The first text of a line has no previous and takes the second path.
          if (!changed && previous != nullptr) {
            if (!piece_append(previous, in.by_group, piece, o.length, &status)) break;
          } else {
            if (!piece_append(s, in.by_group, piece, o.length, &status)) break;
            complete_and_place(s);
            current = nullptr;
          }
          break;
        }
        default:
          break;
      }
      if (status_failed(status)) break;
    }
    // Segments made on this line but not placed are let go.
    if (current != nullptr) {
      segment_free(current);
      current = nullptr;
    }
    // Output lines: titles take the groups from the top, footnotes
    // bottom-aligned.
    size_t m = 0;
    for (const auto& g : line.lists) m = std::max(m, g.size());
    size_t taken[3] = {0, 0, 0};
    // k is the number of output lines still to make. With two left groups and one centre group m
    // is 2: a title puts the first left group and the centre one on line one, while a footnote
    // holds the centre group back until one left group remains, on line two. A statement without
    // groups makes no output line.
    for (size_t k = m; k >= 1; --k) {
      ++output_line;
      bool first = true;
      int32_t groups = 0;
      for (int l = 0; l < 3; ++l) {
        const auto& g = line.lists[l];
        const size_t remaining = g.size() - taken[l];
        const bool gives = in.kind == 0 ? taken[l] < g.size() : remaining == k;
        if (!gives) continue;
        const Group& group = g[taken[l]++];
        ++groups;
        for (size_t i = 0; i < group.segments.size(); ++i) {
          TitleSegment* s = group.segments[i];
          // kind gets its final meaning here: 2 opens an output line, 3 opens a further group on
          // the same line, 1 continues a group.
          s->kind = i > 0 ? 1 : first ? 2 : 3;
          s->output_line = output_line;
          link(s);
        }
        first = false;
      }
      list->most_groups = std::max(list->most_groups, groups);
    }
    list->left_groups += static_cast<int32_t>(line.lists[0].size());
    list->centre_groups += static_cast<int32_t>(line.lists[1].size());
    list->right_groups += static_cast<int32_t>(line.lists[2].size());
    if (status_failed(status)) {
      // Segments of this line that no output line took are freed with it.
      for (auto& g : line.lists) {
        for (Group& group : g) {
          for (TitleSegment* s : group.segments) {
            if (s->output_line == 0) segment_free(s);
          }
        }
      }
      return status;
    }
  }
  list->output_lines = output_line;
  // Statements that gave no segments leave an empty list, which is released so that the caller
  // sees a null slot with ST_OK.
  if (list->first == nullptr) title_lines_free(slot);
  return ST_OK;
}

}  // namespace qor::measured
