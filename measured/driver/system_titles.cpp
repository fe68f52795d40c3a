// MEASURED.ODA 779: the system titles or footnotes of a page as one
// container table whose columns follow the justified pieces of the lines.
#include <algorithm>
#include <string>
#include <vector>

#include "common/host.h"
#include "common/invoke.h"
#include "measured/document/doc_calls.h"
#include "measured/driver/oda_shared.h"
#include "measured/driver/title_lines.h"

namespace qor::measured {
namespace {

// Event numbers by role, so Writer::run can send one sequence of events for titles or footnotes,
// in mode 0 or the other modes. The constants below fill it by position, so the field order here
// must match theirs.
struct EventSet {
  int32_t group, cell, container, specs, spec, row, section;
};
// Within a mode, titles and footnotes differ only in their group and cell events; the container,
// specs, row and section numbers are shared.
constexpr EventSet kMode0Titles = {EVM_SYSTEM_TITLE_GROUP,   EVM_SYSTEM_TITLE,
                                   EVM_TITLE_CONTAINER,      EVM_TITLE_CONTAINER_SPECS,
                                   EVM_TITLE_CONTAINER_SPEC, EVM_TITLE_CONTAINER_ROW,
                                   EVM_TITLE_FORMAT_SECTION};
constexpr EventSet kMode0Footnotes = {EVM_SYSTEM_FOOTER_GROUP,  EVM_SYSTEM_FOOTER,
                                      EVM_TITLE_CONTAINER,      EVM_TITLE_CONTAINER_SPECS,
                                      EVM_TITLE_CONTAINER_SPEC, EVM_TITLE_CONTAINER_ROW,
                                      EVM_TITLE_FORMAT_SECTION};
constexpr EventSet kSetupTitles = {EVM_SYSTEM_TITLE_SETUP_GROUP,   EVM_SYSTEM_TITLE_SETUP,
                                   EVM_TITLE_SETUP_CONTAINER,      EVM_TITLE_SETUP_CONTAINER_SPECS,
                                   EVM_TITLE_SETUP_CONTAINER_SPEC, EVM_TITLE_SETUP_CONTAINER_ROW,
                                   EVM_TITLE_SETUP_FORMAT_SECTION};
constexpr EventSet kSetupFootnotes = {
    EVM_SYSTEM_FOOTER_SETUP_GROUP,   EVM_SYSTEM_FOOTER_SETUP,        EVM_TITLE_SETUP_CONTAINER,
    EVM_TITLE_SETUP_CONTAINER_SPECS, EVM_TITLE_SETUP_CONTAINER_SPEC, EVM_TITLE_SETUP_CONTAINER_ROW,
    EVM_TITLE_SETUP_FORMAT_SECTION};

// The column width texts by column count.
constexpr const char* kWidthTexts1[] = {"100%"};
// Two columns serve lists with left and right pieces but no centred one.
constexpr const char* kWidthTexts2[] = {"50%", "50%"};
// The two middle columns add up to 34%, the width of a centred cell spanning both. An outer and a
// middle column add up to 50%, so a line with only left and right pieces fits the same grid with
// spans of 2.
constexpr const char* kWidthTexts4[] = {"33%", "17%", "17%", "33%"};

// Turns one title line list into row, cell and section events. The caller fills the first six
// fields by position, sets ev before run, and afterwards reads status and container_written,
// because run starts the container but leaves its finish to the caller.
struct Writer {
  void* document;
  int32_t kind;
  int32_t sequence;  // key 2538
  // Nonzero writes the last line first and leaves out the blank rows for skipped statements.
  int32_t lines_upward;
  // Percentage points held back from the cell widths; the caller passes 0 for footnotes.
  int32_t reserve;
  // While true, no container is started and attributes sends no width. run clears it when the
  // layout needs widths.
  bool no_widths;
  // Grid columns of the table: run sets 1, 2 or 4.
  int32_t columns = 1;
  EventSet ev;
  bool container_written = false;
  bool cell_open = false;
  bool row_open = false;
  // Grid columns used so far in the open row. A cell adds its span less one when it starts and the
  // last one when it finishes, so the count is complete only after the cell is closed.
  int32_t cells = 0;
  // Style element of the latest started cell, kept so that close_line can give the padding cell
  // the same look.
  std::string last_element;
  Status status = ST_OK;

