// TAGSET.ODA's procedure titles and notes, bylines, by-variables, by-group
// end and contents lists.
#include <cctype>
#include <cstdio>
#include <string>

#include "tagset/driver/tagset_oda_internal.h"

namespace qor::tagset {

namespace {

// Limits the lines written, not the items read: null items and skipped captions do not count. Each
// pass starts again from zero, so two passes can write 20.
constexpr int32_t kTitleLinesMax = 10;

// Message line prefixes: what they skip, their table kind, content and
// banner styles and the banner's message number (group 205; 0 none).
struct Prefix {
  const char* text;
  // Must equal the length of text, since this many characters are cut from the front of the line:
  // 2 for "%z", 3 for "%1z".
  int32_t skip;
  int32_t kind;
  const char* content;
  // Null when the line gets no banner cell, as for "%1z", which otherwise shares the kind and
  // content style of "%z".
  const char* banner;
  int32_t banner_message;
};
// No entry's text begins another's, so at most one can match and the order of the rows does not
// matter.
constexpr Prefix kPrefixes[] = {
    {"%z", 2, TABLE_KIND_ERROR, "errorcontent", "errorbanner", 95},
    {"%1z", 3, TABLE_KIND_ERROR, "errorcontent", nullptr, 0},
    {"%2z", 3, TABLE_KIND_WARNING, "warncontent", "warnbanner", 97},
    {"%3z", 3, TABLE_KIND_NOTE, "notecontent", "notebanner", 96},
    {"%4z", 3, TABLE_KIND_FATAL, "fatalcontent", "fatalbanner", 98},
};

// The text of a string handle through a resolver's 644.
std::string resolve(void* resolver, const ArgRecord& value) {
  if (resolver == nullptr) return std::string(record_text_of(value));
  ArgRecord r[] = {value, arg_yesno(652, false), arg_text(650, "a"),
                   arg_text(ARG_NAME_TEXT, "", 0)};
  // Only the local copy gets the new key; the caller's record keeps its own. The answer is read
  // from the fourth record, which starts empty.
  r[0].key = ARG_RESOLVE_VALUE;
  // A failed resolve gives an empty text, not an error, so the caller goes on: an empty title is
  // still written and an empty style counts as none.
  if (invoke_method(resolver, nullptr, MID_TITLE_RESOLVE, 4, r) < 0) return {};
  return std::string(record_text_of(r[3]));
}

bool has_value(const ArgRecord& r) {
  return (r.type == AT_TEXT && r.text_length() > 0) ||
         (r.type == AT_STRING && r.as_ptr() != nullptr);
}

}  // namespace

// 439: the title lines as one table per pass.
Status tagset_oda_title_lines(void* self, const BindingData* data, int32_t, int32_t count,
                              ArgRecord* args) {
  GendocOdaPart* g = gen(self);
  if (last_int(count, args, ARG_TITLE_PARENT_ONLY, 0) != 0) {
    return parent(self, data, MID_TITLE_LINES, count, args);
  }
  void* resolver = g->title_resolver;
  if (const ArgRecord* r = last_record(count, args, ARG_RESOLVER);
      r != nullptr && r->type == AT_OBJECT && r->as_ptr() != nullptr) {
    resolver = r->as_ptr();
  }
  const TitleItemList* given = nullptr;
  if (const ArgRecord* r = last_record(count, args, ARG_TITLE_LIST);
      r != nullptr && r->as_ptr() != nullptr) {
    given = static_cast<const TitleItemList*>(r->as_ptr());
  }
  const int32_t contents = last_int(count, args, ARG_TITLE_CONTENTS, 0);
  const int32_t notes = last_int(count, args, ARG_TITLE_NOTES, 0);
  const int32_t start_list = last_int(count, args, ARG_TITLE_START_LIST, 0);
  const int32_t end_list = last_int(count, args, ARG_TITLE_END_LIST, 0);
  const int32_t marked = last_int(count, args, ARG_TITLE_MARK, -1);
  const bool text_kind = last_int(count, args, ARG_TITLE_TEXT_KIND, 0) != 0;
  const bool accessible = host_option_get_flag(nullptr, OPT_ACCESSIBLE_CAPTION) != 0;
  // Two passes need both flags and a caller's list: the first writes that list, the second the
  // stored lines. Otherwise a single pass writes the caller's list, or the stored one if none
  // came.
  const int32_t passes = contents != 0 && notes != 0 && given != nullptr ? 2 : 1;
  int32_t previous_kind = TABLE_KIND_PROC_TITLE;
  for (int32_t pass = 0; pass < passes; ++pass) {
    const TitleItemList* list = pass == 0 && given != nullptr ? given : g->stored_title_lines;
    if (list == nullptr) continue;
    const bool from_stored = list == g->stored_title_lines;
    bool table_open = false;
    int32_t written = 0;
    for (int32_t i = 0; i < list->count && written < kTitleLinesMax; ++i) {
      void* item = list->items[i];
      if (item == nullptr) continue;
      ArgRecord a[] = {arg_empty(0, AT_TEXT), arg_flag(ARG_JUST, 0), arg_flag(2343, 0),
                       arg_empty(ARG_STYLE_ELEMENT, AT_STRING),
                       arg_empty(ARG_TITLE_TEXT, AT_STRING)};
      TRY(invoke_method(item, nullptr, MID_GET_ATTRIBUTE, 5, a));
      // Only the first written line's kind reaches the document, since a pass starts one table at
      // most. In the second pass that kind is the redefinition, unless the line has a style of its
      // own.
      int32_t kind = pass == 1 ? TABLE_KIND_PROC_TITLE_REDEF
                     : (notes != 0 || start_list != 0 || end_list != 0) ? TABLE_KIND_NOTE
                     : from_stored                                      ? TABLE_KIND_PROC_TITLE
                                                                        : previous_kind;
      std::string text = resolve(resolver, a[4]);
      std::string style;
      if (has_value(a[3])) {
        style = resolve(resolver, a[3]);
        // Skipped before the count, so a hidden caption takes none of the ten places.
        if (style == "AccessibleCaption" && !accessible) continue;
      }
      // The first flag that is set wins, ARG_JUST before 2343; if neither is set the letter stays
      // 0. Lower case makes 'C' and 'c' the same.
      uint8_t letter = a[1].value.flag != 0 ? a[1].value.flag : a[2].value.flag;
      letter = static_cast<uint8_t>(std::tolower(letter));
      const Prefix* prefix = nullptr;
      // A line with its own style becomes a paragraph and its text is not searched for prefixes,
      // so a leading "%z" stays in it.
      if (!style.empty()) {
        kind = TABLE_KIND_PARAGRAPH;
      } else {
        style = "ProcTitle";
        // A text of just "%z" is too short and is kept as it stands, while a bare "%2z" matches
        // and leaves an empty text.
        if (text.size() >= 3) {
          for (const Prefix& p : kPrefixes) {
            if (text.compare(0, std::strlen(p.text), p.text) == 0) {
              prefix = &p;
              break;
            }
          }
        }
        if (prefix != nullptr) {
          kind = pass == 1 ? TABLE_KIND_PROC_TITLE_REDEF : prefix->kind;
          style = prefix->content;
          // For example "%2zLow memory" becomes "Low memory" in warncontent, and its row gets a
          // warnbanner cell first.
          text.erase(0, static_cast<size_t>(prefix->skip));
        }
      }
      previous_kind = kind;
      ++written;
      if (g->document == nullptr) continue;
      if (!table_open) {
        if (!from_stored && text_kind) kind = TABLE_KIND_TEXT;
        TRY(object_call(
            g->document, MID_TABLE_START,
            {arg_int(ARG_TABLE_KIND, kind), text_arg(ARG_STYLE_ELEMENT, style),
             arg_flag(ARG_JUST, letter), arg_int(ARG_DEPTH, g->contents_depth + 1),
             arg_int(ARG_TITLE_START_LIST, start_list), arg_int(ARG_TITLE_END_LIST, end_list)}));
        table_open = true;
      }
      TRY(object_call(g->document, MID_ROW_START));
      // The mark is an index into the list, so null and skipped items count towards it; the
      // default -1 matches no line.
      const int32_t is_marked = i == marked ? 1 : 0;
      if (prefix != nullptr && prefix->banner != nullptr) {
        char banner[128] = {};
        int32_t length = 0;
        host_message_text_get(205, prefix->banner_message, banner, sizeof banner - 2, &length);
        std::string b(banner, static_cast<size_t>(length));
        b += ":";
        TRY(object_call(
            g->document, MID_TEXT_ITEM,
            {arg_int(ARG_HEADER_CELL, 1), arg_int(3067, contents), arg_int(3065, notes),
             arg_int(ARG_POST_PASS, 0), arg_int(917, 1), arg_int(ARG_EVENT_FLAG_2442, 1),
             arg_text(ARG_STYLE_ELEMENT, prefix->banner), arg_flag(ARG_JUST, letter),
             arg_int(ARG_DEPTH, g->contents_depth + 1), arg_int(421, is_marked),
             text_arg(ARG_TEXT, b)}));
      }
      TRY(object_call(
          g->document, MID_TEXT_ITEM,
          {arg_int(3067, contents), arg_int(3065, notes), arg_int(ARG_POST_PASS, 0),
           arg_int(917, 1), arg_int(ARG_EVENT_FLAG_2442, 1), text_arg(ARG_STYLE_ELEMENT, style),
           arg_flag(ARG_JUST, letter), arg_int(ARG_DEPTH, g->contents_depth + 1),
           arg_int(421, is_marked), text_arg(ARG_TEXT, text)}));
      TRY(object_call(g->document, MID_ROW_END));
    }
    if (table_open) TRY(object_call(g->document, MID_TABLE_END));
  }
  return ST_OK;
}

// 444: the byline of the current by-group.
Status tagset_oda_byline(void* self, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  const bool option = host_option_get_flag("BYLINE", 0) != 0;
  // The entry goes out before any test, so it is made even when the BYLINE option is off or there
  // is no by-group.
  TRY(self_call(self, MID_OUTPUT_ENTRY,
                {arg_int(ARG_BYLINE_ENTRY, 1), arg_int(ARG_FILE_KIND, STREAM_BODY),
                 arg_int(ARG_BYLINE_BY_ENTRY, 1)}));
  if (((t->graph_mode == 1 || t->graph_mode == 3) && g->titles_in_graphs != 0) ||
      g->bygroup_info == nullptr || !option) {
    return ST_OK;
  }
  const std::string byline = get_text(g->bygroup_info, ARG_BYLINE_TEXT);
  const bool companion = g->companion_flag != 0 &&
                         (g->companion_object != nullptr ||
                          (g->shared_output != nullptr && g->shared_output->companion != nullptr));
  if (companion && g->substitution_values != nullptr) {
    void* values = g->substitution_values;
    // The byline has to be among the values before the companion's by-group end runs; it is taken
    // out again afterwards. No byline table is written on this path.
    TRY(object_call(values, MID_PUT,
                    {text_arg(ARG_ATTRIBUTE_NAME, "_byline_"), text_arg(ARG_VALUE, byline)}));
    void* target =
        g->companion_object != nullptr ? g->companion_object : g->shared_output->companion;
    TRY(object_call(target, MID_BYGROUP_END));
    const int32_t n = get_int(g->bygroup_info, ARG_BY_COUNT);
    // The results of the removals are not checked, so one that fails does not stop the rest. With
    // n = 2 the loop removes _byvar1_, _byval1_, _byvar2_ and _byval2_.
    object_call(values, MID_REMOVE_ENTRY, {text_arg(ARG_ATTRIBUTE_NAME, "_byvar_")});
    object_call(values, MID_REMOVE_ENTRY, {text_arg(ARG_ATTRIBUTE_NAME, "_byval_")});
    for (int32_t i = 1; i <= n; ++i) {
      char name[256];
      std::snprintf(name, sizeof name, "_byvar%d_", i);
      object_call(values, MID_REMOVE_ENTRY, {text_arg(ARG_ATTRIBUTE_NAME, name)});
      std::snprintf(name, sizeof name, "_byval%d_", i);
      object_call(values, MID_REMOVE_ENTRY, {text_arg(ARG_ATTRIBUTE_NAME, name)});
    }
    object_call(values, MID_REMOVE_ENTRY, {text_arg(ARG_ATTRIBUTE_NAME, "_byline_")});
    return ST_OK;
  }
  if (byline.empty() || g->document == nullptr) return ST_OK;
  return self_call(
      self, MID_BYLINE_TABLE,
      {arg_object(0, g->document), arg_int(0, g->contents_depth + 1), text_arg(0, byline)});
}

// 4002: the by-variables into `by_variables`, published as "byvars".
Status tagset_oda_by_variables(void* self, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  if (g->bygroup_info == nullptr) return ST_OK;
  // The array is made once and reused for later by-groups; clearing it before each fill keeps the
  // previous group's variables out.
  if (t->by_variables == nullptr) {
    TRY(new_object(self, "collection", "associativeArray", &t->by_variables));
  }
  TRY(object_call(t->by_variables, MID_CLEAR));
  TRY(object_call(g->bygroup_info, MID_BY_VARIABLES, {arg_object(0, t->by_variables)}));
  // Published only after the group has filled the array, so when filling fails neither the
  // property nor the tagset is given anything.
  TRY(object_call(t->properties, MID_PUT, {text_arg(0, "byvars"), arg_object(0, t->by_variables)}));
  return object_call(t->tagset, MID_TAGSET_BYVARS, {arg_object(0, t->by_variables)});
}

// 3352: forwarded to the by-group object.
Status tagset_oda_by_substitute(void* self, const BindingData*, int32_t, int32_t count,
                                ArgRecord* args) {
  void* group = gen(self)->bygroup_info;
  if (group == nullptr) return ST_OK;
  return invoke_method(group, nullptr, MID_BY_SUBSTITUTE, count, args);
}

// 431: the end of a by-group.
Status tagset_oda_bygroup_end(void* self, const BindingData* data, int32_t, int32_t count,
                              ArgRecord* args) {
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  // With both checks set and a companion on the document the step ends here: no event, no flag and
  // no parent call.
  if (g->document_check_a != 0 && g->document_check_b != 0 && g->document != nullptr &&
      get_object(g->document, ARG_COMPANION_OBJECT) != nullptr) {
    return ST_OK;
  }
  // The order of the tests matters: args[0] is read only once args and count are known to hold a
  // record. No records, a null first value or an integer 0 all mean a real end.
  const bool ends = args == nullptr || count == 0 || args[0].as_ptr() == nullptr ||
                    (args[0].type == AT_INT && args[0].as_int() == 0);
  if (ends) {
    t->bygroup_ended = 1;
    void* layout = nullptr;
    if (g->document != nullptr) {
      TRY(body_event(self, EV_BYGROUP_END, {one_call(), arg_int(ARG_BYGROUP_END_845, 1)}));
      layout = get_object(g->document, ARG_LAYOUT_RECORD);
    }
    const std::string_view name = view_of(g->destination_name);
    const bool radid = host_mbcs_compare_padded_nocase(
                           name.data(), static_cast<int32_t>(name.size()), "RADIDEDUD", 9, 0) == 0;
    // With output pending, the system titles step runs in two cases: the destination name matches
    // RADIDEDUD, whatever the graph mode, or the mode is 1 or 3 and no layout was found. Without a
    // document the layout stays null.
    if (t->output_pending != 0 &&
        (radid || ((t->graph_mode == 1 || t->graph_mode == 3) && layout == nullptr))) {
      TRY(self_call(self, MID_SYSTEM_TITLES, {arg_int(0, 1), arg_int(0, 0)}));
    }
    object_call(t->by_variables, MID_CLEAR);
  } else if (args[0].key != ARG_FINISH) {
    // Any other first record only sets the flag, without event or titles; one keyed ARG_FINISH
    // leaves even the flag alone. The parent is still called in both cases.
    t->bygroup_ended = 1;
  }
  return parent(self, data, MID_BYGROUP_END, count, args);
}

// 292: the contents entries of a list's items not yet written.
Status tagset_oda_contents_list(void* self, const BindingData* data, int32_t, int32_t count,
                                ArgRecord* args) {
  const int32_t notes = last_int(count, args, ARG_TITLE_NOTES, 0);
  const int32_t start_list = last_int(count, args, ARG_TITLE_START_LIST, 0);
  const int32_t end_list = last_int(count, args, ARG_TITLE_END_LIST, 0);
  const ArgRecord* list = last_record(count, args, ARG_TITLE_LIST_510);
  // Only plain notes get entries here; with a start or end list the step goes straight to the
  // parent.
  if (notes != 0 && start_list == 0 && end_list == 0 && list != nullptr &&
      list->as_ptr() != nullptr) {
    const TitleItemList* items = static_cast<const TitleItemList*>(list->as_ptr());
    for (int32_t i = 0; i < items->count; ++i) {
      if (items->items[i] == nullptr) continue;
      TRY(self_call(self, MID_CONTENTS_ITEM, {arg_handle(0, items->items[i])}));
    }
  }
  return parent(self, data, MID_CONTENTS_LIST, count, args);
}

}  // namespace qor::tagset
