// MEASURED.ODA: the furniture that comes with an output object: the byline,
// procedure titles and message lines with their banners, the space or the
// implicit page break before a view, and by-group objects announced once.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/host.h"
#include "common/invoke.h"
#include "measured/document/doc_calls.h"
#include "measured/driver/oda_shared.h"

namespace qor::measured {
namespace {

// Spaces and writes what surrounds an output object, working through the driver's own skip method
// so that heights are charged in one place. oda_byline and oda_proc_title write tables into the
// document, oda_view_init then chooses between blank lines and a page break, and
// oda_bygroup_objects passes new objects on before its parent runs. They share parskip_state: a
// negative value suppresses the next unforced skip, and a positive one tells oda_view_init that a
// line is already spent. The heights they compare come from the layout and hold only after the
// driver's options have set it up.
constexpr int32_t kBylineLimit = 1024;
// Counts entries written, including the blank line made for a null item. Blank titles and hidden
// captions are passed over and do not count.
constexpr int32_t kTitleEntryLimit = 10;

// Ties a marker found in a message text to two styles, one for the banner cell and one for the
// text cell beside it.
struct Banner {
  const char* prefix;
  const char* banner;
  const char* content;
};
// Searched in this order.
constexpr Banner kBanners[] = {
    {"%4z", "FatalBanner", "FatalContent"}, {"%1z", "ErrorBanner", "ErrorContent"},
    {"%z", "ErrorBanner", "ErrorContent"},  {"%2z", "WarnBanner", "WarnContent"},
    {"%3z", "NoteBanner", "NoteContent"},
};

// Empty text counts as blank too, but a tab or any other character than a space does not.
bool all_blank(std::string_view text) {
  return text.find_first_not_of(' ') == std::string_view::npos;
}

// A 32-bit integer of a record read by its type: an int, a yes/no, a flag,
// a double (truncated) or a pointer-sized value's low half.
int32_t typed_int(const ArgRecord* r) {
  if (r == nullptr) return 0;
  switch (r->type) {
    case AT_DOUBLE:
      return static_cast<int32_t>(r->as_double());
    case AT_INT:
    case AT_YESNO:
    case AT_FLAG:
      return record_int(r, 0);
    default:
      return static_cast<int32_t>(r->value.bits & 0xffffffffu);
  }
}

}  // namespace

// Returns 0 for an object not seen before, 1 for a repeat, and a failure if the set cannot be
// made. The set is created on first use and holds bare addresses, so it neither owns the objects
// nor compares their contents.
Status keyed_set_add_once(void** set, void* object) {
  if (*set == nullptr) {
    *set = new (std::nothrow) std::unordered_set<void*>;
    if (*set == nullptr) return ST_OUTPUT_FAILED;
  }
  auto* s = static_cast<std::unordered_set<void*>*>(*set);
  return s->insert(object).second ? 0 : 1;
}

// The cast back to the real type is needed for the set's destructor to run. A null set is
// accepted, and clearing the pointer lets a later add start a new set.
void keyed_set_free(void** set) {
  delete static_cast<std::unordered_set<void*>*>(*set);
  *set = nullptr;
}

// 444: the byline.
Status oda_byline(void* driver, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  trace_line(driver, "Entered.");
  OdaContext c;
  if (!oda_context(driver, &c)) return ST_OUTPUT_FAILED;
  auto [m, o, document, l] = c;
  bool uncounted = false, has_text = false;
  std::string_view text;
  ArgRecord* marker = nullptr;
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == ARG_SKIP_AFTER) uncounted = record_int(r, 0) == 1;
    if (r->key == ARG_TEXT) {
      text = record_text_of(r);
      has_text = true;
    }
    if (r->key == ARG_BYLINE_MARKER) marker = r;
  }
  // Height and kind are set before the first event, so skips made during the byline add to
  // byline_height from zero.
  l->byline_height = 0;
  l->furniture_kind = FURNITURE_BYLINE;
  Status status = event_named(document, "make_byline", {});
  if (!status_failed(status) && (m->by_group != nullptr || has_text)) {
    // Text given in the arguments wins over the by group's own, even when it is empty, in which
    // case no byline text is written.
    if (!has_text) text = attr_text(m->by_group, ARG_BYLINE_TEXT);
    if (!text.empty() && option_number(OPT_BYLINE, 1) != 0) {
      // The byline is cut to 1024 bytes and sent from the driver's copy: 1500 bytes become 1024,
      // and 30 stay 30.
      o->byline_length = static_cast<int32_t>(std::min<size_t>(text.size(), kBylineLimit));
      std::memcpy(o->byline_text, text.data(), static_cast<size_t>(o->byline_length));
      Status s =
          self_call(document, MID_STYLE_PUSH,
                    {arg_int(ARG_STYLE_SCOPE, MID_BYLINE), arg_text(ARG_STYLE_ELEMENT, "ByLine")});
      // Makes the next unforced skip after the byline a no-op, since the byline brings its own
      // spacing. The skips here are forced, because otherwise this value would suppress them as
      // well.
      o->parskip_state = -1;
      // Space goes above the byline only if another was already counted on the page, and it is at
      // least one line even when skip_lines is 0 or negative.
      if (!status_failed(s) && o->bylines_on_page != 0) {
        s = self_call(driver, MID_PARSKIP,
                      {arg_int(ARG_PARSKIP_LINES, m->skip_lines >= 1 ? m->skip_lines : 1),
                       arg_int(ARG_PARSKIP_FORCE, 1)});
      }
      if (!status_failed(s)) {
        s = furniture_table(
            document, {},
            {arg_text(ARG_STYLE_ELEMENT, "ByLine"),
             arg_text(ARG_TEXT, o->byline_text, static_cast<uint32_t>(o->byline_length))});
      }
      if (!status_failed(s)) {
        s = self_call(driver, MID_PARSKIP,
                      {arg_int(ARG_PARSKIP_LINES, 1), arg_int(ARG_PARSKIP_FORCE, 1)});
      }
      // The style is popped even after a failure above, so the document's style stack does not
      // keep the byline scope. The earlier failure still takes precedence over the result of the
      // pop.
      const Status pop = self_call(document, MID_STYLE_POP, {arg_int(ARG_STYLE_SCOPE, MID_BYLINE)});
      if (!status_failed(s)) s = pop;
      if (!status_failed(s) && !uncounted) ++o->bylines_on_page;
      // A failure inside the byline is the method's result.
      if (status_failed(s)) status = s;
    }
  }
  // Written back into the caller's record whether or not any byline text was put out.
  if (marker != nullptr) *marker = arg_int(ARG_BYLINE_MARKER, 1);
  l->furniture_kind = FURNITURE_BODY;
  // The finish event is sent after a failure too, closing what the start event opened. An earlier
  // failure is the one returned.
  const Status finish = event_named(document, "make_byline", {arg_int(ARG_FINISH, 1)});
  trace_line(driver, "Exited.");
  return status_failed(status) ? status : finish;
}

