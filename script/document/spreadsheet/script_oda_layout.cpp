// The spreadsheet driver's layout and document-forwarding methods (2749,
// 6027, 6046, 2747) and the sheet break the document options ask for.
#include <cstring>
#include <vector>

#include "common/abi/measured.h"
#include "common/abi/script_document.h"
#include "common/host.h"
#include "common/invoke.h"
#include "common/support.h"
#include "script/document/spreadsheet/script_oda_internal.h"
#include "script/table/table_support.h"

namespace qor::script {

#define TRY SCRIPT_TRY

namespace {

constexpr int32_t kRetryLimit = 3;  // reads of the viewport stack's 5730

// The layout's chained entries, from its owner's attribute 859.
SheetLayoutEntry* first_entry(const PageLayoutRecord* layout) {
  void* first = nullptr;
  if (layout->owner == nullptr ||
      attribute_pointer(layout->owner, ARG_LAYOUT_ENTRIES, &first) < 0) {
    return nullptr;
  }
  return static_cast<SheetLayoutEntry*>(first);
}

}  // namespace

// The current entry field of a list set to its last entry; the old value
// comes back in *saved.
Status oda_list_to_last(void* list, void** current, void** saved) {
  *saved = nullptr;
  if (list == nullptr) return ST_OK;
  int32_t n = 0;
  TRY(attribute_int(list, ATTR_ITEM_COUNT, &n));
  if (n <= 0) return ST_OK;
  ArgRecord get[2] = {arg_int(ARG_INDEX, n), arg_empty(ARG_ITEM, AT_HANDLE)};
  TRY(invoke_method(list, nullptr, MID_GET, 2, get));
  *saved = *current;
  *current = get[1].as_ptr();
  return ST_OK;
}

Status script_oda_break_sheet(void* self) {
  ScriptOdaPart* s = oda_own(self);
  TagsetOdaPart* t = oda_tagset(self);
  void* document = oda_gen(self)->document;
  auto* layout = static_cast<PageLayoutRecord*>(oda_layout_state(self));
  if (layout == nullptr) {
    s->options_applied = 1;
    return ST_OK;
  }
  bool ended = false;
  void* saved_current[2] = {};
  std::vector<int32_t> counts;
  std::vector<void*> objects;
  if (layout->state == kLayoutOpen) {
    for (int i = 0; i < 2; ++i) {
      TRY(oda_list_to_last(t->page_lists[i], &t->page_list_current[i], &saved_current[i]));
    }
    if (layout->entry_count != kLayoutNoEntries) {
      for (SheetLayoutEntry* e = first_entry(layout); e != nullptr; e = e->next) {
        counts.push_back(e->count);
        objects.push_back(e->object);
        e->object = nullptr;
      }
    }
    layout->flags |= kLayoutBreaking;
    TRY(oda_self_call(document, MID_LAYOUT_END, {arg_int(ARG_LAYOUT_CLOSE, 1)}));
    ended = true;
    layout = static_cast<PageLayoutRecord*>(oda_layout_state(self));
  }
  if (layout != nullptr && (layout->flags & kLayoutNoBoundary) == 0) {
    TRY(oda_self_call(document, MID_PAGE_BOUNDARY, {arg_int(ARG_REGION_VALUE, 1)}));
  }
  Status result = oda_self_call(
      self, MID_PAGE_SETUP,
      {arg_int(ARG_REGION_VALUE, 1), arg_int(ARG_NEW_PAGE, 1), arg_int(ARG_WRITE_FOOTNOTES, 1)});
  if (result >= 0) {
    s->new_sheet_pending = 0;
    t->page_mode_a = t->page_mode_b = 0;
  }
  s->options_applied = 1;
  if (!ended) return result;
  // The layout starts again where it was: the viewport stack's 5730 read
  // (a few tries, then reported), the lists' entries and the layout's
  // entries given back.
  int32_t value = 0;
  Status read = ST_OK;
  for (int tries = 0; tries < kRetryLimit; ++tries) {
    read = attribute_int(t->viewport_stack, ARG_VIEWPORT_5730, &value);
    if (read >= 0) break;
  }
  if (read < 0) host_status_report(nullptr, read);
  for (int i = 0; i < 2; ++i) {
    if (saved_current[i] != nullptr) t->page_list_current[i] = saved_current[i];
  }
  const Status start =
      oda_self_call(document, MID_LAYOUT_START,
                    {arg_int(ARG_LAYOUT_3639, 1), arg_int(ARG_SKIP_371, value > 0 ? 1 : 0),
                     arg_int(ARG_FORCE_PAGE, 1)});
  if (start < 0) {
    host_status_report(nullptr, start);
    if (result >= 0) result = start;
  }
  layout = static_cast<PageLayoutRecord*>(oda_layout_state(self));
  if (layout != nullptr) {
    size_t i = 0;
    for (SheetLayoutEntry* e = first_entry(layout); e != nullptr && i < counts.size();
         e = e->next, ++i) {
      if (counts[i] > 0) {
        e->count = counts[i];
        e->object = objects[i];
      }
    }
    layout->flags &= ~kLayoutRestartClear;
  }
  return result;
}

// 2749 {174: the option records}: the document may change its style and is
// prepared with the driver's objects.
Status script_oda_document_options(void* self, const BindingData*, int32_t, int32_t count,
                                   ArgRecord* args) {
  void* document = oda_gen(self)->document;
  if (document == nullptr) return ST_OK;
  ArgRecord changeable = arg_yesno(ARG_STYLE_CHANGEABLE, true);
  TRY(object_set_attributes(document, 1, &changeable));
  const TagsetOdaPart* t = oda_tagset(self);
  const SharedOutputRecord* shared = oda_gen(self)->shared_output;
  const ArgRecord* more = count > 0 && args != nullptr ? &args[0] : nullptr;
  std::string_view page_name;
  TRY(oda_get_text(self, ARG_PAGE_NAME, &page_name));
  return oda_self_call(
      document, MID_OUTPUT_PREPARE,
      {arg_int(ARG_TITLE_PARENT_ONLY, 0), arg_object(ARG_STYLE_ELEMENT, t->style),
       arg_object(ARG_OWNER, self),
       arg_object(ARG_IMAGE_OPTIONS, shared != nullptr ? shared->output : nullptr),
       arg_object(ARG_RESOLVER, t->string_pool),
       arg_text(ARG_PAGE_NAME, page_name.data(), static_cast<uint32_t>(page_name.size())),
       more != nullptr ? *more : arg_ref(ARG_MORE, nullptr, 0)});
}

// 6027: the document's layout event.
Status script_oda_layout_event(void* self, const BindingData*, int32_t number, int32_t count,
                               ArgRecord* args) {
  return object_call(oda_gen(self)->document, number, count, args);
}

// 6046 {442}: a sheet break is due; a sheet name given is used up by the
// first layout end of the procedure itself.
Status script_oda_layout_term(void* self, const BindingData*, int32_t number, int32_t count,
                              ArgRecord* args) {
  const ArgRecord* which = arg_find(count, args, ARG_TITLE_PARENT_ONLY);
  ScriptOdaPart* s = oda_own(self);
  s->sheet_break_pending = 1;
  if ((which == nullptr || which->as_int() == 0) && s->sheet_name_pending != 0) {
    TagsetOdaPart* t = oda_tagset(self);
    t->sheet_switch = t->sheet_hold = 0;
    s->sheet_name_pending = 0;
    host_message_issue(580, 1277, 0, nullptr);
  }
  return object_call(oda_gen(self)->document, number, count, args);
}

// 2747: a pending new sheet is set up first; during the parent's layout
// start the procedure sheet rule says a page was set up.
Status script_oda_layout_start(void* self, const BindingData* data, int32_t number, int32_t count,
                               ArgRecord* args) {
  ScriptOdaPart* s = oda_own(self);
  const int32_t rule = s->proc_sheet_rule;
  if (s->new_sheet_pending != 0) {
    TagsetOdaPart* t = oda_tagset(self);
    if (t->page_started == 0) {
      TRY(oda_self_call(
          self, MID_PAGE_SETUP,
          {arg_int(ARG_PAGE_6754, 1), arg_int(ARG_NEW_PAGE, 1), arg_int(ARG_WRITE_FOOTNOTES, 1)}));
      t->page_started = 0;
      s->proc_sheet_rule = 1;
    }
    s->new_sheet_pending = 0;
  }
  TRY(parent_call(self, data, number, count, args));
  s->proc_sheet_rule = rule;
  return ST_OK;
}

}  // namespace qor::script