  // Records a failure and then keeps returning false, whatever later calls report. ok(ST_OK)
  // therefore just asks whether anything has failed so far.
  bool ok(Status s) {
    if (status_failed(s)) status = s;
    return !status_failed(status);
  }

  // Puts the event number in front as the ARG_MAIN record; callers pass only the event's own
  // arguments.
  Status send(int32_t number, std::vector<ArgRecord> records) {
    records.insert(records.begin(), arg_int(ARG_MAIN, number));
    return invoke_method(document, nullptr, MID_EVENT, static_cast<int32_t>(records.size()),
                         records.data());
  }

  // Finishes the open cell before the row, and does nothing when neither is open, so it can be
  // called before the first line.
  void close_line() {
    if (cell_open) {
      ok(send(ev.cell, {arg_int(ARG_FINISH, 1), arg_int(ARG_DEPTH, sequence)}));
      cell_open = false;
      ++cells;
    }
    if (row_open) {
      // Fills the right-hand column the line left unused. With 4 columns, a left cell (span 1) and
      // a centred one (span 2) give cells = 3, so one empty cell completes the row.
      if (cells < columns) {
        ok(send(ev.cell, {arg_text(ARG_STYLE_ELEMENT, last_element.data(),
                                   static_cast<uint32_t>(last_element.size())),
                          arg_dimension(ARG_CELL_WIDTH, 33, 5), arg_int(ARG_ONE_CALL, 1),
                          arg_int(ARG_DEPTH, sequence), arg_int(ARG_NO_BODY, 1)}));
      }
      ok(send(ev.row, {arg_int(ARG_FINISH, 1), arg_int(ARG_DEPTH, sequence)}));
      row_open = false;
    }
  }

  // A segment's cell attributes, in their order; `width` false sends the
  // width as an empty dimension reference (format sections).
  std::vector<ArgRecord> attributes(const TitleSegment& s, int32_t width, int32_t span,
                                    bool width_value) {
    std::vector<ArgRecord> a;
    // A full width of 100 is left out, as is any width while no_widths holds.
    if (width != 100 && !no_widths) {
      a.push_back(width_value ? arg_dimension(ARG_CELL_WIDTH, width, 5)
                              : arg_empty(ARG_CELL_WIDTH, AT_DIMENSION));
    }
    if (span > 1) a.push_back(arg_int(ARG_SPAN_COLUMNS, span));
    // A named font also sends an explicit zero weight and style when the segment is not bold or
    // italic. Without a font those zeros are not sent.
    if (s.font_length > 0) {
      a.push_back(arg_text(ARG_FONT_FACE, s.font, static_cast<uint32_t>(s.font_length)));
      if (s.bold == 0) a.push_back(arg_int(ARG_FONT_WEIGHT, 0));
      if (s.italic == 0) a.push_back(arg_int(ARG_FONT_STYLE, 0));
    }
    if (s.colour_set) {
      a.push_back(arg_text(ARG_COLOUR, reinterpret_cast<const char*>(&s.colour), sizeof s.colour));
    }
    // A kind 1 segment sends its height only when height_not_own is clear; segments that start a
    // cell send it whenever it is set.
    if (s.height_set && (s.kind != 1 || !s.height_not_own)) {
      a.push_back(arg_dimension(ARG_FONT_HEIGHT, s.height, s.height_unit));
    }
    if (s.bold == 1) a.push_back(arg_int(ARG_FONT_WEIGHT, 5));
    if (s.italic != 0) a.push_back(arg_int(ARG_FONT_STYLE, 1));
    if (s.underline > 0) a.push_back(arg_text(ARG_TEXT_DECORATION, "underline"));
    if (s.background_set) {
      a.push_back(arg_text(ARG_BACKGROUND, reinterpret_cast<const char*>(&s.background),
                           sizeof s.background));
    }
    if (s.just != 0) a.push_back(arg_text(ARG_JUST, &s.just, 1));
    if (s.link_length > 0) {
      a.push_back(arg_text(ARG_URL, s.link, static_cast<uint32_t>(s.link_length)));
    }
    return a;
  }

