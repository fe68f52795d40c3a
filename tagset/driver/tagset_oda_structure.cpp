// TAGSET.ODA's procedure, body-file and page structure: procedure start and
// end, new body files at the configured interval, page set-up with the
// page break, anchor and set-up events, system titles and footnotes, the
// close of a section and of an interval, and the body file switch.
#include "tagset/driver/tagset_oda_internal.h"

namespace qor::tagset {

// True only when both check fields are set and the document exists and carries a companion object.
// Page set-up then returns before doing anything, and the new-file method does so for intervals 2
// and 5, in both cases without filling the caller's document record.
bool document_taken(void* self) {
  return gen(self)->document_check_a != 0 && gen(self)->document_check_b != 0 &&
         gen(self)->document != nullptr &&
         get_object(gen(self)->document, ARG_COMPANION_OBJECT) != nullptr;
}

namespace {

// Replaces the original status, which interval_failed has already reported, so callers see one
// code for a failed new body file whatever went wrong underneath.
constexpr Status kFailedStep = static_cast<Status>(0x8012213f);

// Modes 1, 3 and 4 count as graph output. Mode 0, which procedure start and end both store, and
// mode 2 do not, so titles and footnotes then follow the ordinary path.
bool graph_kind(int32_t mode) {
  return mode == 1 || mode == 3 || mode == 4;
}

// A failed new body file in a procedure start or page set-up.
Status interval_failed(void* self, Status s) {
  host_status_report(nullptr, s);
  message_580(512, {view_of(gen(self)->destination_name)});
  return kFailedStep;
}

// The document's page-layout record (none for a plain markup document).
PageLayoutRecord* layout_record(void* self) {
  return gen(self)->document != nullptr
             ? static_cast<PageLayoutRecord*>(get_object(gen(self)->document, ARG_LAYOUT_RECORD))
             : nullptr;
}

// The flag gates both lookups: with it at zero a companion object is ignored even if present.
// Otherwise this part's own companion counts, or the one held by the shared output.
bool companion_exists(void* self) {
  const GendocOdaPart* g = gen(self);
  if (g->companion_flag == 0) return false;
  return g->companion_object != nullptr ||
         (g->shared_output != nullptr && g->shared_output->companion != nullptr);
}

// Both values travel as unnamed leading records, selector first and action second, which is how
// tagset_oda_system_titles reads them back by position.
Status system_titles(void* self, int32_t selector, int32_t action) {
  return self_call(self, MID_SYSTEM_TITLES, {arg_int(0, selector), arg_int(0, action)});
}

}  // namespace

// 298: a procedure starts.
Status tagset_oda_proc_start(void* self, const BindingData* data, int32_t, int32_t count,
                             ArgRecord* args) {
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  const std::string name(last_text(count, args, ARG_NAME));
  const int32_t no_event = last_int(count, args, ARG_NO_PROC_EVENT, 0);
  const int32_t branch_off = last_int(count, args, ARG_PROC_BRANCH_OFF, 0);
  const bool anchor = last_int(count, args, ARG_PROC_ANCHOR, 0) != 0;
  // These reset before the new-file call, so nothing from the previous procedure's graph mode or
  // view state reaches the steps below.
  t->view_since_boundary = 0;
  t->graph_mode = 0;
  t->proc_named = name.empty() ? 0 : 1;
  if (t->new_file_interval != 0) {
    Status s;
    // Interval 6 gives one new file and then none. The file method ignores a kind that differs
    // from the configured interval, so the field becomes 1 for the call and 0 afterwards. The next
    // procedure finds 0 and skips this block. The field drops to 0 before the status is tested, so
    // a failed attempt is not repeated either.
    if (t->new_file_interval == 6) {
      t->new_file_interval = 1;
      s = self_call(self, MID_FILE_INTERVAL, {arg_int(0, 1)});
      t->new_file_interval = 0;
    } else {
      s = self_call(self, MID_FILE_INTERVAL, {arg_int(0, t->new_file_interval)});
    }
    if (s < 0) return interval_failed(self, s);
  }
  // Stays set until the procedure end, which uses it to leave out the finish of the procedure's
  // own branch.
  if (branch_off != 0) t->proc_branch_off = 1;
  if (!name.empty() && no_event == 0) {
    if (g->document != nullptr) {
      TRY(body_event(
          self, EV_PROC,
          {arg_int(ARG_KEEP_SCOPE, 1), arg_yesno(ARG_EVENT_FLAG_1035, !anchor),
           text_arg(ARG_NAME, name), arg_int(ARG_FOOTNOTES_IN_GRAPHS, g->footnotes_in_graphs),
           arg_int(ARG_TITLES_IN_GRAPHS, g->titles_in_graphs)}));
      // The anchor is advanced before it is written, and only while no page set-up has marked the
      // page as started.
      if (anchor && t->page_started == 0) {
        TRY(self_call(self, MID_NEXT_ANCHOR, {arg_int(2024, 0)}));
        TRY(self_call(self, MID_OWNER_ANCHOR));
      }
    }
    TRY(self_call(self, MID_OUTPUT_ENTRY,
                  {arg_int(4751, 1), text_arg(791, "Proc"), text_arg(791, name),
                   arg_int(ARG_FILE_KIND, STREAM_BODY)}));
  }
  // Output of the earlier procedure moves from pending to carried: pending 1 and carried 0 become
  // 0 and 1. A carried flag already set is kept. This must follow the new-file call above, because
  // interval 1 looks only at the pending flag and would otherwise never see that output.
  if (t->output_carried == 0) t->output_carried = t->output_pending;
  t->output_pending = 0;
  return parent(self, data, MID_PROC_START, count, args);
}

// 299: the procedure ends: the contents levels it opened are closed.
Status tagset_oda_proc_end(void* self, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args) {
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  const int32_t no_close = last_int(count, args, ARG_NO_INTERVAL_CLOSE, 0);
  // Runs while the branches and the procedure event are still open, so footnotes written by the
  // section close land inside the procedure.
  TRY(self_call(self, MID_SECTION_CLOSE));
  if (g->document != nullptr) {
    // Finishes the contents levels from the deepest up and stops at 1. From depth 4 it finishes 4,
    // 3 and 2; level 1 is then left to proc_branch_finish, unless the branch was switched off at
    // the start.
    while (g->contents_depth > 1) {
      TRY(body_event(self, EV_BRANCH, {arg_int(ARG_DEPTH, g->contents_depth)}, Part::Finish));
      --g->contents_depth;
    }
    if (t->proc_branch_off != 0) {
      t->proc_branch_off = 0;
    } else if (g->contents_depth == 1) {
      TRY(proc_branch_finish(self));
    }
    TRY(body_event(self, EV_PROC, {arg_int(ARG_KEEP_SCOPE, 1), arg_int(ARG_EVENT_FLAG_2442, 0)},
                   Part::Finish));
  }
  if (no_close == 0) TRY(self_call(self, MID_INTERVAL_CLOSE));
  TRY(parent(self, data, MID_PROC_END, 0, nullptr));
  // Has to come before graph_mode is cleared below, since it tests that mode. The footnote mode is
  // dropped only when the footnotes were part of the graph.
  if (t->graph_mode != 0 && g->footnotes_in_graphs != 0) t->footnote_graph_mode = 0;
  t->proc_named = 0;
  t->graph_mode = 0;
  return ST_OK;
}

// 947 (kind, 527 name, 765 slot): a new body file when the kind is the
// configured interval and something was written since the last one.
Status tagset_oda_file_interval(void* self, const BindingData*, int32_t, int32_t count,
                                ArgRecord* args) {
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  const int32_t kind = args != nullptr && count > 0 ? args[0].as_int() : 0;
  const std::string name(last_text(count, args, ARG_BODY_FILE));
  ArgRecord* slot = last_record(count, args, ARG_DOCUMENT);
  // Reads g->document at the moment it is called, so the caller gets the current document when
  // nothing changed and the new one after a switch.
  auto answer = [&]() {
    if (slot != nullptr) *slot = arg_object(ARG_DOCUMENT, g->document);
    return ST_OK;
  };
  if (kind != t->new_file_interval) return answer();
  // Kinds 2, 3 and 5 also count output carried over from an earlier procedure. With pending 0 and
  // carried 1, kind 2 opens a new file while kind 1 does not. An explicit file name skips this
  // test altogether.
  const bool section_kind = kind == 2 || kind == 3 || kind == 5;
  if (name.empty() && t->output_pending == 0 && (!section_kind || t->output_carried == 0)) {
    return answer();
  }
  if (document_taken(self) && (t->new_file_interval == 5 || t->new_file_interval == 2)) {
    return ST_OK;
  }
  int64_t number = -1;
  if (!name.empty()) {
    std::string base, extension;
    tagset_oda_file_name_split(self, name, &number, &base, &extension);
    TRY(set_text(self, ARG_BODY_BASE, base));
    TRY(set_text(self, ARG_BODY_EXTENSION, extension));
  }
  void* document = g->document;
  if (document != nullptr && get_int(document, ARG_DOCUMENT_STARTED) != 0) {
    // Gives outstanding footnotes a chance to go into the old file before it ends. With the
    // new-page argument at 0, page set-up counts no page and does not call back into this method.
    if (t->new_file_interval != 3 && g->footnotes_written == 0 && t->output_pending != 0) {
      TRY(self_call(
          self, MID_PAGE_SETUP,
          {arg_int(ARG_NEW_PAGE, 0), arg_int(ARG_NO_BYLINE, 1), arg_int(ARG_WRITE_FOOTNOTES, 1)}));
    }
    // The push and the pop below must stay paired around the file end. Both use the local document
    // pointer, so they address the same object even if g->document changes in between.
    if (section_kind) {
      TRY(object_call(document, MID_STYLE_PUSH,
                      {arg_int(ARG_CONTEXT_METHOD, 3888), arg_text(ARG_STYLE_ELEMENT, "Body")}));
    }
    TRY(self_call(self, MID_BODY_FILE_END,
                  {arg_int(0, kind), arg_object(0, document), arg_int(0, 1)}));
    if (section_kind) {
      TRY(object_call(document, MID_STYLE_POP, {arg_int(ARG_CONTEXT_METHOD, MID_FILE_INTERVAL)}));
    }
  }
  // Cleared only after the old file has ended, because the footnote step above still depends on
  // output_pending.
  t->output_carried = t->output_pending = t->view_since_boundary = 0;
  // A number taken from the file name sets the sequence; otherwise it counts on. The unset value
  // -1 goes to 1, not 0, and 1 goes to 2.
  if (number >= 0) {
    g->file_sequence = static_cast<int32_t>(number);
  } else {
    g->file_sequence = g->file_sequence == -1 ? 1 : g->file_sequence + 1;
  }
  TRY(self_call(self, MID_BODY_FILE_START, {arg_int(0, kind)}));
  // Read again from g rather than from the local pointer, since starting the body file may have
  // put another document there.
  if (g->document != nullptr) {
    TRY(object_call(g->document, MID_DOC_START, {arg_text(ARG_STYLE_ELEMENT, "Body")}));
  }
  if (kind == 2 || kind == 5) TRY(self_call(self, MID_ANCHOR_OUTPUT));
  return answer();
}

// 948: a page boundary.
Status tagset_oda_page_setup(void* self, const BindingData* data, int32_t, int32_t count,
                             ArgRecord* args) {
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  if (document_taken(self)) return ST_OK;
  t->page_finish_off = 0;
  Status s = parent(self, data, MID_PAGE_SETUP, count, args);
  if (s < 0) return s;
  const bool new_page = last_int(count, args, ARG_NEW_PAGE, 1) != 0;
  const bool footnotes = last_int(count, args, ARG_WRITE_FOOTNOTES, 1) != 0;
  const int32_t aux = last_int(count, args, ARG_PAGE_AUX, 0);
  const int32_t anchor_kind = last_int(count, args, ARG_PAGE_ANCHOR_KIND, 0);
  const int32_t value_299 = last_int(count, args, MID_PROC_END, 0);
  // Only ever raised here, never lowered, so a later page set-up without the argument still sees
  // the page as started.
  if (last_int(count, args, ARG_PAGE_STARTED, 0) != 0) t->page_started = 1;
  // This exit lies before the counters, so such a page is not counted. A document of the generic
  // flavour, or no document at all, goes on, and page_finish_off then holds back the finish of the
  // set-up event.
  if (last_int(count, args, ARG_PAGE_FINISH_OFF, 0) != 0) {
    t->page_finish_off = 1;
    if (g->document != nullptr && get_int(g->document, ARG_GENERIC_FLAVOUR) == 0) return ST_OK;
  }
  const bool no_byline = last_int(count, args, ARG_NO_BYLINE, 0) != 0;
  const bool force = last_int(count, args, ARG_PAGE_FORCE, 0) != 0;
  const bool key_6754 = last_int(count, args, ARG_PAGE_6754, 0) != 0;
  ArgRecord* slot = last_record(count, args, ARG_DOCUMENT);
  // Under a page layout mode whose layout is not done yet, footnotes, new file, page break and
  // set-up are all held back; only the force argument still gets to the set-up.
  const bool skip = g->page_layout_mode != 0 && t->page_layout_done == 0;
  const int32_t attr_5721 =
      g->document != nullptr ? get_int(g->document, static_cast<int16_t>(5721)) : 0;
  // Auxiliary pages count in the overall number only. From main 3 and all 5, a new auxiliary page
  // gives 3 and 6, an ordinary one 4 and 6.
  if (aux != 0) {
    if (new_page) ++t->page_counter_all;
  } else if (new_page) {
    ++t->page_counter_main;
    ++t->page_counter_all;
  }
  const bool page_rule =
      t->page_started != 0 && (t->new_file_interval == 1 || t->new_file_interval == 3);
  // Taken before the new-file call, which clears both flags, so the page break further down still
  // follows the state on entry. Once a page has started under interval 1 or 3 it is false, and
  // neither footnotes nor page break are written.
  const bool pending = (t->output_pending != 0 || t->output_carried != 0) && !page_rule;
  // These footnotes belong to the page being left, hence the test on footnote_graph_mode, stored
  // when titles were written, and not on the current graph_mode. They go first so that they land
  // in the old file.
  if (footnotes && !(graph_kind(t->footnote_graph_mode) && g->footnotes_in_graphs != 0) &&
      pending && !skip) {
    TRY(system_titles(self, 1, 0));
  }
  if (new_page && !skip && (t->new_file_interval == 3 || t->new_file_interval == 2)) {
    s = self_call(self, MID_FILE_INTERVAL,
                  {arg_int(0, t->new_file_interval), arg_int(ARG_CONTENTS_NEW, 1)});
    if (s < 0) return interval_failed(self, s);
  }
  const PageLayoutRecord* layout = layout_record(self);
  if (layout != nullptr && (layout->flags & kLayoutPaginates) == 0) {
    TRY(object_call(g->document, MID_PAGE_BOUNDARY,
                    {arg_int(2128, 1), arg_int(MID_PROC_END, value_299)}));
  }
  if (pending && !skip && new_page) {
    TRY(body_event(
        self, EV_PAGEBREAK,
        {arg_text(ARG_STYLE_ELEMENT, "Body"), arg_int(ARG_EVENT_FLAG_2442, 1), one_call()}));
    // output_pending stays set, because the section close and the interval close still rely on it.
    t->output_carried = 0;
  }
  bool set_up = false;
  if (aux != 0 || anchor_kind != 0) {
    set_up = new_page && !skip;
  } else if (new_page) {
    if (g->document != nullptr && !graph_kind(t->graph_mode)) {
      TRY(body_event(self, EV_PAGE_ANCHOR,
                     {arg_text(ARG_STYLE_ELEMENT, "PagesItem"),
                      arg_int(ARG_PAGE_COUNT_ALL, t->page_counter_all),
                      arg_int(ARG_PAGE_COUNT_MAIN, t->page_counter_main), one_call()}));
    }
    set_up = !skip;
  }
  if (force) set_up = true;
  if (set_up) {
    // Without a new page, as in a forced call, or with a layout record that asks for nothing more,
    // only the stored title lines below are sent.
    const bool titles_only = !new_page || (layout != nullptr && attr_5721 == 0 && !key_6754);
    if (!titles_only) {
      if (g->page_layout_mode == 0) {
        TRY(self_call(self, MID_OWNER_ANCHOR));
        TRY(body_event(
            self, EV_PAGE_SETUP,
            {arg_int(ARG_EVENT_FLAG_2442, 1), arg_int(ARG_DEPTH, g->contents_depth + 1)}));
        TRY(self_call(self, MID_PAGE_ITEMS, {arg_int(0, 1)}));
      }
      if (graph_kind(t->graph_mode) && g->titles_in_graphs != 0) {
        if (companion_exists(self)) t->page_layout_done = 1;
        t->view_anchor_done = 0;
      } else {
        TRY(system_titles(self, 0, 1));
      }
      if (!(graph_kind(t->graph_mode) && g->footnotes_in_graphs != 0)) {
        TRY(system_titles(self, 1, 1));
      }
      if (t->page_finish_off == 0) {
        TRY(body_event(self, EV_PAGE_SETUP, {arg_int(ARG_KEEP_SCOPE, 1)}, Part::Finish));
      }
      TRY(self_call(self, MID_PAGE_ITEMS, {arg_int(0, 0)}));
      // Besides writing the titles, this call clears footnotes_written, which the footnote set-up
      // above has just raised. Left raised, the flag would make the later request for this page's
      // footnotes return at once.
      TRY(system_titles(self, 0, 0));
    }
    if (g->stored_title_lines != nullptr && g->stored_title_lines->count > 0) {
      TRY(self_call(self, MID_TITLE_LINES));
    }
  }
  if (!no_byline) TRY(self_call(self, MID_BYLINE));
  if (slot != nullptr) *slot = arg_object(ARG_DOCUMENT, g->document);
  return ST_OK;
}

// 779 (selector, action): titles (0) or footnotes (1), written (0), set up
// (1, 2) or passed on (3 and more).
Status tagset_oda_system_titles(void* self, const BindingData* data, int32_t, int32_t count,
                                ArgRecord* args) {
  GendocOdaPart* g = gen(self);
  TagsetOdaPart* t = own(self);
  const int32_t selector = args != nullptr && count > 0 ? args[0].as_int() : 0;
  const int32_t action = args != nullptr && count > 1 ? args[1].as_int() : 0;
  if (action >= 3) return parent(self, data, MID_SYSTEM_TITLES, count, args);
  const bool footnotes = selector == 1;
  // The flag changes before any of the checks below, so a footnote request that ends up suppressed
  // still counts as handled until the next title call lowers the flag.
  if (footnotes) {
    if (g->footnotes_written != 0) return ST_OK;
    g->footnotes_written = 1;
  } else {
    g->footnotes_written = 0;
  }
  const PageLayoutRecord* layout = layout_record(self);
  const bool graph_titles = graph_kind(t->graph_mode) && g->titles_in_graphs != 0;
  if (!footnotes && graph_titles) return ST_OK;
  if (footnotes && graph_kind(t->footnote_graph_mode) && g->footnotes_in_graphs != 0 &&
      (layout == nullptr || (layout->flags & kLayoutGraphFootnotes) == 0)) {
    return ST_OK;
  }
  ArgRecord rest = callers(count, args);
  if (action == 0) {
    // Remembers the mode the titles were written in, for the footnotes that close the same page
    // later. Writing footnotes resets it to 0.
    t->footnote_graph_mode = footnotes ? 0 : t->graph_mode;
    if (companion_exists(self)) return ST_OK;
    ArgRecord r[] = {arg_int(ARG_SELECTOR, selector),
                     arg_int(ARG_TABLE_KIND, footnotes ? TABLE_KIND_FOOTNOTES : TABLE_KIND_TITLES),
                     arg_int(ARG_TITLES_2779, 0),
                     arg_int(ARG_DEPTH, g->contents_depth + 1),
                     arg_int(ARG_FOOTNOTES_WRITTEN, 0),
                     rest};
    TRY(parent(self, data, MID_SYSTEM_TITLES, 6, r));
    // Record 4 is read back after the parent call, so its index must follow any change to the
    // order of the list above.
    if (footnotes && r[4].as_int() != 0) g->footnotes_written = 1;
    return ST_OK;
  }
  if (g->page_layout_mode != 0 || t->title_setup_guard != 0) return ST_OK;
  if (!footnotes) {
    if (graph_titles) return ST_OK;
    // While the guard is up, a set-up request that comes back in during the parent call stops at
    // the check above instead of nesting.
    const bool guard = g->document != nullptr && get_int(g->document, ARG_GENERIC_FLAVOUR) != 0 &&
                       g->companion_object != nullptr;
    if (guard) t->title_setup_guard = 1;
    ArgRecord r[] = {arg_int(ARG_SELECTOR, 0), arg_int(ARG_TABLE_KIND, TABLE_KIND_TITLE_SETUP),
                     arg_int(ARG_TITLES_2779, 0), arg_int(ARG_DEPTH, g->contents_depth + 1), rest};
    TRY(parent(self, data, MID_SYSTEM_TITLES, 5, r));
    t->title_setup_guard = 0;
    return ST_OK;
  }
  if (graph_kind(t->graph_mode) && g->footnotes_in_graphs != 0) return ST_OK;
  ArgRecord r[] = {arg_int(ARG_SELECTOR, 1), arg_int(ARG_TABLE_KIND, TABLE_KIND_FOOTNOTE_SETUP),
                   arg_int(ARG_TITLES_2779, 0), arg_int(ARG_DEPTH, g->contents_depth + 1), rest};
  TRY(parent(self, data, MID_SYSTEM_TITLES, 5, r));
  t->title_setup_guard = 0;
  if (g->footer_holder == nullptr && g->document != nullptr) {
    TRY(body_event_named(self, "clear_footers", {arg_int(ARG_CLEAR_FOOTERS_309, 0), one_call()}));
  }
  return ST_OK;
}

// 438: the section's footnotes, then 438 to the documents.
Status tagset_oda_section_close(void* self, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GendocOdaPart* g = gen(self);
  if (g->document == nullptr || get_int(g->document, ARG_DOCUMENT_STARTED) == 0) return ST_OK;
  if (own(self)->output_pending != 0 && !companion_exists(self) && layout_record(self) == nullptr) {
    TRY(system_titles(self, 1, 0));
  }
  // All three documents get the call even if an earlier one fails; the first failure in the order
  // body, contents, pages is then returned.
  const Status body = object_call(g->document, MID_SECTION_CLOSE);
  const Status contents = object_call(g->contents_document, MID_SECTION_CLOSE);
  const Status pages = object_call(g->pages_document, MID_SECTION_CLOSE);
  if (body < 0) return body;
  if (contents < 0) return contents;
  return pages;
}

// 5178: the body document ends at an interval.
Status tagset_oda_interval_close(void* self, const BindingData*, int32_t, int32_t, ArgRecord*) {
  GendocOdaPart* g = gen(self);
  // With no interval configured the body document stays open across procedures; with one, it
  // closes only if output is pending.
  if (own(self)->new_file_interval == 0 || own(self)->output_pending == 0 ||
      g->document == nullptr) {
    return ST_OK;
  }
  return self_call(self, MID_DOCUMENT_CLOSE,
                   {arg_object(0, g->document), arg_int(0, 0), arg_int(0, STREAM_BODY)});
}

// 5467 (name, 551): the body document moves to another file.
Status tagset_oda_body_file_switch(void* self, const BindingData*, int32_t, int32_t count,
                                   ArgRecord* args) {
  GendocOdaPart* g = gen(self);
  const std::string name(args != nullptr && count > 0 ? record_text_of(args[0]) : "");
  const std::string second(last_text(count, args, ARG_URL));
  bool quiet = false;
  // The tagset is asked only while a package is open. If the question fails, quiet stays false and
  // the message still appears.
  if (own(self)->package_open != 0 && own(self)->tagset != nullptr) {
    ArgRecord ask = arg_yesno(2937, false);
    if (invoke_method(own(self)->tagset, nullptr, MID_TAGSET_GET, 1, &ask) >= 0) {
      quiet = ask.as_yes();
    }
  }
  if (!quiet) message_580(511, {view_of(g->destination_name), name});
  if (g->document == nullptr) return ST_OK;
  // The new name is passed under the key the document already uses, but only 526 and 1866 are
  // kept; any other value, 0 included, becomes 527.
  int32_t key = get_int(g->document, ARG_FILE_NAME_KEY);
  if (key != 526 && key != 1866) key = 527;
  return object_call(
      g->document, MID_OPEN_FILE,
      {text_arg(898, view_of(g->document_text_898)), text_arg(897, view_of(g->document_text_897)),
       text_arg(ARG_DOCUMENT_LOCALE, view_of(g->document_text_2578)),
       text_arg(2020, view_of(g->document_text_2020)), arg_object(ARG_OWNER, self),
       arg_object(ARG_STYLE_ELEMENT, own(self)->style), text_arg(static_cast<int16_t>(key), name),
       text_arg(ARG_URL, second), arg_int(ARG_FILE_KIND, STREAM_BODY),
       arg_int(ARG_STYLE_ATTRIBUTE_6280, g->body_open_value)});
}

}  // namespace qor::tagset