// 439: procedure titles and message lines.
Status oda_proc_title(void* driver, const BindingData* data, int32_t number, int32_t count,
                      ArgRecord* args) {
  trace_line(driver, "Entered.");
  OdaContext c;
  if (!oda_context(driver, &c)) return ST_OUTPUT_FAILED;
  auto [m, o, document, l] = c;
  GendocOdaPart* g = gendoc_of(driver);
  void* services = g->title_resolver;
  const TitleItemList* entries = g->stored_title_lines;
  // skip_435 starts at 1, so without its record the trailing skip below is a forced one.
  int32_t skip_435 = 1, key_292 = 0, key_358 = 0, key_2418 = 0, key_2419 = 0, key_5447 = 0;
  // The integer keys, each read by its record's type.
  const struct {
    int16_t key;
    int32_t* into;
  } ints[] = {{ARG_BYGROUP_FLAG, &key_292}, {ARG_MESSAGE_LINES, &key_358},
              {ARG_SKIP_AFTER, &skip_435},  {ARG_SKIP_2418, &key_2418},
              {ARG_SKIP_2419, &key_2419},   {ARG_TITLE_5447, &key_5447}};
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    for (const auto& k : ints) {
      if (r->key == k.key) *k.into = typed_int(r);
    }
    switch (r->key) {
      // The whole call goes to the parent with its records unchanged, and nothing is written here,
      // whatever other keys were given.
      case ARG_CONVERT_442: {
        const Status s = invoke_method(driver, data->parent, number, count, args);
        trace_line(driver, "Exited.");
        return s == ST_NO_METHOD ? ST_OK : s;
      }
      case ARG_GRAPHICS:
        if (r->type == AT_OBJECT && r->as_ptr() != nullptr) services = r->as_ptr();
        break;
      case ARG_TITLE_LIST:
        if ((r->type == AT_POINTER || r->type == AT_OBJECT) && r->as_ptr() != nullptr)
          entries = static_cast<const TitleItemList*>(r->as_ptr());
        break;
      default:
        break;
    }
  }
  Status s = ST_OK;
  // This leading skip is unforced, so it is dropped directly after a byline.
  if (count > 0 && (skip_435 == 0 || key_2419 != 0)) {
    s = self_call(driver, MID_PARSKIP, {arg_int(ARG_PARSKIP_LINES, 1)});
  }
  int32_t written = 0;
  const int32_t total = entries != nullptr ? entries->count : 0;
  for (int32_t i = 0; i < total && written < kTitleEntryLimit && !status_failed(s); ++i) {
    void* item = entries->items[i];
    // A null item stands for a blank line between titles.
    if (item == nullptr) {
      s = self_call(driver, MID_PARSKIP, {arg_int(ARG_PARSKIP_LINES, 1)});
      ++written;
      continue;
    }
    // The code below reads these by position: text, justification, alignment, style, skip and
    // container. A skip of -1 means the entry sets none.
    ArgRecord get[] = {arg_empty(ARG_TITLE_TEXT, AT_TEXT),
                       arg_empty(ARG_JUST, AT_TEXT),
                       arg_empty(ARG_FURNITURE_ALIGN, AT_TEXT),
                       arg_empty(ARG_STYLE_ELEMENT, AT_TEXT),
                       arg_int(ARG_SKIP_371, -1),
                       arg_int(ARG_CONTAINER_619, 0)};
    object_get_attributes(item, 6, get);
    std::string text(record_text_of(&get[0]));
    if (services != nullptr) {
      ArgRecord resolve[] = {get[0], arg_yesno(652, key_358 == 0), arg_text(650, "a"),
                             arg_text(ARG_NAME_TEXT, "", 0)};
      resolve[0].key = ARG_RESOLVE_VALUE;
      // The resolved text is taken from the fourth record, and only on ST_OK; otherwise the entry
      // keeps its text as it was.
      if (invoke_method(services, nullptr, MID_TITLE_RESOLVE, 4, resolve) == ST_OK) {
        text.assign(record_text_of(&resolve[3]));
      }
    }
    const std::string_view just_text = record_text_of(&get[1]);
    const std::string_view align_text = record_text_of(&get[2]);
    const char just = just_text.empty() ? 0 : just_text[0];
    const char align = align_text.empty() ? 0 : align_text[0];
    std::string content;
    const std::string_view own_style = record_text_of(&get[3]);
    if (!own_style.empty()) {
      std::string name(own_style);
      while (!name.empty() && name.back() == ' ') name.pop_back();
      // Compared after trailing spaces are removed, so a padded style name matches too.
      if (name == "AccessibleCaption" && option_number(OPT_ACCESSIBLE_CAPTION, 0) == 0) continue;
      content = name;
    }
    const bool fixed = false;
    const int32_t title_2441 = key_5447 == 0 ? 1 : 0;
    if (key_358 == 0) {
      if (all_blank(text)) continue;
      std::vector<ArgRecord> optional;
      // The records point at just and align themselves, so the item must be sent before these
      // locals go out of scope at the end of this pass.
      if (just != 0) optional.push_back(arg_text(ARG_JUST, &just, 1));
      if (align != 0) optional.push_back(arg_text(ARG_FURNITURE_ALIGN, &align, 1));
      s = call(document, nullptr, MID_TABLE_START,
               {arg_text(ARG_STYLE_ELEMENT, "TitleAndNoteContainer")});
      if (!status_failed(s)) s = call(document, nullptr, MID_ROW_START, {});
      if (!status_failed(s)) {
        std::vector<ArgRecord> item_records = {
            arg_text(ARG_STYLE_ELEMENT,
                     content.empty() ? (fixed ? "ProcTitleFixed" : "ProcTitle") : content.c_str()),
            arg_text(ARG_TEXT, text.data(), static_cast<uint32_t>(text.size())),
            arg_int(ARG_UNCHANGED, fixed ? 1 : 0), arg_int(ARG_TITLE_2441, title_2441),
            arg_int(ARG_CONVERT_917, 1)};
        item_records.insert(item_records.end(), optional.begin(), optional.end());
        s = invoke_method(document, nullptr, MID_TEXT_ITEM,
                          static_cast<int32_t>(item_records.size()), item_records.data());
      }
      if (!status_failed(s)) s = call(document, nullptr, MID_ROW_END, {});
      if (!status_failed(s)) s = call(document, nullptr, MID_TABLE_END, {});
      ++written;
      continue;
    }
    // A message line.
    int32_t skip = arg_not_held(get[4]) == 0 ? record_int(&get[4], -1) : -1;
    // An entry's own skip of 0 is respected and gives no line. With -1 the driver's skip_lines is
    // used if key_2418 is set, else one line.
    if (skip == -1) skip = key_2418 != 0 ? m->skip_lines : 1;
    if (skip >= 1) s = self_call(driver, MID_PARSKIP, {arg_int(ARG_PARSKIP_LINES, skip)});
    // Set after the skip, because an unforced skip resets parskip_state to 0. A positive value
    // makes oda_view_init take one line off its own spacing.
    o->parskip_state = key_2418;
    // Each entry starts afresh: its own prefix, or none.
    const Banner* banner = nullptr;
    size_t cut = 0;
    // The table's order decides, not the position in the text: with both %3z and %1z present, %1z
    // is taken. The first marker found ends the search, even when a percent sign before it, as in
    // %%1z, cancels the banner.
    for (const Banner& b : kBanners) {
      const size_t at = text.find(b.prefix);
      if (at == std::string::npos) continue;
      if (at == 0 || text[at - 1] != '%') {
        banner = &b;
        // Everything up to the end of the marker is dropped: for "%1zText" the marker is at 0, cut
        // is 3 and the body is "Text".
        cut = at + std::strlen(b.prefix);
      }
      break;
    }
    const std::string content_style =
        banner != nullptr ? banner->content
                          : (!content.empty() ? content : (fixed ? "ProcTitleFixed" : "ProcTitle"));
    const std::string body = banner != nullptr ? text.substr(cut) : text;
    if (!status_failed(s)) {
      s = call(document, nullptr, MID_TABLE_START,
               {arg_text(ARG_STYLE_ELEMENT, "TitleAndNoteContainer"),
                arg_int(ARG_CONTAINER_619, record_int(&get[5], 0))});
    }
    if (!status_failed(s)) s = call(document, nullptr, MID_ROW_START, {});
    if (!status_failed(s) && banner != nullptr) {
      s = call(document, nullptr, MID_TEXT_ITEM,
               {arg_text(ARG_STYLE_ELEMENT, banner->banner), arg_text(ARG_BANNER_KIND, "T"),
                arg_text(ARG_FURNITURE_ALIGN, "B")});
    }
    // A banner forces B for the text beside it. Otherwise the justification goes before the
    // alignment, so C with R gives C, and A is used when neither is given.
    const char a = banner != nullptr ? 'B' : just != 0 ? just : align != 0 ? align : 'A';
    if (!status_failed(s)) {
      s = call(document, nullptr, MID_TEXT_ITEM,
               {arg_text(ARG_STYLE_ELEMENT, content_style.c_str()), arg_int(ARG_UNCHANGED, 0),
                arg_text(ARG_TEXT, body.data(), static_cast<uint32_t>(body.size())),
                arg_int(ARG_CONVERT_917, 1), arg_int(ARG_TITLE_2441, title_2441),
                arg_text(ARG_FURNITURE_ALIGN, &a, 1)});
    }
    if (!status_failed(s)) s = call(document, nullptr, MID_ROW_END, {});
    if (!status_failed(s)) s = call(document, nullptr, MID_TABLE_END, {});
    ++written;
  }
  // Message lines outside a by group get no trailing skip at all.
  if (!status_failed(s) && (key_292 != 0 || key_358 == 0)) {
    if (skip_435 != 0) {
      s = self_call(driver, MID_PARSKIP,
                    {arg_int(ARG_PARSKIP_LINES, 1), arg_int(ARG_PARSKIP_FORCE, 1)});
    } else if (m->driver_flags != nullptr && (*m->driver_flags & DRIVER_TITLE_PROVIDER) != 0 &&
               o->startpage_state != 0 && (key_358 != 0 || key_292 != 0) &&
               l->body_used + l->parskip_height + l->continued_height < l->remaining_height) {
      // Reached only if a skip and the continued line still fit: 700 used plus 20 and 40 is 760,
      // below 780 left, so the line is written; with 730 used it is not.
      s = self_call(driver, MID_PARSKIP, {arg_int(ARG_PARSKIP_LINES, 1)});
    }
  }
  trace_line(driver, "Exited.");
  return s;
}