  // Style element for a statement that has no segment of its own. Statement 1 carries no number
  // and statement 3 gives "SystemTitle3"; when the lookup of that name fails, the unnumbered name
  // is used.
  std::string element_of(int32_t statement) const {
    std::string name = kind == 0 ? "SystemTitle" : "SystemFooter";
    if (statement > 1) name += std::to_string(statement);
    int32_t j = 0, b = 0;
    if (status_failed(host_style_element_lookup(nullptr, name.data(),
                                                static_cast<int32_t>(name.size()), &j, &b))) {
      name = kind == 0 ? "SystemTitle" : "SystemFooter";
    }
    return name;
  }

  // Starts a cell and leaves it open, so that following kind 1 segments can add sections to it.
  // close_line or the next kind 3 segment finishes it.
  void start_cell(const TitleSegment& s, int32_t width, int32_t span) {
    std::vector<ArgRecord> head = {
        arg_int(ARG_POST_PASS, 0),
        arg_text(ARG_VALUE, s.text, static_cast<uint32_t>(s.text_length)),
        arg_text(ARG_STYLE_ELEMENT, s.element, static_cast<uint32_t>(s.element_length)),
        arg_int(ARG_DEPTH, sequence)};
    std::vector<ArgRecord> more = attributes(s, width, span, true);
    // The attributes go as one nested record that refers to the vector's storage, so `more` must
    // stay alive until send returns.
    if (!more.empty()) head.push_back(arg_ref(ARG_MORE, more.data(), more.size()));
    ok(send(ev.cell, head));
    cell_open = true;
    last_element.assign(s.element, static_cast<size_t>(s.element_length));
  }

