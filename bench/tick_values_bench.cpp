// The tick value texts of an axis (1759): a run of 100,000 and of 200,000
// indexed texts decoded piece by piece into a document that counts its
// events, against a hand-written decoder that reads the same run and puts
// the same pairs into the same list and fires the same events, in one run.
// The closing note gives both figures: the ratio to the hand-written
// decoder at 100,000 texts and how much longer 200,000 take.
#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/abi/graph_view.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"

namespace qor {
namespace {

// Times two decoders over one encoded run of tick texts. The document object built here counts the
// events that reach it and keeps the last rendered text. make_run encodes the run; the graph
// view's tick value method and hand_written each decode it, sharing one document and one list.
// best_of keeps the fastest round, and main turns the times into ratios and an exit status. The
// class must be defined before the document is created, and its string allocated before the first
// render.
struct CountDoc {
  uint64_t rendered_length;
  const char* rendered_text;
  int64_t events;
  std::string* rendered;
};

CountDoc* doc_of(void* object) {
  // The fields sit kInstanceDataOffset bytes past the start of the object, so the object pointer
  // itself must never be cast to CountDoc.
  return reinterpret_cast<CountDoc*>(static_cast<uint8_t*>(object) + kInstanceDataOffset);
}

Status count_event(void* object, const BindingData*, int32_t, int32_t, ArgRecord*) {
  ++doc_of(object)->events;
  return ST_OK;
}

// 915: the text as it stands.
Status render(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  CountDoc* d = doc_of(object);
  d->rendered->assign(count > 0 && args[0].text() != nullptr ? args[0].text() : "",
                      count > 0 ? args[0].text_length() : 0);
  // Assigning may move the string's storage, so the pointer and length are published again after
  // each render; otherwise a reader of the attribute could follow a stale pointer.
  d->rendered_text = d->rendered->data();
  d->rendered_length = d->rendered->size();
  return ST_OK;
}

void define_document() {
  // Static, because the class definition is handed pointers to these tables and they must not
  // vanish when this function returns.
  static const host::HostMethod kMethods[] = {{MID_EVENT, &count_event},
                                              {MID_RENDER_TEXT, &render}};
  // The row gives only the offset of rendered_length; rendered_text follows it directly in
  // CountDoc, so the two fields must stay together in that order.
  static const AttrRow kRows[] = {host::host_attr_row(
      ATTR_RENDERED_TEXT, offsetof(CountDoc, rendered_length), ATTR_PLAIN, AT_TEXT)};
  host::host_class_define({"BENCH", "TICKDOC", "RPX.RPX", sizeof(CountDoc), kMethods,
                           static_cast<uint32_t>(std::size(kMethods)), kRows,
                           static_cast<uint32_t>(std::size(kRows))});
}

// A plain piece that sets the colour and height, then n indexed texts.
std::vector<uint8_t> make_run(int32_t n) {
  std::vector<uint8_t> run;
  run.push_back('C');
  const char colour[16] = {'b', 'l', 'u', 'e', ' ', ' ', ' ', ' ',
                           ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  run.insert(run.end(), colour, colour + 16);
  // The height piece is ten bytes: 'H', 'T' and the eight bytes of the double, lowest byte first.
  // hand_written steps over all ten at once, so this 'T' is not taken for the start of a text.
  run.push_back('H');
  run.push_back('T');
  const uint64_t bits = std::bit_cast<uint64_t>(8.0);
  for (int i = 0; i < 8; ++i) run.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  for (int32_t i = 1; i <= n; ++i) {
    const std::string text = "Tick " + std::to_string(i);
    run.push_back('T');
    // The modulus keeps the index within 1 to 30000, so it fits a signed 16-bit value: i = 29999
    // gives 30000 and i = 30000 starts again at 1.
    const auto index = static_cast<uint16_t>(i % 30000 + 1);
    run.push_back(static_cast<uint8_t>(index & 0xFF));
    run.push_back(static_cast<uint8_t>(index >> 8));
    run.push_back('Q');
    // One byte holds the length, which suffices here: the longest text, "Tick 200000", has 11
    // characters. For i = 1 the whole piece is 'T', 2, 0, 'Q', 6 and "Tick 1", 11 bytes.
    run.push_back(static_cast<uint8_t>(text.size()));
    run.insert(run.end(), text.begin(), text.end());
  }
  return run;
}

Status put(void* list, std::string_view name, std::string_view value) {
  ArgRecord pair[2] = {arg_text(ARG_MAIN, name.data(), static_cast<uint32_t>(name.size())),
                       arg_text(ARG_MAIN, value.data(), static_cast<uint32_t>(value.size()))};
  return invoke_method(list, nullptr, MID_PUT, 2, pair);
}

// The hand-written decoder: the same run read straight, the same pairs put
// into the list, the same events fired on the document.
void hand_written(void* view, void* list, void* document, const std::vector<uint8_t>& run) {
  const uint8_t* p = run.data();
  const uint8_t* end = p + run.size();
  char colour[16] = {};
  double height = 0;
  std::string_view cx;
  char cx_buffer[16];
  char number[100];
  ArgRecord start[1] = {arg_text(ARG_MAIN, "TickValues")};
  bool opened = false;
  while (p < end) {
    switch (*p) {
      case 'C':
        std::memcpy(colour, p + 1, 16);
        p += 17;
        break;
      case 'H': {
        uint64_t bits = 0;
        // Goes from the highest byte, p[9], down to p[2], undoing the low-byte-first order of
        // make_run.
        for (int i = 7; i >= 0; --i) bits = bits << 8 | p[2 + i];
        height = std::bit_cast<double>(bits);
        p += 10;
        break;
      }
      case 'T': {
        const int32_t index = static_cast<int16_t>(p[1] | p[2] << 8);
        const int32_t n = p[4];
        const std::string_view text(reinterpret_cast<const char*>(p + 5), static_cast<size_t>(n));
        // The text still points into the run after this step, so the run must outlive the calls
        // below.
        p += 5 + n;
        // The start event waits for the first text and fires once; a run without texts gets no
        // start event, though the finish after the loop still fires.
        if (!opened) {
          invoke_method(document, nullptr, MID_EVENT, 1, start);
          opened = true;
        }
        // The list gets the index less one: the first text carries 2 and is put as "1".
        const int32_t in = std::snprintf(number, sizeof number, "%d", index - 1);
        put(list, "Index", {number, static_cast<size_t>(in)});
        ArgRecord convert[2] = {arg_text(ARG_MAIN, colour, 16), arg_text(ARG_MAIN, cx_buffer, 16)};
        invoke_method(view, nullptr, MID_GV_COLOUR_TO_CX, 2, convert);
        // The second argument offers 16 bytes of room, and its length after the call tells how
        // many belong to the converted colour. The view outlives this iteration because the
        // closing pairs use it again.
        cx = {cx_buffer, convert[1].text_length()};
        put(list, "TextColor", cx);
        // The shortest form of the number is written, so a height of 8.0 becomes "8pt".
        const int32_t hn = std::snprintf(number, sizeof number, "%gpt", height);
        put(list, "TextSize", {number, static_cast<size_t>(hn)});
        ArgRecord render[2] = {arg_text(ARG_MAIN, text.data(), static_cast<uint32_t>(text.size())),
                               arg_int(917, 1)};
        invoke_method(document, nullptr, MID_RENDER_TEXT, 2, render);
        put(list, "TextValue", text);
        ArgRecord event[4] = {arg_text(ARG_MAIN, "Value"), arg_int(2712, 1),
                              arg_make(764, AT_CALLBACK, 0), arg_handle(2485, list)};
        invoke_method(document, nullptr, MID_EVENT, 4, event);
        // Emptied after the event has received the list, so that no pair of this text is carried
        // into the next.
        invoke_method(list, nullptr, MID_CLEAR, 0, nullptr);
        break;
      }
      default:
        ++p;
        break;
    }
  }
  ArgRecord finish[2] = {arg_text(ARG_MAIN, "TickValues"), arg_int(ARG_FINISH, 1)};
  invoke_method(document, nullptr, MID_EVENT, 2, finish);
  // The list was cleared after the last text, so colour and size are put again for the closing
  // event.
  put(list, "TextColor", cx);
  const int32_t hn = std::snprintf(number, sizeof number, "%gpt", height);
  put(list, "TextSize", {number, static_cast<size_t>(hn)});
  ArgRecord values[4] = {arg_text(ARG_MAIN, "AxisValues"), arg_int(2712, 1),
                         arg_make(764, AT_CALLBACK, 0), arg_handle(2485, list)};
  invoke_method(document, nullptr, MID_EVENT, 4, values);
  invoke_method(list, nullptr, MID_CLEAR, 0, nullptr);
}

double best_of(int rounds, auto&& work) {
  // Starts above any real time, so the first round always replaces it.
  double best = 1e300;
  for (int r = 0; r < rounds; ++r) {
    const auto t0 = std::chrono::steady_clock::now();
    work();
    const auto t1 = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  return best;
}

}  // namespace
}  // namespace qor

int main() {
  using namespace qor;
  host::host_start();
  host::modules_load_default();
  define_document();
  void* document = nullptr;
  host::object_new("BENCH", "TICKDOC", &document);
  doc_of(document)->rendered = new std::string();
  void* list = nullptr;
  host::object_new("collection", "associativeArray", &list);
  void* view = nullptr;
  host::object_new("GENDOC", "graph_view", &view);
  GraphViewInstance* v = graph_view_instance(view);
  GraphViewHostFields* h = graph_view_host(v);
  // The flags pointer is aimed at a word inside the same host fields, so it stays valid as long as
  // the view does.
  h->trace_flags = &h->trace_word;
  v->gendoc.graph_document = document;
  v->gendoc.attribute_list = list;
  v->gendoc.output_kind = kOutputKindMarkup;
  double view_ms[2] = {};
  double hand_ms[2] = {};
  int64_t view_events[2] = {};
  int64_t hand_events[2] = {};
  const int32_t sizes[2] = {100000, 200000};
  for (int k = 0; k < 2; ++k) {
    const std::vector<uint8_t> run = make_run(sizes[k]);
    int64_t before = doc_of(document)->events;
    view_ms[k] = best_of(3, [&] {
      ArgRecord args[3] = {arg_pointer(ARG_MAIN, const_cast<uint8_t*>(run.data())),
                           arg_int(ARG_MAIN, static_cast<int32_t>(run.size())),
                           arg_int(ARG_MAIN, 1)};
      invoke_method(view, nullptr, MID_GV_TICK_VALUES, 3, args);
      // Clears whatever the writer left in the list, inside the timed work, so each round starts
      // from an empty one.
      invoke_method(list, nullptr, MID_CLEAR, 0, nullptr);
    });
    // The counter runs on through all rounds, so the difference is divided by the three rounds
    // given to best_of; change both numbers together. A difference of 300,009 gives 100,003 events
    // per round.
    view_events[k] = (doc_of(document)->events - before) / 3;
    before = doc_of(document)->events;
    hand_ms[k] = best_of(3, [&] { hand_written(view, list, document, run); });
    hand_events[k] = (doc_of(document)->events - before) / 3;
    std::printf(
        "%d texts: tick value writer %.1f ms (%lld events), hand-written %.1f ms (%lld events)\n",
        sizes[k], view_ms[k], static_cast<long long>(view_events[k]), hand_ms[k],
        static_cast<long long>(hand_events[k]));
  }
  std::printf(
      "note: at 100,000 texts the writer takes %.2f times the hand-written decoder "
      "(limit 3); 200,000 texts take %.2f times as long as 100,000 (limit 2.2)\n",
      view_ms[0] / hand_ms[0], view_ms[1] / view_ms[0]);
  // The document and the list are the bench's own.
  v->gendoc.graph_document = nullptr;
  // Both links are cut before the view is destroyed, since the list and the document are destroyed
  // separately below.
  v->gendoc.attribute_list = nullptr;
  host::object_destroy(view);
  host::object_destroy(list);
  // The string's pointer lives in the document's instance data, so it must be freed while the
  // document still exists.
  delete doc_of(document)->rendered;
  host::object_destroy(document);
  // The status depends on the time ratios alone. With a writer at 25 ms and 50 ms and a
  // hand-written decoder at 10 ms, the ratios are 2.5 and 2.0 and the status is 0.
  return view_ms[0] / hand_ms[0] <= 3 && view_ms[1] / view_ms[0] <= 2.2 ? 0 : 1;
}
