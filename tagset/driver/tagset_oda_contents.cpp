// TAGSET.ODA's view set-up and contents tree: the view's type word and graph
// kind, the pages and bylines a view starts, the contents items written once
// each (proc_branch, bygroup, branch, leaf) with their links, the contents
// entries of 953 and 957, the by-group start, the generic tags, the anchor
// event and the layout calls.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "tagset/driver/tagset_oda_internal.h"

namespace qor::tagset {

// The lengths must match exactly; trailing blanks count. The cast to unsigned char is required
// because tolower is undefined for negative values other than EOF.
bool same_nocase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Returns the second part of the class name and, on request, the family through the pointer. A
// null object or a failed lookup gives an empty view and leaves family untouched. Both views
// borrow the host's text.
std::string_view object_class_part(void* object, std::string_view* family) {
  const char* f = nullptr;
  const char* c = nullptr;
  int32_t fl = 0, cl = 0;
  if (object == nullptr || host_object_class_name(object, &f, &fl, &c, &cl) < 0) return {};
  if (family != nullptr) *family = std::string_view(f, static_cast<size_t>(fl));
  return std::string_view(c, static_cast<size_t>(cl));
}

namespace {

// Makes a top-level item that is not a leaf use its label instead of its name as the procedure
// text.
constexpr uint32_t kContentsLabelForProc = 0x800000;
constexpr uint32_t kContentsFlag1 = 0x1;
constexpr uint32_t kContentsFlag2000 = 0x2000;
// Set by contents_link when the body document's ARG_FILE_NAME_KEY attribute is 1866.
constexpr uint32_t kContentsThirdForm = 0x200;
// Marks an item whose link step is finished, including the case where there was nothing to link
// to.
constexpr uint32_t kContentsLinked = 0x10000000;
// The parent's flag that asks for the shared output's 531 at a view set-up.
constexpr uint32_t kParentViewNotice = 0x100;
// Stands in for the text of an entry that was given none while the file interval is 2 or 3.
constexpr char kContinued[] = "Continued";

// Ties a view class to the type word stored for it and to its graph mode, where 0 means that it is
// not a graph.
struct ViewKind {
  const char* part;
  const char* word;  // null: the view is the by-group object
  int32_t graph_mode;
};
// By the view class's second part, compared without regard to case over
// its exact length.
constexpr ViewKind kViewKinds[] = {
    {"table_view", "Table", 0},   {"print_view", "Report", 0},  {"batch_view", "Batch", 0},
    {"grseg_view", "Graph", 1},   {"graph_view", "Graph", 2},   {"MSGRAPHVIEW", "Object", 4},
    {"rpt_view", "Table", 0},     {"rep_view", "Report", 0},    {"statGraphView", "Graph", 3},
    {"zunGraphView", "Graph", 3}, {"freq_view", "Crosstab", 0}, {"tree_view", "Tree", 0},
    {"text_view", "Text", 0},     {"null_view", "Null", 0},     {"by_view", nullptr, 0},
};

// Both halves of the class name must match. A failed lookup leaves two empty views, which match
// neither.
bool is_contents_item(void* object) {
  std::string_view family;
  const std::string_view part = object_class_part(object, &family);
  return same_nocase(family, "RPX") && same_nocase(part, "CONTENTS_ITEM");
}

// The item of a record holding a contents item (object or handle).
void* item_of(const ArgRecord* r) {
  if (r == nullptr || (r->type != AT_OBJECT && r->type != AT_HANDLE)) return nullptr;
  void* item = r->as_ptr();
  return is_contents_item(item) ? item : nullptr;
}

// The caller must have made sure that the object is a contents item, usually through item_of; the
// cast itself checks nothing.
ContentsItemRecord* record_of(void* item) {
  return reinterpret_cast<ContentsItemRecord*>(static_cast<uint8_t*>(item) + kInstanceDataOffset);
}

// The view borrows the item's buffer, and an item without a buffer has an empty name.
std::string_view item_name(const ContentsItemRecord* r) {
  return r->names != nullptr ? std::string_view(r->names, static_cast<size_t>(r->name_length))
                             : std::string_view();
}
// Name and label share one buffer with a single character between them. With a name of length 5
// the label starts at offset 6.
std::string_view item_label(const ContentsItemRecord* r) {
  return r->names != nullptr
             ? std::string_view(r->names + r->name_length + 1, static_cast<size_t>(r->label_length))
             : std::string_view();
}

// The target of a style element: its style record's target, else "body".
// Style records hold no target entry, so the scope is opened and closed
// without asking for its record: an answered record is kept for the
// document's life, one per contents item.
Status style_target(void* self, int32_t scope, std::string_view style, std::string* target) {
  // The target is "body" on each path; the push and pop add the style scope and a possible failure
  // status. Without a document no scope is opened.
  void* document = gen(self)->document;
  *target = "body";
  if (document == nullptr) return ST_OK;
  ArgRecord push[] = {arg_int(ARG_CONTEXT_METHOD, scope), arg_int(ARG_SCOPE_FLAG, 1),
                      text_arg(ARG_STYLE_ELEMENT, style)};
  // The push goes through invoke_method, so a document class without it is an error, while the pop
  // tolerates a missing method. Both carry the same scope number and so form a pair.
  TRY(invoke_method(document, nullptr, MID_STYLE_PUSH, 3, push));
  return object_call(document, MID_STYLE_POP, {arg_int(ARG_CONTEXT_METHOD, scope)});
}

// Gives 0 only when 0x2000 is set and 0x1 is clear: flags 0x2000 give 0, 0x2001 gives 1 and 0
// gives 1.
int32_t leaf_flag(uint32_t flags) {
  return ((flags & kContentsFlag1) != 0 || (flags & kContentsFlag2000) == 0) ? 1 : 0;
}

// The body file's path as a contents link names it.
std::string link_text(void* self, void* document, int32_t* kind) {
  // Translates the document's link kind into the number that the link method takes, for example 52
  // into 22; a kind without a case becomes 0. The text returned is the document's URL unless the
  // three kinds below replace it.
  const int32_t link_kind = get_int(document, ARG_LINK_KIND_2914);
  switch (link_kind) {
    case 23:
      *kind = 11;
      break;
    case 24:
      *kind = 10;
      break;
    case 25:
      *kind = 12;
      break;
    case 28:
      *kind = 1;
      break;
    case 39:
      *kind = 15;
      break;
    case 40:
      *kind = 5;
      break;
    case 42:
      *kind = 17;
      break;
    case 43:
      *kind = 9;
      break;
    case 47:
      *kind = 7;
      break;
    case 52:
      *kind = 22;
      break;
    case 56:
      *kind = 23;
      break;
    case 57:
      *kind = 24;
      break;
    case 64:
      *kind = 14;
      break;
    default:
      *kind = 0;
      break;
  }
  std::string text = get_text(document, ARG_DOCUMENT_URL);
  if (link_kind == 52 || link_kind == 56 || link_kind == 57) {
    // The body file's path, joined to fit whatever its length.
    const std::string_view spec = view_of(gen(self)->body_file_spec);
    // An empty path does not replace the URL, so the link keeps a text if the document had one.
    if (!spec.empty()) text.assign(spec);
  }
  return text;
}

// Step 10 of a contents item: its link.
Status contents_link(void* self, void* item) {
  ContentsItemRecord* r = record_of(item);
  SharedOutputRecord* shared = gen(self)->shared_output;
  void* document = gen(self)->document;
  // With no shared output or no body there is nothing to link to; the item is still marked as
  // linked, and the step succeeds.
  if (shared == nullptr || shared->output == nullptr || document == nullptr) {
    r->flags |= kContentsLinked;
    return ST_OK;
  }
  // This flag is set before the link call because that call receives the item and can read its
  // flags.
  if (get_int(document, ARG_FILE_NAME_KEY) == 1866) r->flags |= kContentsThirdForm;
  int32_t kind = 0;
  const std::string text = link_text(self, document, &kind);
  TRY(self_call(self, MID_CONTENTS_LINK,
                {arg_int(0, kind), arg_handle(0, item), arg_int(0, 0), text_arg(0, text)}));
  // Reached only after the link call succeeded, so a failed link leaves the item unmarked.
  r->flags |= kContentsLinked;
  return ST_OK;
}

// The by-variables as substitution values for the companion output's
// byline: "_BYVAR_"/"_BYVAL_" for the first, "_BYVAR<n>_"/"_BYVAL<n>_" for
// each.
Status by_variables_publish(void* self) {
  // Walks the by-variable array and writes each name and value into the substitution values. No
  // array or no iterator means nothing to publish, which is a success.
  void* values = gen(self)->substitution_values;
  void* array = own(self)->by_variables;
  if (array == nullptr) return ST_OK;
  ArgRecord make = arg_object(0, nullptr);
  TRY(invoke_method(array, nullptr, MID_ITERATOR, 1, &make));
  void* it = make.as_ptr();
  if (it == nullptr) return ST_OK;
  Status s = ST_OK;
  // The key is interned in the driver's string pool before the put. Running out of memory there
  // ends the walk through s, like any other failure.
  auto put = [&](const std::string& name, std::string_view value) {
    HostString* interned =
        host_string_intern(own(self)->string_pool, name.data(), static_cast<uint32_t>(name.size()));
    if (interned == nullptr) return ST_NO_MEMORY;
    return object_call(values, MID_PUT,
                       {arg_string(ARG_ATTRIBUTE_NAME, interned), text_arg(ARG_VALUE, value)});
  };
  // Once the iterator exists, failures break out of the loop instead of returning, so that the
  // destroy below it is reached. The bound stops the walk after 65535 entries.
  for (int32_t n = 1; s >= 0 && n < 1 << 16; ++n) {
    ArgRecord end = arg_yesno(0, true);
    if ((s = invoke_method(it, nullptr, MID_ITER_AT_END, 1, &end)) < 0 || end.as_yes()) break;
    ArgRecord name = arg_text(0, nullptr, 0);
    ArgRecord value = arg_text(0, nullptr, 0);
    if ((s = invoke_method(it, nullptr, MID_ITER_NAME, 1, &name)) < 0) break;
    if ((s = invoke_method(it, nullptr, MID_ITER_ITEM, 1, &value)) < 0) break;
    // Name and value are copied out of the records first, so the calls made by put cannot disturb
    // the text.
    const std::string var(record_text_of(name));
    const std::string val(record_text_of(value));
    // The first variable is published four times, as _BYVAR_, _BYVAL_, _BYVAR1_ and _BYVAL1_; the
    // second only as _BYVAR2_ and _BYVAL2_.
    if (n == 1 && ((s = put("_BYVAR_", var)) < 0 || (s = put("_BYVAL_", val)) < 0)) break;
    char key[256];
    std::snprintf(key, sizeof key, "_BYVAR%d_", n);
    if ((s = put(key, var)) < 0) break;
    std::snprintf(key, sizeof key, "_BYVAL%d_", n);
    if ((s = put(key, val)) < 0) break;
    s = invoke_method(it, nullptr, MID_ITERATOR_NEXT, 0, nullptr);
  }
  destroy_object(it);
  return s < 0 ? s : ST_OK;
}

}  // namespace

// 733 (output object, view).
Status tagset_oda_view_init(void* self, const BindingData*, int32_t, int32_t count,
                            ArgRecord* args) {
  // Classifies the view, decides about byline and page, and then writes in a fixed order: anchor,
  // page set-up, contents items, page anchor, byline. The byline has to wait because a page change
  // found on the way forces it on.
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  // A record of another type becomes null here, and the steps below that need the output or view
  // cope with null.
  void* output = args[0].type == AT_OBJECT ? args[0].as_ptr() : nullptr;
  void* view = args[1].type == AT_OBJECT ? args[1].as_ptr() : nullptr;
  t->graph_mode = 0;
  void* layout = g->document != nullptr ? get_object(g->document, ARG_LAYOUT_RECORD) : nullptr;
  const ViewKind* kind = nullptr;
  const std::string_view part = object_class_part(view);
  // The names in the table differ even without regard to case, so at most one row matches and the
  // missing break does not change the result.
  for (const ViewKind& k : kViewKinds) {
    if (same_nocase(part, k.part)) kind = &k;
  }
  // An unknown class is called "Object", while the by-group row yields a null word that must not
  // reach set_text.
  const char* word = kind != nullptr ? kind->word : "Object";
  // Graphs take their name from the first part of the name source.
  if (t->attr_5559 != 0 && kind != nullptr && (kind->graph_mode == 1 || kind->graph_mode == 2) &&
      g->shared_output != nullptr) {
    char* name = g->shared_output->graph_name;
    // The field has a fixed width and is padded with blanks; no terminating 0 is written.
    std::memset(name, ' ', sizeof g->shared_output->graph_name);
    std::string_view source = view_of(g->graph_name_source);
    // Keeps the part before the first period: "sales.region" gives "sales". Without a period find
    // returns npos and the whole text is kept.
    source = source.substr(0, source.find('.'));
    std::memcpy(name, source.data(), std::min(source.size(), sizeof g->shared_output->graph_name));
  }
  int32_t titles_flag = 0;
  if (kind != nullptr) {
    t->graph_mode = kind->graph_mode;
    if (kind->graph_mode == 3) {
      // Mode 3 holds only if the output's own attribute confirms it; otherwise the view is handled
      // as a non-graph.
      t->graph_mode = get_int(output, ARG_STAT_GRAPH_KIND) != 0 ? 3 : 0;
    }
    if ((kind->graph_mode == 1 || kind->graph_mode == 2) && g->page_layout_mode != 0) {
      t->footnote_graph_mode = 1;
    }
    // Tests the mode from the table, not t->graph_mode, so a view that was just lowered from 3 to
    // 0 still takes the setting for titles in graphs.
    if (kind->graph_mode != 0) titles_flag = g->titles_in_graphs;
  }
  // The by-group object has no type word, so the word of the previous view stays in place for it.
  if (kind == nullptr || kind->word != nullptr) TRY(set_text(self, ARG_VIEW_TYPE, word));
  t->view_since_boundary = 1;
  // With both document checks set and a companion object on the body, the set-up ends here: the
  // type word and graph mode are stored, but no page, contents or byline is written.
  if (g->document_check_a != 0 && g->document_check_b != 0 && g->document != nullptr &&
      get_object(g->document, ARG_COMPANION_OBJECT) != nullptr) {
    return ST_OK;
  }
  // The by-group object is not a view to be written. It is remembered for the views after it,
  // where it drives label substitution and the byline decision.
  if (kind != nullptr && kind->word == nullptr) {
    g->bygroup_info = view;
    return ST_OK;
  }
  // The output's contents: its node and the items above it.
  const OutputObjectRecord* out = nullptr;
  // The class test guards the cast: only an OUTPUT object has this record layout behind its
  // header.
  if (output != nullptr && same_nocase(object_class_part(output), "OUTPUT")) {
    out = reinterpret_cast<const OutputObjectRecord*>(static_cast<uint8_t*>(output) +
                                                      kInstanceDataOffset);
  }
  // The shared output hears of the view when the parent asks for it.
  if (g->parent_flags != nullptr && (*g->parent_flags & kParentViewNotice) != 0 &&
      g->shared_output != nullptr && g->shared_output->output != nullptr) {
    TRY(object_call(g->shared_output->output, MID_VIEW_NOTICE,
                    {arg_object(0, output), arg_object(0, view), arg_int(0, g->body_open_value),
                     arg_int(0, g->layout_step), arg_object(0, g->bygroup_info)}));
  }
  // The output's own flag word and attributes, from its attribute source.
  uint32_t output_flags = 0;
  if (out != nullptr && out->attributes != nullptr) {
    // The answers are read back by position: the flag word from the first record, although that is
    // declared as a handle, and attribute 371 from the second.
    ArgRecord read[] = {arg_empty(0, AT_HANDLE), arg_empty(ARG_OUTPUT_ATTRIBUTE_371, AT_INT),
                        arg_empty(ARG_OUTPUT_ATTRIBUTE_619, AT_INT)};
    TRY(invoke_method(out->attributes, nullptr, MID_GET_ATTRIBUTE, 3, read));
    output_flags = static_cast<uint32_t>(read[0].as_int());
    t->output_attribute_371 = read[1].as_int();
  }
  // The byline decision.
  const bool byline_option = host_option_get_flag("BYLINE", 0) != 0;
  bool byline = false;
  // An output with its own anchor gets that anchor and no byline at this point; only a page change
  // below can still turn the byline on.
  if ((output_flags & kOutputOwnAnchor) != 0) {
    TRY(self_call(self, MID_ANCHOR_OUTPUT));
  } else {
    // Needs the BYLINE option, a wish from either the driver or the output, and no page change
    // waiting, since a page change sets byline by itself.
    byline = byline_option && (g->byline_wanted != 0 || (output_flags & kOutputWantsByline) != 0) &&
             g->page_state == 0;
  }
  // Second chance for a byline when a companion is in play. Without a companion object it takes a
  // by-group and a layout; with one, a by-group is enough if substitution values exist.
  if (!byline && (output_flags & kOutputOwnAnchor) == 0 && g->companion_flag != 0) {
    const bool companion = g->companion_object != nullptr ||
                           (g->shared_output != nullptr && g->shared_output->companion != nullptr);
    if (!companion) {
      byline = g->bygroup_info != nullptr && layout != nullptr;
    } else if (g->bygroup_info != nullptr) {
      if (g->substitution_values != nullptr) {
        // The by-variable array has to be brought up to date first, because by_variables_publish
        // copies from it.
        TRY(self_call(self, MID_BY_VARIABLES));
        TRY(by_variables_publish(self));
        byline = true;
      } else {
        byline = layout != nullptr;
      }
    }
  }
  // An anchor is written only for a named anchor with no page change pending and the view's anchor
  // not yet done, and then only if titles go into graphs or a page layout was already made.
  if (g->document != nullptr && g->anchor_name.length > 0 && g->page_state == 0 &&
      (titles_flag != 0 || t->page_layout_done != 0) && t->view_anchor_done == 0) {
    TRY(body_event(self, EV_ANCHOR,
                   {one_call(), arg_text(ARG_NAME, g->anchor_name.text,
                                         static_cast<uint32_t>(g->anchor_name.length))}));
  }
  bool page = false;
  if (g->page_state != 0) {
    if (t->page_started != 0) {
      // State 2 is cleared before the call, so the page set-up receives anchor kind 0; any other
      // state is passed on as it is. With state 2 the view's anchor is also marked as done.
      if (g->page_state == 2) {
        g->page_state = 0;
        t->page_started = 0;
        t->view_anchor_done = 1;
      }
      // ARG_NO_BYLINE holds the byline back at the page change, because this method writes it
      // itself after the contents items.
      TRY(self_call(self, MID_PAGE_SETUP,
                    {arg_int(ARG_NEW_PAGE, 1), arg_int(ARG_NO_BYLINE, 1),
                     arg_int(ARG_WRITE_FOOTNOTES, t->page_layout_done != 0 ? 1 : 0),
                     arg_int(ARG_PAGE_ANCHOR_KIND, g->page_state)}));
      ++t->view_page_count;
    } else if (g->page_break_allowed != -1) {
      TRY(self_call(self, MID_PAGE_SETUP,
                    {arg_int(ARG_NEW_PAGE, 1), arg_int(ARG_NO_BYLINE, 1),
                     arg_int(ARG_WRITE_FOOTNOTES, t->page_layout_done != 0 ? 1 : 0),
                     arg_int(ARG_PAGE_ANCHOR_KIND, g->page_state)}));
    }
    page = true;
    byline = true;
    g->page_state = 0;
    t->page_started = 0;
  }
  // A pending request counts one page, however often it was raised before this view.
  if (g->page_flags_pending != 0) {
    g->page_flags_pending = 0;
    ++t->layout_page_number;
  }
  if (out != nullptr) {
    // The items above the output are announced before its own node, so branches open from the
    // outside in. Items written for an earlier view are filtered out by tagset_oda_contents_item.
    for (int32_t i = 0; i < out->item_count; ++i) {
      TRY(self_call(self, MID_CONTENTS_ITEM, {arg_handle(0, out->items[i])}));
    }
    if (out->contents != nullptr) {
      TRY(self_call(self, MID_CONTENTS_ITEM, {arg_handle(0, out->contents)}));
    }
  }
  if (page && g->document != nullptr) {
    TRY(body_event(
        self, EV_PAGE_ANCHOR,
        {arg_text(ARG_STYLE_ELEMENT, "PagesItem"), arg_int(ARG_PAGE_COUNT_ALL, t->page_counter_all),
         arg_int(ARG_PAGE_COUNT_MAIN, t->page_counter_main), one_call()}));
  }
  if (byline) {
    // The byline can be written directly when bylines are not tied to pages or a page has just
    // begun. Otherwise a new page is requested without ARG_NO_BYLINE.
    if (g->byline_by_page == 0 || t->page_started != 0 || page) {
      TRY(self_call(self, MID_BYLINE));
    } else {
      TRY(self_call(self, MID_PAGE_SETUP,
                    {arg_int(ARG_NEW_PAGE, 1), arg_int(ARG_WRITE_FOOTNOTES, 1)}));
    }
  }
  t->output_pending = 1;
  return ST_OK;
}

// 780 (item): the item's start events, once per item.
Status tagset_oda_contents_item(void* self, const BindingData*, int32_t, int32_t count,
                                ArgRecord* args) {
  // Works out the item's texts, records its id, and fires one of three start events: a branch or
  // leaf for a nested item, a procedure branch at the top, or a leaf at the top. Its link follows
  // once the events succeeded.
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  void* item = item_of(args != nullptr && count > 0 ? &args[0] : nullptr);
  if (item == nullptr) return ST_OK;
  ContentsItemRecord* r = record_of(item);
  const std::string_view name = item_name(r);
  std::string label(item_label(r));
  if (g->bygroup_info != nullptr && !label.empty()) {
    // The by-group object puts its values into the label in place.
    ArgRecord sub = text_arg(0, label);
    if (invoke_method(self, nullptr, MID_BY_SUBSTITUTE, 1, &sub) >= 0) {
      label.assign(record_text_of(sub));
    }
  }
  // The LABEL option decides between label and name for the value shown; the procedure text below
  // has rules of its own.
  const std::string text(host_option_get_flag("LABEL", 0) != 0 ? label : std::string(name));
  const int32_t leaf = leaf_flag(r->flags);
  // The id is stored before any event is fired, so an item whose events fail is not started again
  // on the next call.
  const Status seen = keyed_set_add_once(self, r->id, true);
  if (seen < 0) return seen;
  if (seen == 1) return ST_OK;
  // A top item restarts the depth at 1 and a nested one goes one deeper: a procedure, a folder in
  // it and a leaf in that get 1, 2 and 3.
  g->contents_depth = r->parent != nullptr ? g->contents_depth + 1 : 1;
  t->bygroup_ended = 0;
  const bool is_leaf = (r->flags & CONTENTS_LEAF) != 0;
  const bool top = r->parent == nullptr;
  std::string_view proc_style;
  std::string proc_text;
  // A top branch picks label or name by its flag, even if the label is empty; any other item takes
  // the label whenever there is one.
  if (top && !is_leaf) {
    const bool use_label = (r->flags & kContentsLabelForProc) != 0;
    proc_style = use_label ? "ContentProcLabel" : "ContentProcName";
    proc_text = use_label ? label : std::string(name);
  } else {
    proc_style = !label.empty() ? "ContentProcLabel" : "ContentProcName";
    proc_text = !label.empty() ? label : std::string(name);
  }
  // A leaf without a parent has no procedure branch to open the way, so the document's prologue is
  // called for it first.
  if (top && is_leaf) {
    TRY(object_call(g->document, MID_PROLOGUE, {text_arg(0, "TABLE"), arg_int(102, 1)}));
  }
  std::string target;
  TRY(style_target(self, MID_CONTENTS_ITEM, proc_style, &target));
  const std::string_view link = view_of(g->body_link);
  // The item's own anchor wins; without one the driver's current anchor is used.
  const std::string_view anchor = view_of(r->anchor.length > 0 ? r->anchor : g->anchor_name);
  if (!top) {
    const bool bygroup = (r->flags & CONTENTS_BYGROUP) != 0;
    // A waiting by-group folder is opened ahead of the item's own event, so the item ends up
    // inside it.
    if (bygroup && g->pending_bygroup_name.length > 0) {
      TRY(body_event(
          self, EV_BYGROUP,
          {arg_int(ARG_POST_PASS, 0), text_arg(ARG_LABEL, view_of(g->pending_bygroup_label)),
           text_arg(ARG_NAME, view_of(g->pending_bygroup_name)), text_arg(ARG_TARGET, target),
           text_arg(ARG_LINK, view_of(g->pending_bygroup_link))}));
      t->bygroup_folder_open = 1;
      // Clearing the name makes the folder open once, as the length is what both places test. The
      // open flag remains set until bygroup_folder_finish.
      g->pending_bygroup_name = CountedText{0, nullptr};
    }
    // By-group is tested before leaf, so a by-group item gets the folder style even if it is also
    // a leaf.
    const char* style = bygroup ? "ByContentFolder" : is_leaf ? "ContentItem" : "ContentFolder";
    TRY(style_target(self, MID_CONTENTS_ITEM, style, &target));
    TRY(body_event(
        self, is_leaf ? EV_LEAF : EV_BRANCH,
        {arg_int(ARG_POST_PASS, 0), arg_int(ARG_FINISH, 0), arg_text(ARG_STYLE_ELEMENT, style),
         text_arg(ARG_VALUE, text), text_arg(ARG_URL, link), text_arg(ARG_TABLE_LABEL, anchor),
         text_arg(ARG_TARGET, target), arg_int(ARG_LEAF_FLAG, leaf), arg_int(ARG_SCOPE_FLAG, 1),
         text_arg(ARG_NAME, name), text_arg(ARG_LABEL, label),
         arg_int(ARG_DEPTH, g->contents_depth)}));
  } else if (!is_leaf) {
    TRY(body_event(
        self, EV_PROC_BRANCH,
        {arg_int(ARG_POST_PASS, 0), text_arg(ARG_STYLE_ELEMENT, proc_style),
         text_arg(ARG_VALUE, proc_text), text_arg(ARG_LABEL, label), text_arg(ARG_NAME, name),
         text_arg(ARG_URL, link), text_arg(ARG_TABLE_LABEL, anchor), text_arg(ARG_TARGET, target),
         arg_int(ARG_SCOPE_FLAG, 1), arg_int(ARG_LEAF_FLAG, leaf),
         arg_int(ARG_DEPTH, g->contents_depth)}));
    TRY(set_text(self, 1017, ""));
    // At the top level the order is reversed: the procedure branch opens first and the by-group
    // folder goes inside it.
    if ((r->flags & CONTENTS_BYGROUP) != 0 && g->pending_bygroup_name.length > 0) {
      TRY(body_event(
          self, EV_BYGROUP,
          {arg_int(ARG_POST_PASS, 0), text_arg(ARG_LABEL, view_of(g->pending_bygroup_label)),
           text_arg(ARG_NAME, view_of(g->pending_bygroup_name)),
           text_arg(ARG_LINK, view_of(g->pending_bygroup_link))}));
      t->bygroup_folder_open = 1;
      g->pending_bygroup_name = CountedText{0, nullptr};
    }
  } else {
    TRY(body_event(
        self, EV_LEAF,
        {arg_int(ARG_POST_PASS, 0), arg_int(ARG_FINISH, 0),
         arg_text(ARG_STYLE_ELEMENT, "ContentItem"), text_arg(ARG_VALUE, text),
         text_arg(ARG_TABLE_LABEL, anchor), text_arg(ARG_URL, link), text_arg(ARG_TARGET, target),
         arg_int(ARG_LEAF_FLAG, leaf), arg_int(ARG_SCOPE_FLAG, 1), text_arg(ARG_NAME, name),
         text_arg(ARG_LABEL, label), arg_int(ARG_DEPTH, g->contents_depth)}));
  }
  return contents_link(self, item);
}

namespace {

// Safe to call repeatedly: the flag is cleared before the event, so a second call does nothing,
// and a failed finish is not repeated.
Status bygroup_folder_finish(void* self) {
  if (own(self)->bygroup_folder_open == 0) return ST_OK;
  own(self)->bygroup_folder_open = 0;
  return body_event(self, EV_BYGROUP, {}, Part::Finish);
}

}  // namespace

// Ends the procedure branch and then asks for the page set-up that writes the footnotes, without a
// new page or a byline.
Status proc_branch_finish(void* self) {
  GendocOdaPart* g = gen(self);
  TRY(body_event(self, EV_PROC_BRANCH, {arg_int(ARG_DEPTH, g->contents_depth)}, Part::Finish));
  return self_call(self, MID_PAGE_SETUP,
                   {arg_int(ARG_NEW_PAGE, 0), arg_int(586, 1), arg_int(ARG_NO_BYLINE, 1),
                    arg_int(ARG_WRITE_FOOTNOTES, 1)});
}

// 530 (item or none): the item's finish events.
Status tagset_oda_contents_close(void* self, const BindingData* data, int32_t, int32_t count,
                                 ArgRecord* args) {
  GendocOdaPart* g = gen(self);
  void* item = item_of(args != nullptr && count > 0 ? &args[0] : nullptr);
  // With no item the current depth decides what to end: below 2 it is the procedure branch,
  // otherwise a folder. At depth 0 nothing is open and just the parent is called.
  if (item == nullptr) {
    if (g->contents_depth != 0) {
      TRY(bygroup_folder_finish(self));
      if (g->contents_depth < 2) {
        TRY(proc_branch_finish(self));
      } else {
        TRY(body_event(self, EV_BRANCH, {arg_int(ARG_DEPTH, g->contents_depth)}, Part::Finish));
      }
    }
    return parent(self, data, MID_CONTENTS_CLOSE, count, args);
  }
  ContentsItemRecord* r = record_of(item);
  const bool is_leaf = (r->flags & CONTENTS_LEAF) != 0;
  // Chooses the same event kind that the start used for this item, so start and finish match.
  const int32_t event = is_leaf ? EV_LEAF : r->parent != nullptr ? EV_BRANCH : EV_PROC_BRANCH;
  // Asks without adding. An item that was never started gets no finish event, which keeps the tags
  // balanced.
  const bool seen = keyed_set_add_once(self, r->id, false) == 1;
  if (seen) {
    // The by-group folder sits inside the branch, so it must end first. Both tests can hold at
    // once, but the second then finds the flag already cleared.
    if (event == EV_BRANCH && g->contents_depth < 2) TRY(bygroup_folder_finish(self));
    if (event == EV_BRANCH && own(self)->bygroup_folder_open != 0 &&
        (r->flags & CONTENTS_BYGROUP) != 0) {
      TRY(bygroup_folder_finish(self));
    }
    TRY(body_event(
        self, event,
        {arg_int(ARG_DEPTH, g->contents_depth), arg_int(ARG_LEAF_FLAG, leaf_flag(r->flags))},
        Part::Finish));
    // Footnotes follow a finished procedure branch, except for mode 1 graphs that carry their own
    // footnotes and when a companion object exists.
    if (event == EV_PROC_BRANCH && !((own(self)->graph_mode == 1) && g->footnotes_in_graphs != 0) &&
        g->companion_object == nullptr) {
      // The page set-up has to see the depth outside the branch. The depth is restored before the
      // status is checked, so a failure does not leave it one too low.
      --g->contents_depth;
      const Status s = self_call(self, MID_PAGE_SETUP,
                                 {arg_int(ARG_NEW_PAGE, 0), arg_int(586, 1),
                                  arg_int(ARG_NO_BYLINE, 1), arg_int(ARG_WRITE_FOOTNOTES, 1)});
      ++g->contents_depth;
      TRY(s);
    }
  }
  TRY(parent(self, data, MID_CONTENTS_CLOSE, count, args));
  // The end of the root item closes the tree, and the ids are forgotten so that the next tree
  // starts fresh.
  if (seen && r->root == item) keyed_set_drain(self);
  return ST_OK;
}

// 953: a contents entry of its own.
Status tagset_oda_contents_start(void* self, const BindingData* data, int32_t, int32_t count,
                                 ArgRecord* args) {
  // Opens an entry that has no contents item behind it. The parent runs first, then the level is
  // stacked, and only an entry with a text gets a start event.
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  TRY(parent(self, data, MID_CONTENTS_ENTRY_START, count, args));
  std::string text;
  const ArgRecord* given = last_record(count, args, ARG_TEXT);
  if (given != nullptr) {
    text.assign(record_text_of(*given));
  } else if (t->new_file_interval == 2 || t->new_file_interval == 3) {
    text = kContinued;
  }
  const bool folder = last_int(count, args, ARG_FOLDER, 0) != 0;
  // ARG_CONTENTS_NEW counts as 1 when absent, so the anchor is written only if the caller passes
  // 0; ARG_CONTENTS_ANCHOR falls back to whether a layout was already made.
  if (last_int(count, args, ARG_CONTENTS_NEW, 1) == 0 &&
      last_int(count, args, ARG_CONTENTS_ANCHOR, t->page_layout_done) != 0) {
    TRY(body_event(self, EV_ANCHOR,
                   {one_call(), arg_text(ARG_NAME, g->anchor_name.text,
                                         static_cast<uint32_t>(g->anchor_name.length))}));
  }
  t->page_layout_done = 1;
  t->output_pending = 1;
  // At most nine entries open at once: a tenth is refused.
  if (t->contents_level_count >= kContentsLevels - 1) {
    // The refusal comes before the counter moves, so the levels already open stay intact.
    message_990(430, {std::to_string(kContentsLevels - 1)});
    return ST_ARG_REJECTED;
  }
  // The counter is raised first, so slot 0 stays unused and the slot at the counter is the open
  // entry. A 0 in it means that no start was made, a 1 that a finish is owed.
  int32_t& level = t->contents_levels[++t->contents_level_count];
  level = 0;
  // An entry without text keeps its slot at 0: the matching 957 removes the level but fires
  // nothing and leaves the depth alone.
  if (given == nullptr && text.empty()) return ST_OK;
  // A style given as text overrides the default, which depends on whether the entry is a folder.
  const ArgRecord* style_record = last_record(count, args, ARG_STYLE_ELEMENT);
  std::string style(style_record != nullptr && style_record->type == AT_TEXT
                        ? record_text_of(*style_record)
                        : (folder ? "ContentFolder" : "ContentItem"));
  // Raised before the event so that the branch reports its own depth, the value its finish event
  // reports too.
  if (folder) ++g->contents_depth;
  if (g->document != nullptr) {
    std::string target;
    TRY(style_target(self, MID_CONTENTS_ENTRY_START, style, &target));
    TRY(body_event(
        self, folder ? EV_BRANCH : EV_LEAF,
        {arg_int(ARG_POST_PASS, 0), text_arg(ARG_STYLE_ELEMENT, style), text_arg(ARG_VALUE, text),
         text_arg(ARG_URL, view_of(g->body_link)),
         text_arg(ARG_TABLE_LABEL, view_of(g->anchor_name)), text_arg(ARG_TARGET, target),
         arg_int(ARG_SCOPE_FLAG, 1), arg_int(ARG_DEPTH, g->contents_depth)}));
  }
  // Also set when there is no body document: the depth was raised all the same, and the end lowers
  // it by this mark.
  level = 1;
  return ST_OK;
}

// 957: the entry the matching 953 opened; nothing when none is open.
Status tagset_oda_contents_end(void* self, const BindingData*, int32_t, int32_t count,
                               ArgRecord* args) {
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  if (t->contents_level_count <= 0) return ST_OK;
  // The level does not remember its kind, so the caller has to pass the same folder value as at
  // the start; otherwise event and depth no longer match.
  const bool folder = last_int(count, args, ARG_FOLDER, 0) != 0;
  if (t->contents_levels[t->contents_level_count] == 1) {
    TRY(body_event(self, folder ? EV_BRANCH : EV_LEAF, {arg_int(ARG_DEPTH, g->contents_depth)},
                   Part::Finish));
    // Lowered after the event, which mirrors the start, where it is raised before.
    if (folder) --g->contents_depth;
  }
  // The slot is reset and the level removed even when no event was owed.
  t->contents_levels[t->contents_level_count--] = 0;
  return ST_OK;
}

// 529 (by-group's item): a by-group begins: its variables and, at a
// by-group interval, a new body file.
Status tagset_oda_bygroup_start(void* self, const BindingData* data, int32_t, int32_t count,
                                ArgRecord* args) {
  // The first argument may be missing or something other than a contents item; then only the
  // parent's handling remains.
  void* first = args != nullptr && count > 0 ? args[0].as_ptr() : nullptr;
  bool begins = false;
  if (first != nullptr && is_contents_item(first)) {
    begins = (record_of(first)->flags & CONTENTS_BYGROUP) != 0;
  }
  if (begins) {
    // A failure here is reported but does not stop the by-group.
    Status s = self_call(self, MID_BY_VARIABLES);
    if (s != ST_OK) host_status_report(nullptr, s);
    // Interval 5 starts a new body file with each by-group. If that fails the by-group is given up
    // before the parent hears of it.
    if (own(self)->new_file_interval == 5) {
      s = self_call(self, MID_FILE_INTERVAL, {arg_int(0, 5)});
      if (s < 0) {
        host_status_report(nullptr, s);
        message_580(512, {view_of(gen(self)->destination_name)});
        return static_cast<Status>(0x8012213f);
      }
    }
  }
  const Status s = parent(self, data, MID_BYGROUP_START, count, args);
  if (s != ST_OK) host_status_report(nullptr, s);
  return s;
}

namespace {

// "TRUE" or "FALSE", blank padded, in any case.
bool truth(const ArgRecord& r, bool* out) {
  // The return value says whether the word was recognised, and the meaning goes to out. "true  "
  // is accepted, but " TRUE" with a leading blank and an empty text are not.
  std::string_view t = record_text_of(r);
  while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
  if (same_nocase(t, "TRUE")) {
    *out = true;
    return true;
  }
  if (same_nocase(t, "FALSE")) {
    *out = false;
    return true;
  }
  return false;
}

}  // namespace

// 3162, 3163 and 504: one body, branching on the method number called.
Status tagset_oda_generic(void* self, const BindingData*, int32_t number, int32_t count,
                          ArgRecord* args) {
  // Works in two passes: the loop checks and collects the records, then the events are fired. A
  // malformed record is thus refused before anything is written.
  bool finish = false, one = false;
  const ArgRecord* data_record = nullptr;
  std::string_view tag, event;
  int32_t first_attribute = -1;
  for (int32_t i = 0; args != nullptr && i < count; ++i) {
    const ArgRecord& r = args[i];
    switch (r.key) {
      case ARG_FINISH:
      case ARG_BYGROUP_END_845:
        if (!truth(r, r.key == ARG_FINISH ? &finish : &one)) {
          message_990(431, {std::to_string(r.key)});
          return ST_ARG_REJECTED;
        }
        break;
      case ARG_GENERIC_DATA:
        data_record = &r;
        break;
      case ARG_GENERIC_TAG:
        tag = record_text_of(r);
        break;
      case ARG_GENERIC_ATTRIBUTE:
        // An attribute must be followed directly by its value, because the pair is later passed on
        // as two neighbouring records starting at this one.
        if (i + 1 >= count || args[i + 1].key != ARG_GENERIC_ATTRIBUTE_VALUE) {
          message_990(431, {std::to_string(r.key)});
          return ST_ARG_REJECTED;
        }
        if (first_attribute < 0) first_attribute = i;
        break;
      case ARG_CELL_EVENT:
        event = record_text_of(r);
        break;
      default:
        break;
    }
  }
  void* document = gen(self)->document;
  // A named event takes precedence: it gets all of the caller's records, and the tag handling
  // below is skipped.
  if (!event.empty()) {
    if (document == nullptr) return ST_OK;
    return fire_named(document, event, {callers(count, args)});
  }
  if (document == nullptr) return ST_OK;
  if (number == MID_GENERIC_START && !tag.empty()) {
    ArgRecord name = text_arg(ARG_GENERIC_TAG, tag);
    // The start tag is fired in pieces: first with the name, then one event per attribute, and
    // last the call that closes it.
    TRY(fire(document, EV_START_GENERIC_TAG, {arg_ref(ARG_MORE, &name, 1)}));
    // Begins at the first attribute found; if there was none the index is -1 and the loop does not
    // run.
    for (int32_t i = first_attribute; i >= 0 && i < count; ++i) {
      if (args[i].key != ARG_GENERIC_ATTRIBUTE) continue;
      TRY(fire(document, EV_GENERIC_ATTRIBUTE, {arg_ref(ARG_MORE, &args[i], 2)}));
    }
    // The closing call differs for a tag that is complete in itself, marked by the 845 record, and
    // one that stays open for content.
    ArgRecord close = one ? one_call() : arg_int(ARG_FINISH, 1);
    TRY(fire(document, EV_START_GENERIC_TAG, {arg_ref(ARG_MORE, &close, 1)}));
  }
  if (number == MID_GENERIC_DATA || data_record != nullptr) {
    if (data_record != nullptr) {
      ArgRecord copy = *data_record;
      TRY(fire(document, EV_GENERIC_DATA, {arg_ref(ARG_MORE, &copy, 1)}));
    }
  }
  // The end call ends any named tag. The other numbers do so only on request, and not for a tag
  // already complete in itself: a start with tag, data and finish TRUE fires start, data and end
  // in one call.
  const bool end = (number == MID_GENERIC_END && !tag.empty()) ||
                   (number != MID_GENERIC_END && finish && !one && !tag.empty());
  if (end) {
    ArgRecord name = text_arg(ARG_GENERIC_TAG, tag);
    TRY(fire(document, EV_END_GENERIC_TAG, {arg_ref(ARG_MORE, &name, 1)}));
  }
  return ST_OK;
}

// 5165: the anchor event with the current anchor.
Status tagset_oda_anchor_event(void* self, const BindingData*, int32_t, int32_t, ArgRecord*) {
  const GendocOdaPart* g = gen(self);
  // Without a current anchor there is no name to write, so nothing is fired.
  if (g->anchor_name.length == 0 || g->document == nullptr) return ST_OK;
  return body_event(self, EV_ANCHOR,
                    {one_call(), arg_text(ARG_NAME, g->anchor_name.text,
                                          static_cast<uint32_t>(g->anchor_name.length))});
}

// 2747 and 2748: passed to the parent; the end is traced.
Status tagset_oda_layout(void* self, const BindingData* data, int32_t number, int32_t count,
                         ArgRecord* args) {
  // The parent's status is returned unchanged for both numbers; the trace line is written even if
  // the parent failed.
  const Status s = parent(self, data, number, count, args);
  if (number == MID_LAYOUT_END) host_trace_printf("Exited.");
  return s;
}

}  // namespace qor::tagset