// 733: a view starts.
Status oda_view_init(void* driver, const BindingData* data, int32_t number, int32_t count,
                     ArgRecord* args) {
  Status s = invoke_method(driver, data->parent, number, count, args);
  if (s == ST_NO_METHOD) s = ST_OK;
  if (status_failed(s)) return s;
  // The view's type name: the output item's kind, else its class part.
  std::string_view type;
  if (args != nullptr && count >= 2 && args[1].type == AT_OBJECT && args[1].as_ptr() != nullptr) {
    const char* family = nullptr;
    const char* name = nullptr;
    int32_t family_length = 0, name_length = 0;
    if (!status_failed(host_object_class_name(args[1].as_ptr(), &family, &family_length, &name,
                                              &name_length))) {
      type = std::string_view(name, static_cast<size_t>(name_length));
    }
  }
  // A by_view gets neither blank lines nor a page break here. The name's case does not matter.
  if (type.size() == 7 && host_text_equal_nocase(type.data(), 7, "by_view", 7) != 0) return ST_OK;
  MarkupOdaPart* m = markup_of(driver);
  MeasuredOdaPart* o = own_of(driver);
  PageLayoutState* l = layout_of_driver(driver);
  void* document = document_of(driver);
  if (l == nullptr || document == nullptr) return ST_OK;
  const int32_t left = l->remaining_height - l->byline_height - l->body_used;
  // Breaks when the room left is short of break_lines skips but still more than the byline height.
  // With 780 remaining, byline 20 and 700 used, 60 is left; five lines of 20 need 100, so it
  // breaks. An unused body does not break.
  if (m->break_lines > 0 && m->break_lines > m->skip_lines && l->body_used != 0 &&
      left > l->byline_height && left < m->break_lines * l->parskip_height) {
    l->body_used = 0;
    s = event_named(document, "implicit_pagebreak",
                    {arg_int(ARG_ONE_CALL, 1), arg_text(ARG_VALUE, "FLUSH")});
  } else {
    // The value -1 means not yet set; the default is stored in its place, so later views and
    // bylines use it too.
    if (m->skip_lines == -1) m->skip_lines = m->default_skip_lines;
    int32_t lines = m->skip_lines;
    // One line was already spent before this view, so 3 becomes 2, but a single line is kept.
    if (o->parskip_state > 0 && lines > 1) --lines;
    if (lines > 0) s = self_call(driver, MID_PARSKIP, {arg_int(ARG_PARSKIP_LINES, lines)});
  }
  // Needed for the paths that make no skip, where oda_parskip does not reset the state.
  if (!status_failed(s)) o->parskip_state = 0;
  trace_line(driver, "Exited.");
  return s;
}