  // Fixes the column grid for the whole list, splits the segments into lines, then writes them.
  // Kind 2 starts a row and its first cell, kind 3 starts a further cell in that row, and other
  // kinds become sections inside the open cell. After a failure it returns early without closing
  // the open cell or row.
  void run(const TitleLineList& list) {
    // Columns from the justification groups of the lines.
    bool multi = false;
    for (const TitleSegment* s = list.first; s != nullptr; s = s->next) {
      if (s->kind == 3) multi = true;
    }
    // Without a kind 3 segment every line is a single cell and one column is enough. Centred
    // pieces together with left or right ones need 4 columns, so that the centre can span the
    // middle two.
    if (multi) {
      if (list.centre_groups > 0) {
        columns = list.left_groups > 0 || list.right_groups > 0 ? 4 : 1;
      } else {
        columns = list.left_groups > 0 && list.right_groups > 0 ? 2 : 1;
      }
    }
    // Several columns cannot do without the container and its widths, nor can right-justified
    // titles with a reserve, so these cases override the caller's ARG_NO_WIDTHS.
    if (columns > 1 || (kind == 0 && list.right_groups > 0 && reserve != 0)) no_widths = false;
    // Lines in order, or from the last upward.
    std::vector<std::vector<const TitleSegment*>> lines;
    for (const TitleSegment* s = list.first; s != nullptr; s = s->next) {
      // The first test keeps lines.back() from being used on an empty vector; each new line gets
      // its segment at once, so front() is valid too.
      if (lines.empty() || s->kind == 2 || lines.back().front()->output_line != s->output_line)
        lines.emplace_back();
      lines.back().push_back(s);
    }
    // Only the order of the lines is reversed; the segments within a line keep theirs.
    if (lines_upward != 0) std::reverse(lines.begin(), lines.end());
    // Index 0 is left, 1 centre and 2 right, matching slot below. Both arrays outlive a line, so
    // values a line does not set carry over from the one before.
    int32_t width[3] = {100 - reserve, 100 - reserve, 100 - reserve};
    int32_t span[3] = {columns, columns, columns};
    int32_t cur_width = width[1], cur_span = span[1];
    int32_t previous_statement = 0;
    bool any = false;
    for (const auto& line : lines) {
      for (const TitleSegment* sp : line) {
        const TitleSegment& s = *sp;
        // Statement numbers were skipped. Going downward, each gets an empty row: if the first
        // segment belongs to statement 3, rows are written for 1 and 2. The open line has to be
        // closed first, or these rows would land inside it.
        if (s.statement - previous_statement >= 2) {
          if (any) close_line();
          if (lines_upward == 0) {
            for (int32_t g = previous_statement + 1; g < s.statement; ++g) {
              const std::string element = element_of(g);
              ok(send(ev.row, {arg_int(ARG_LINES_UPWARD, lines_upward)}));
              ok(send(ev.cell, {arg_text(ARG_STYLE_ELEMENT, element.data(),
                                         static_cast<uint32_t>(element.size())),
                                arg_int(ARG_SPAN_COLUMNS, columns), arg_int(ARG_DEPTH, sequence),
                                arg_int(ARG_NO_BODY, 1), arg_int(ARG_ONE_CALL, 1)}));
              ok(send(ev.row, {arg_int(ARG_FINISH, 1), arg_int(ARG_DEPTH, sequence)}));
            }
          }
        }
        previous_statement = s.statement;
        any = true;
        if (!ok(ST_OK)) return;
        // Counts runs of equal justification. Kind 1 segments stay in their cell and are passed
        // over, so cells L, L, R make two groups.
        if (s.kind == 2) {
          // The widths of the line from its justification groups.
          int32_t groups = 0;
          bool centre = false;
          char last = 0;
          for (const TitleSegment* t : line) {
            if (t->kind == 1) continue;
            const char j = t->just;
            if (groups == 0 || j != last) ++groups;
            last = j;
            if (j == 'C' || j == 'c') centre = true;
          }
          if (groups == 1) {
            width[0] = width[1] = width[2] = 100 - reserve;
            span[0] = span[1] = span[2] = columns;
          } else if (groups == 2 && centre) {
            // One side is missing, but the widths are those of three groups. With reserve 10 they
            // are 33 - 3 = 30, 34 - 4 = 30 and 30, together the 90 that remain. The empty side is
            // filled by the leading empty cell below or by close_line.
            width[0] = width[2] = 33 - reserve / 3;
            width[1] = 34 - (reserve + 2) / 3;
            span[0] = span[2] = 1;
            span[1] = columns == 4 ? 2 : 1;
          } else if (groups == 2) {
            // With reserve 10 each side gets 50 - 5 = 45. In a 4-column grid each side covers an
            // outer and a middle column.
            width[0] = width[2] = 50 - (reserve + 1) / 2;
            span[0] = span[2] = columns == 4 ? 2 : 1;
          } else if (groups == 3 || (groups >= 4 && !container_written)) {
            // A first line of four or more groups takes the widths of three.
            width[0] = width[2] = 33 - reserve / 3;
            width[1] = 34 - (reserve + 2) / 3;
            span[0] = 1;
            span[1] = 2;
            span[2] = 1;
          }
        }
        const char j = static_cast<char>(std::toupper(static_cast<unsigned char>(s.just)));
        const int slot = j == 'L' ? 0 : j == 'C' ? 1 : j == 'R' ? 2 : -1;
        // A justification other than L, C or R keeps the width and span last used, which at the
        // start are those of the centre.
        if (slot >= 0) {
          cur_width = width[slot];
          cur_span = span[slot];
        }
        if (s.kind == 2) {
          // The previous row must be finished before the container or a new row starts.
          close_line();
          // The container and its column specs go out once, ahead of the first row; the specs must
          // describe all columns of the grid chosen above.
          if (!container_written && !no_widths) {
            std::vector<ArgRecord> start = {
                arg_text(ARG_STYLE_ELEMENT, "SysTitleAndFooterContainer"),
                arg_int(ARG_DEPTH, sequence)};
            if (reserve != 0) start.push_back(arg_text(ARG_JUST, "L"));
            ok(send(ev.container, start));
            container_written = true;
            ok(send(ev.specs, {arg_int(ARG_DEPTH, sequence)}));
            const char* const* texts = columns == 4   ? kWidthTexts4
                                       : columns == 2 ? kWidthTexts2
                                                      : kWidthTexts1;
            for (int32_t c = 0; c < columns; ++c) {
              ok(send(ev.spec, {arg_int(ARG_NO_BODY, 1), arg_int(ARG_ONE_CALL, 1),
                                arg_text(ARG_COLUMN_WIDTH_TEXT, texts[c]), arg_text(ARG_JUST, "C"),
                                arg_int(ARG_TYPE, 20), arg_int(ARG_DEPTH, sequence)}));
            }
            ok(send(ev.specs, {arg_int(ARG_FINISH, 1), arg_int(ARG_DEPTH, sequence)}));
          }
          ok(send(ev.row, {arg_int(ARG_LINES_UPWARD, lines_upward), arg_int(ARG_DEPTH, sequence)}));
          row_open = true;
          cells = 0;
          int32_t empty = 0;
          // A line that begins with its centred piece needs the left column filled, or the centre
          // would slide into it. A line that is centred alone spans all 4 columns and needs no
          // filler.
          if (columns == 4 && cur_span < 4 && slot == 1) {
            ok(send(ev.cell, {arg_text(ARG_STYLE_ELEMENT, s.element,
                                       static_cast<uint32_t>(s.element_length)),
                              arg_dimension(ARG_CELL_WIDTH, 33, 5), arg_int(ARG_ONE_CALL, 1),
                              arg_int(ARG_DEPTH, sequence), arg_int(ARG_NO_BODY, 1)}));
            empty = 1;
          }
          start_cell(s, cur_width, cur_span);
          // For a line C, R in 4 columns this gives 2 + 1 - 1 = 2. Finishing C makes it 3 and
          // finishing R makes it 4, so close_line adds no padding.
          cells = cur_span + empty - 1;
        } else if (s.kind == 3) {
          // Finishes only the cell; the row stays open for the next piece of the same line.
          if (cell_open) {
            ok(send(ev.cell, {arg_int(ARG_FINISH, 1), arg_int(ARG_DEPTH, sequence)}));
            ++cells;
          }
          start_cell(s, cur_width, cur_span);
          cells += cur_span - 1;
        } else if (cell_open) {
          // A section is complete in one event and leaves cells alone, since it takes no grid
          // column. Without an open cell the segment is skipped.
          std::vector<ArgRecord> head = {
              arg_int(ARG_NO_BODY, 1), arg_int(ARG_ONE_CALL, 1), arg_int(ARG_POST_PASS, 0),
              arg_text(ARG_VALUE, s.text, static_cast<uint32_t>(s.text_length)),
              arg_int(ARG_DEPTH, sequence)};
          std::vector<ArgRecord> more = attributes(s, cur_width, cur_span, false);
          if (!more.empty()) head.push_back(arg_ref(ARG_MORE, more.data(), more.size()));
          ok(send(ev.section, head));
        }
        if (!ok(ST_OK)) return;
      }
    }
    // Rows are otherwise closed only when a next line begins, so the last one is closed here.
    close_line();
  }
};

// Reports back through the caller's own argument array by overwriting each ARG_FOOTNOTES_WRITTEN
// record in place; without such a record nothing is reported.
void written_flag(int32_t count, ArgRecord* args, int32_t flag) {
  ArgScan scan(count, args);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == ARG_FOOTNOTES_WRITTEN) *r = arg_int(ARG_FOOTNOTES_WRITTEN, flag);
  }
}

}  // namespace

// The first argument picks titles (0) or footnotes, the second the mode; both count as 0 when
// absent, and the options are keyed from the third on. Modes 3 and 4 call the parent method first
// and build no table here. Mode 0 writes the table alone, while in the other modes titles open a
// page setup group and footnotes close it. data must be valid for modes 3 and 4.
Status oda_system_titles(void* driver, const BindingData* data, int32_t number, int32_t count,
                         ArgRecord* args) {
  MarkupOdaPart* m = markup_of(driver);
  MeasuredOdaPart* o = own_of(driver);
  void* document = document_of(driver);
  const int32_t kind = args != nullptr && count > 0 ? record_int(&args[0], 0) : 0;
  const int32_t mode = args != nullptr && count > 1 ? record_int(&args[1], 0) : 0;
  int32_t upward = 0, no_widths = 0, reserve = 0;
  ArgScan scan(count, args, 2);
  for (ArgRecord* r = scan.next(); r != nullptr; r = scan.next()) {
    if (r->key == ARG_LINES_UPWARD) upward = record_int(r, 0);
    if (r->key == ARG_NO_WIDTHS) no_widths = record_int(r, 0);
    if (r->key == ARG_TITLE_RESERVE) reserve = record_int(r, 0);
  }
  const bool footnotes = kind != 0;
  const int32_t sequence = m->title_sequence + 1;
  Status status = ST_OK;
  int32_t flag = 0;
  // Keeps the first failure as the result of the call, but returns whether this particular status
  // failed, so it can guard the next step.
  auto fail = [&](Status s) {
    if (status_failed(s) && !status_failed(status)) status = s;
    return status_failed(s);
  };
  bool build = false;
  if (mode == 3 || mode == 4) {
    const Status p = invoke_method(driver, data->parent, number, count, args);
    // A parent without this method is not an error.
    fail(p == ST_NO_METHOD ? ST_OK : p);
  }
  if (!status_failed(status) && mode != 4) {
    if (mode == 0) {
      if (footnotes) {
        // Mode 0 footnotes are built once after each mode 0 titles call, which clears the mark
        // again; repeated footnote calls in between build nothing.
        build = o->footnotes_made_once == 0;
        o->footnotes_made_once = 1;
      } else {
        o->footnotes_made_once = 0;
        build = true;
      }
    } else if (!footnotes || mode != 3) {
      if (!footnotes) {
        // Equal serials mean the current anchor has already been sent, so a new one is requested
        // before the page setup starts.
        if (m->anchor_serial == m->anchor_serial_seen) {
          ArgRecord receive[] = {arg_text(ARG_MAIN, "", 0), arg_int(ARG_TABLE_LABEL, 1)};
          if (!fail(invoke_method(driver, nullptr, MID_NEXT_ANCHOR, count, args)) &&
              !fail(invoke_method(driver, nullptr, MID_BODY_RELATIVE, 2, receive))) {
            // The record handed to MID_BODY_RELATIVE is passed on under two keys, as the driver's
            // ARG_URL attribute and as the main argument of the address notice. Having no notice
            // method is accepted.
            ArgRecord url = receive[0];
            url.key = ARG_URL;
            object_set_attributes(driver, 1, &url);
            ArgRecord notice = receive[0];
            notice.key = ARG_MAIN;
            const Status a = invoke_method(driver, nullptr, MID_ADDRESS_NOTICE, 1, &notice);
            fail(a == ST_NO_METHOD ? ST_OK : a);
          }
        }
        const GendocOdaPart* g = gendoc_of(driver);
        if (!status_failed(status) && g->anchor_name.length > 0) {
          fail(event_numbered(
              document, EVM_ANCHOR,
              {arg_int(ARG_ONE_CALL, 1), arg_text(ARG_NAME, g->anchor_name.text,
                                                  static_cast<uint32_t>(g->anchor_name.length))}));
          // Marks this anchor as sent; unless the serial moves on, the next titles call asks for
          // another.
          m->anchor_serial_seen = m->anchor_serial;
        }
        if (!status_failed(status)) {
          fail(event_numbered(document, EVM_PAGE_SETUP,
                              {arg_int(ARG_GROUP_START, 1), arg_int(ARG_DEPTH, sequence)}));
        }
      }
      build = mode != 3;
    }
  }
  // In title modes 1 and 3, titles or footnotes already marked as done are not written again. The
  // marks are only read here.
  if (build && !status_failed(status) &&
      !((m->title_mode == 1 || m->title_mode == 3) &&
        (footnotes ? m->footnotes_done : m->titles_done) != 0)) {
    const EventSet ev = mode == 0 ? (footnotes ? kMode0Footnotes : kMode0Titles)
                                  : (footnotes ? kSetupFootnotes : kSetupTitles);
    // A reference to the driver's own slot, so the list remains there after the call. The old list
    // is freed before a new one is built.
    TitleLineList*& list = o->title_lists[footnotes ? 1 : 0];
    title_lines_free(&list);
    TitleBuildInput in;
    in.kind = footnotes ? 1 : 0;
    in.defaults = m->driver_flags != nullptr && (*m->driver_flags & DRIVER_GRAPH_DEFAULTS) != 0;
    in.document = document;
    in.style = o->style;
    in.by_group = m->by_group;
    const auto* job = job_of(driver);
    if (m->driver_flags != nullptr && (*m->driver_flags & DRIVER_TITLE_PROVIDER) != 0 &&
        job != nullptr) {
      in.provider = job->title_provider;
    }
    const Status b = title_lines_build(in, &list);
    // The null test that follows depends on title_lines_free clearing the pointer, so that a
    // failed build takes the same path as one that yields no lines. The build status itself is not
    // passed to fail.
    if (status_failed(b)) title_lines_free(&list);
    if (list == nullptr) {
      // Only mode 0 titles announce that there are none; the other cases stay silent.
      if (mode == 0 && !footnotes) {
        fail(event_numbered(document, EVM_NO_SYSTEM_TITLES,
                            {arg_int(ARG_NO_BODY, 1), arg_int(ARG_ONE_CALL, 1)}));
      }
    } else {
      o->title_lists_made[footnotes ? 1 : 0] = 1;
      if (!fail(event_numbered(document, ev.group,
                               {arg_int(ARG_GROUP_START, 1), arg_int(ARG_DEPTH, sequence),
                                arg_int(ARG_GROUP_SEGMENTS, list->most_groups)}))) {
        Writer w{document, footnotes ? 1 : 0,       sequence,
                 upward,   footnotes ? 0 : reserve, no_widths != 0};
        w.ev = ev;
        w.run(*list);
        fail(w.status);
        // The container must end after its last row and before the group. It is skipped when no
        // container was started.
        if (!status_failed(status) && w.container_written) {
          fail(event_numbered(document, ev.container,
                              {arg_int(ARG_FINISH, 1), arg_int(ARG_DEPTH, sequence)}));
        }
        if (!status_failed(status)) {
          fail(event_numbered(
              document, ev.group,
              {arg_int(ARG_FINISH, 1), arg_int(ARG_PART_2541, 1), arg_int(ARG_DEPTH, sequence)}));
        }
        // Set only after the group has been finished without failure, so a partly written table is
        // reported as not written.
        if (!status_failed(status)) flag = 1;
      }
    }
  }
  // Runs on every path, titles included, so the caller's record is overwritten with 0 when nothing
  // was written.
  written_flag(count, args, flag);
  // Ends the page setup group after the footnotes, even when nothing was built or an earlier step
  // failed; fail then still keeps the earlier status.
  if (mode >= 1 && footnotes) {
    const Status f = event_numbered(
        document, EVM_PAGE_SETUP,
        {arg_int(ARG_FINISH, 1), arg_int(ARG_PART_2541, 1), arg_int(ARG_DEPTH, sequence)});
    fail(f);
  }
  return status;
}

}  // namespace qor::measured