// 292: by-group objects are announced once, then the parent's 292.
Status oda_bygroup_objects(void* driver, const BindingData* data, int32_t number, int32_t count,
                           ArgRecord* args) {
  trace_line(driver, "Entered.");
  if (count >= 3) {
    int32_t key_358 = 0, key_2418 = 0, key_2419 = 0;
    void* list = nullptr;
    ArgScan scan(count, args, 2);
    for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
      if (r->key == ARG_MESSAGE_LINES) key_358 = typed_int(r);
      if (r->key == ARG_SKIP_2418) key_2418 = typed_int(r);
      if (r->key == ARG_SKIP_2419) key_2419 = typed_int(r);
      if (r->key == ARG_OBJECT_LIST && r->type == AT_POINTER) list = r->as_ptr();
    }
    // Announcing applies to message lines without either of the two skip keys; other calls go
    // straight to the parent.
    if (key_358 != 0 && key_2418 == 0 && key_2419 == 0 && list != nullptr) {
      const auto* objects = static_cast<const TitleItemList*>(list);
      MeasuredOdaPart* o = own_of(driver);
      for (int32_t i = 0; i < objects->count; ++i) {
        // The object is recorded before it is announced, so a failed announcement is not repeated
        // by a later call. A list of A, B, A leads to two announcements.
        const Status added = keyed_set_add_once(&o->announced_objects, objects->items[i]);
        if (status_failed(added)) return added;
        if (added == 0) {
          const Status s =
              self_call(driver, MID_CONTENTS_ITEM, {arg_object(ARG_MAIN, objects->items[i])});
          // A driver without the contents method is accepted, but any other failure returns before
          // the parent is called.
          if (status_failed(s) && s != ST_NO_METHOD) return s;
        }
      }
    }
  }
  Status s = invoke_method(driver, data->parent, number, count, args);
  trace_line(driver, "Exited.");
  return s == ST_NO_METHOD ? ST_OK : s;
}

}  // namespace qor::measured
