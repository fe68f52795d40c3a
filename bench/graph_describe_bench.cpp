// A graph description of 100,000 and 200,000 rows (two chart data of four
// roles each over eight columns, two of them character) written by the
// generic-document graph view into a document that counts its events and
// their bytes, against a hand-written writer of the same XML from the same
// rows, in one run. And the annotations of 10,000 and 20,000 annotate
// observations of ten variables each (2923, both modes) into the same
// document, against a hand-written loop that reads the same observations
// and makes the same pairs.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/abi/graph_charts.h"
#include "common/abi/graph_procs.h"
#include "common/abi/graph_template.h"
#include "common/abi/graph_view.h"
#include "common/abi/output.h"
#include "common/abi/script_document.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "host/classes.h"
#include "host/host.h"
#include "host/media/graph_render.h"
#include "host/output/graph_procs.h"

namespace qor {
namespace {

// The benchmark hands rows to the view in blocks of at most this many, so 100,000 rows take 100
// write calls and 200,000 take 200.
constexpr int32_t kBatch = 1000;

// The document: events and the bytes of their texts counted.
struct CountDoc {
  int32_t separate;
  int32_t kind;
  // Length and pointer together form one text value. The attribute row for ATTR_RENDERED_TEXT
  // gives just the offset of the length with type AT_TEXT, so the pointer has to stay directly
  // behind it.
  uint64_t rendered_length;
  const char* rendered_text;
  int64_t events;
  int64_t bytes;
  // Owned through a raw pointer: render makes it on first use and ~Fixture deletes it. The null
  // test in render relies on the instance data starting out as zeros.
  std::string* rendered;
};

// The class's own data begins kInstanceDataOffset bytes into the host object. Nothing checks the
// class, so pass only objects made as BENCH COUNTDOC.
CountDoc* doc_of(void* object) {
  return reinterpret_cast<CountDoc*>(static_cast<uint8_t*>(object) + kInstanceDataOffset);
}

// Counts one event per call and adds the byte lengths of text arguments alone. An event named
// AnnotationElement that also carries a list handle adds 17 bytes, whatever the list holds.
Status count_event(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  CountDoc* d = doc_of(object);
  ++d->events;
  for (int32_t i = 0; i < count; ++i) {
    if (args[i].type == AT_TEXT) d->bytes += static_cast<int64_t>(args[i].text_length());
  }
  return ST_OK;
}

// Answers the flush and style methods with success, so that a caller carries on and the document
// adds next to no time of its own.
Status nothing(void*, const BindingData*, int32_t, int32_t, ArgRecord*) {
  return ST_OK;
}

// 915: the text as it stands.
Status render(void* object, const BindingData*, int32_t, int32_t count, ArgRecord* args) {
  CountDoc* d = doc_of(object);
  // The string is kept between calls and assigned anew, so its buffer can be reused instead of
  // being allocated for each text.
  if (d->rendered == nullptr) d->rendered = new std::string();
  d->rendered->assign(count > 0 && args[0].text() != nullptr ? args[0].text() : "",
                      count > 0 ? args[0].text_length() : 0);
  // Assigning may move the buffer, so pointer and length are both set again after it. The text of
  // an earlier call is gone once the next one has been rendered.
  d->rendered_text = d->rendered->data();
  d->rendered_length = d->rendered->size();
  return ST_OK;
}

void define_document() {
  // Static storage keeps both tables at a fixed address for the rest of the run, since the class
  // definition receives pointers to them.
  static const host::HostMethod kMethods[] = {
      {MID_EVENT, &count_event}, {MID_DOC_FLUSH, &nothing},  {MID_STYLE_PUSH, &nothing},
      {MID_STYLE_POP, &nothing}, {MID_RENDER_TEXT, &render}, {MID_PREPARE_TEXT, &render}};
  static const AttrRow kRows[] = {
      host::host_attr_row(DOC_SEPARATE, offsetof(CountDoc, separate), ATTR_PLAIN, AT_INT),
      host::host_attr_row(DOC_KIND, offsetof(CountDoc, kind), ATTR_PLAIN, AT_INT),
      host::host_attr_row(ATTR_RENDERED_TEXT, offsetof(CountDoc, rendered_length), ATTR_PLAIN,
                          AT_TEXT)};
  // The instance size given here is what makes the cast in doc_of valid: the host must set aside
  // room for a whole CountDoc behind the offset.
  host::host_class_define({"BENCH", "COUNTDOC", "RPX.RPX", sizeof(CountDoc), kMethods,
                           static_cast<uint32_t>(std::size(kMethods)), kRows,
                           static_cast<uint32_t>(std::size(kRows))});
}

HostString* str(std::string_view text) {
  return host_string_new(nullptr, text.data(), static_cast<uint32_t>(text.size()));
}

// The arguments are taken by value, so whatever a method writes back lands in this copy. A caller
// that wants a created object must therefore put the out argument first: args[0] is read after the
// call, whatever the status was.
Status call(void* o, int32_t m, std::vector<ArgRecord> args, void** out = nullptr) {
  const Status s = invoke_method(o, nullptr, m, static_cast<int32_t>(args.size()), args.data());
  if (out != nullptr) *out = args[0].as_ptr();
  return s;
}

struct Column {
  const char* name;
  bool text;
};
// The order matters: the first four columns serve chart data d0 and the last four d1, and
// data_object fills its rows in the same order.
constexpr Column kColumns[] = {{"Region", true},       {"Product", false}, {"Sales", false},
                               {"Count", false},       {"Site", true},     {"Day", false},
                               {"Temperature", false}, {"Humidity", false}};
// Role kinds of each chart data's four roles: category, group, response,
// frequency.
constexpr int32_t kRoles[4] = {1, 3, 9, 14};

// A bar chart and a plot, each on chart data of four roles.
void* graph_template() {
  void* root = nullptr;
  host::object_new("template", "graph", &root);
  for (int k = 0; k < 2; ++k) {
    void* cd = nullptr;
    const std::string name = "d" + std::to_string(k);
    call(root, MID_ADD_CHART_DATA,
         {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str(name))}, &cd);
    // Role j of chart data k takes column k * 4 + j. For k = 1 and j = 2 that is role r6 on column
    // 6, Temperature, with role kind 9.
    for (int j = 0; j < 4; ++j) {
      call(cd, MID_ADD_ROLE,
           {arg_object(ARG_OUT_OBJECT, nullptr),
            arg_string(ARG_NAME, str("r" + std::to_string(k * 4 + j))), arg_int(GA_ROLE, kRoles[j]),
            arg_string(GA_ROLE_COLUMN, str(kColumns[k * 4 + j].name))});
    }
    void* chart = nullptr;
    call(root, MID_ADD_CHART,
         {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, str("c" + std::to_string(k))),
          arg_int(GA_CHART_KIND, k == 0 ? 2 : 1)},
         &chart);
    // A chart is tied to its chart data by name and not by pointer, so this must be the same text
    // that was given to MID_ADD_CHART_DATA above.
    ArgRecord r = arg_string(GA_CHART_DATA_NAME, str(name));
    object_set_attributes(chart, 1, &r);
  }
  return root;
}

// The data object of n rows.
void* data_object(size_t n) {
  void* data = nullptr;
  host::object_new("rpx", "data", &data);
  host::GraphData* d = host::graph_data_of(data);
  for (const Column& c : kColumns) {
    host::GraphColumn col;
    col.name = col.label = c.name;
    col.type = c.text ? kColumnCharacter : kColumnNumeric;
    col.size = c.text ? 8 : 8;
    d->columns.push_back(col);
  }
  const char* regions[] = {"East", "West", "North & South", "Centre"};
  // With room for n rows set aside, growing the table never has to move the row vectors already
  // built.
  d->rows.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    std::vector<host::GraphValue>& row = d->rows.emplace_back();
    // Row 10 gets 10 / 8 + 2 = 3.25 in column 2 and text (10 + 0) % 4 = 2, North & South, in
    // column 0. That text holds an ampersand, so escaping is part of the work measured.
    for (size_t c = 0; c < std::size(kColumns); ++c) {
      if (kColumns[c].text) {
        row.push_back({true, 0, regions[(i + c) % 4]});
      } else {
        row.push_back({false, static_cast<double>(i % 1000) / 8.0 + static_cast<double>(c), {}});
      }
    }
  }
  return data;
}

struct Fixture {
  void* root = nullptr;
  void* data = nullptr;
  void* document = nullptr;
  void* output = nullptr;
  explicit Fixture(size_t rows) {
    // Each benchmark and size builds its own Fixture, but the host is started and the document
    // class defined once per process. Both have to happen before the objects below are created.
    static bool started = false;
    if (!started) {
      started = true;
      host::host_start();
      host::modules_load_default();
      define_document();
    }
    root = graph_template();
    data = data_object(rows);
    host::object_new("BENCH", "COUNTDOC", &document);
    doc_of(document)->kind = kOutputKindMarkup;
    host::object_new("RPX", "OUTPUT", &output);
    // The output object's record lies at the same instance offset as the document's. It ties the
    // template and the document together for the view.
    auto* o =
        reinterpret_cast<OutputObjectRecord*>(static_cast<uint8_t*>(output) + kInstanceDataOffset);
    o->template_object = root;
    o->document = document;
    // Static, because the record keeps a pointer to these characters after the constructor has
    // returned. The length leaves out the terminator: 8 - 1 = 7.
    static constexpr char kDevice[] = "ACTIVEX";
    o->device = CountedText{sizeof kDevice - 1, kDevice};
  }
  ~Fixture() {
    // The string goes first, while the document that holds its pointer still exists. The output
    // object is then destroyed before the document and the template it points to.
    delete doc_of(document)->rendered;
    for (void* x : {output, document, data, root}) host::object_destroy(x);
  }
};

// A generic-document graph view of the fixture's graph, data and output.
void* new_view(const Fixture& f) {
  void* view = nullptr;
  host::object_new("GENDOC", "graph_view", &view);
  GraphViewHostFields* h = graph_view_host(graph_view_instance(view));
  // The trace pointer is aimed at a word inside the view's own instance, so it stays valid exactly
  // as long as the view does.
  h->trace_flags = &h->trace_word;
  // Data, template and output still belong to the fixture, which destroys them itself. A view must
  // be destroyed before its fixture goes.
  h->view_data = f.data;
  h->graph_template = f.root;
  h->output_object = f.output;
  return view;
}

// The view's set-up, its writes of 1,000 rows and its destroy.
void BM_GraphViewDescription(benchmark::State& state) {
  Fixture f(static_cast<size_t>(state.range(0)));
  host::GraphData* d = host::graph_data_of(f.data);
  // Declared outside the loop so that one buffer serves all batches and iterations.
  std::vector<uint8_t> records;
  for (auto _ : state) {
    void* view = new_view(f);
    if (call(view, MID_VIEW_INIT, {arg_object(ARG_MAIN, nullptr)}) < 0) {
      state.SkipWithError("set-up failed");
      break;
    }
    // The position moves on before the write call, because the last argument is worked out from
    // the new value. With 100,000 rows the final batch takes it from 99,000 to 100,000 and passes
    // 1; the 99 batches before pass 0. A table without rows would make no write call.
    for (size_t first = 0; first < d->rows.size();) {
      const size_t n = std::min(d->rows.size() - first, static_cast<size_t>(kBatch));
      host::graph_data_records(d, first, n, &records);
      first += n;
      call(view, MID_VIEW_WRITE,
           {arg_pointer(ARG_MAIN, records.data()), arg_int(ARG_MAIN, static_cast<int32_t>(n)),
            arg_int(ARG_MAIN, first >= d->rows.size() ? 1 : 0)});
    }
    // Destroyed inside the loop, so tearing the view down is part of the measured time.
    host::object_destroy(view);
  }
  // The document outlives the iterations and its count keeps growing, hence the division to get
  // events per view.
  state.counters["events"] =
      static_cast<double>(doc_of(f.document)->events) / static_cast<double>(state.iterations());
}

// The same XML written straight from the rows.
void BM_HandWrittenXml(benchmark::State& state) {
  Fixture f(static_cast<size_t>(state.range(0)));
  host::GraphData* d = host::graph_data_of(f.data);
  size_t length = 0;
  for (auto _ : state) {
    std::string out =
        "<GraphRADIdedud>\n<GraphData>\n<IQGraphData id=\"Data0\">\n<EmbeddedData>\n"
        "<Variables>\n";
    for (size_t c = 0; c < std::size(kColumns); ++c) {
      out += "<Variable id=\"";
      // The id is the column name followed by its role kind. Column 6 has 6 % 4 = 2, so kind 9,
      // which gives Temperature9.
      out += kColumns[c].name + std::to_string(kRoles[c % 4]);
      out += "\" name=\"";
      out += kColumns[c].name;
      out += "\" kind=\"";
      out += kColumns[c].text ? "String" : "Numeric";
      out += "\"></Variable>\n";
    }
    out += "</Variables>\n<ValuesList>\n";
    char number[64];
    for (const std::vector<host::GraphValue>& row : d->rows) {
      out += "<DataModelValues>\n";
      for (size_t c = 0; c < row.size(); ++c) {
        out += "<DataModelValue value=\"";
        if (row[c].is_text) {
          out += host::xml_escape(row[c].text);
        } else {
          // The format pads on the right to 32 characters: 3.25 is written as four characters and
          // 28 blanks. The return value is thus the length to append, and 64 bytes leave ample
          // room.
          const int n = std::snprintf(number, sizeof number, "%-32g", row[c].number);
          out.append(number, static_cast<size_t>(n));
        }
        out += "\"></DataModelValue>\n";
      }
      out += "</DataModelValues>\n";
    }
    out += "</ValuesList>\n</EmbeddedData>\n</IQGraphData>\n</GraphData>\n</GraphRADIdedud>\n";
    // The text is built anew in each iteration, so the counter shows the size of one document and
    // needs no division.
    length = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(length);
}

// --- annotations.

void put_variable(void* set, const char* name, ArgRecord value) {
  ArgRecord put[2] = {arg_text(ARG_ENTRY_NAME, name, static_cast<uint32_t>(std::strlen(name))),
                      value};
  // The key is replaced here, which is why callers may build their value with key 0.
  put[1].key = ARG_VALUE;
  invoke_method(set, nullptr, MID_PUT, 2, put);
}

// Observations of ten variables each, every 50th a BREAK.
void* annotations(size_t n) {
  void* list = nullptr;
  host::object_new("collection", "list", &list);
  static const char* kColours[] = {"red", "blue", "green", "black"};
  for (size_t i = 0; i < n; ++i) {
    void* set = nullptr;
    host::object_new("collection", "associativeArray", &set);
    // Rows 49, 99 and so on become BREAK, which makes 200 among 10,000. They are all odd, so they
    // displace Draw rows: 5,000 Label and 4,800 Draw remain.
    if (i % 50 == 49) {
      put_variable(set, "FUNCTION", arg_text(0, "BREAK"));
      put_variable(set, "AXIS", arg_int(0, 0));
    } else {
      const bool label = i % 2 == 0;
      put_variable(set, "FUNCTION", arg_text(0, label ? "Label" : "Draw"));
      put_variable(set, "NFUNCTION", arg_int(0, label ? 1 : 3));
      put_variable(set, "XSYS", arg_flag(0, '2'));
      put_variable(set, "X", arg_double(0, static_cast<double>(i % 100) / 4));
      put_variable(set, "Y", arg_double(0, static_cast<double>(i % 37)));
      put_variable(set, "LINE", arg_double(0, 2));
      put_variable(set, "SIZE", arg_double(0, 1.5));
      put_variable(set, "POSITION", arg_flag(0, '5'));
      put_variable(set, "TEXT", arg_text(0, "North & South"));
      // Since labels fall on even numbers, they get red or green, and the draws blue or black.
      put_variable(set, "COLOR", arg_text(0, kColours[i % 4]));
    }
    ArgRecord item = arg_object(ARG_ITEM, set);
    invoke_method(list, nullptr, MID_PUT, 1, &item);
  }
  return list;
}

// A set-up view whose plot (chart 1) keeps n observations.
struct AnnotationFixture : Fixture {
  void* view = nullptr;
  void* list = nullptr;
  // One data row is enough for the base, as these runs vary the number of observations and not of
  // rows.
  explicit AnnotationFixture(size_t n) : Fixture(1) {
    view = new_view(*this);
    GraphViewInstance* v = graph_view_instance(view);
    call(view, MID_VIEW_INIT, {arg_object(ARG_MAIN, nullptr)});
    list = annotations(n);
    ArgRecord sets = arg_object(GA_PROPERTY_SETS, list);
    // The chart is reached through the view's own table, which is read after MID_VIEW_INIT has
    // run. Index 1 is the second chart of graph_template, the plot.
    object_set_attributes(v->base.charts[1].chart, 1, &sets);
  }
  // This body runs before the base destructor, so the view goes while the document, data and
  // template it refers to still exist.
  ~AnnotationFixture() { host::object_destroy(view); }
};

void BM_Annotations(benchmark::State& state) {
  AnnotationFixture f(static_cast<size_t>(state.range(0)));
  CountDoc* d = doc_of(f.document);
  // Drops the events counted during set-up, so that the counter covers the loop alone.
  d->events = 0;
  for (auto _ : state) {
    // Both modes run in one iteration, matching the two passes of the hand-written loop.
    for (int32_t mode : {1, 0}) {
      if (call(f.view, MID_GV_ANNOTATIONS,
               {arg_int(0, mode), arg_int(0, 1), arg_int(0, 1), arg_int(0, 1)}) < 0) {
        state.SkipWithError("the annotations failed");
        return;
      }
    }
  }
  state.counters["events"] =
      static_cast<double>(d->events) / static_cast<double>(state.iterations());
}

// The variables a hand-written loop asks every observation for, in order.
constexpr const char* kVariables[] = {
    "NFUNCTION", "WHEN",  "XSYS",    "YSYS", "ZSYS",  "HSYS",     "X",
    "XC",        "Y",     "YC",      "Z",    "GROUP", "MIDPOINT", "SUBGROUP",
    "ANGLE",     "LINE",  "ROTATE",  "SIZE", "WIDTH", "POSITION", "TEXT",
    "STYLE",     "COLOR", "CBORDER", "CBOX", "HTML",  "IMGPATH",  "FUNCTION"};

// Reads the same observations through the same collection calls and makes
// the same pairs (numbers as "%-32g", colours through the view's 1409) into
// the same attribute list, firing one event per element.
void BM_HandWrittenAnnotations(benchmark::State& state) {
  AnnotationFixture f(static_cast<size_t>(state.range(0)));
  CountDoc* d = doc_of(f.document);
  GraphViewInstance* v = graph_view_instance(f.view);
  // This list belongs to the view and is borrowed here. It must be empty when an event's pairs are
  // gathered, which the clear at the end of the event lambda ensures.
  void* pairs = v->gendoc.attribute_list;
  d->events = 0;
  ArgRecord n = arg_empty(ATTR_ITEM_COUNT, AT_INT);
  object_get_attributes(f.list, 1, &n);
  const auto put = [&](std::string_view name, std::string_view value) {
    ArgRecord pair[2] = {arg_text(ARG_MAIN, name.data(), static_cast<uint32_t>(name.size())),
                         arg_text(ARG_MAIN, value.data(), static_cast<uint32_t>(value.size()))};
    invoke_method(pairs, nullptr, MID_PUT, 2, pair);
  };
  const auto event = [&](std::string_view name) {
    ArgRecord e[2] = {arg_text(ARG_MAIN, name.data(), static_cast<uint32_t>(name.size())),
                      arg_handle(ARG_ATTRIBUTE_LIST, pairs)};
    invoke_method(f.document, nullptr, MID_EVENT, 2, e);
    invoke_method(pairs, nullptr, MID_CLEAR, 0, nullptr);
  };
  for (auto _ : state) {
    for (int pass = 0; pass < 2; ++pass) {
      int32_t group = 0;
      // Positions in the collection count from 1, so the bound is inclusive.
      for (int32_t i = 1; i <= n.as_int(); ++i) {
        ArgRecord g[2] = {arg_int(ARG_MAIN, i), arg_empty(ARG_MAIN, AT_OBJECT)};
        invoke_method(f.list, nullptr, MID_GET, 2, g);
        void* o = g[1].as_ptr();
        bool split = false;
        for (const char* name : kVariables) {
          ArgRecord r[2] = {arg_text(ARG_MAIN, name), arg_empty(ARG_MAIN, AT_NONE)};
          // A negative status means that the observation lacks the variable. Pass 0 still asks for
          // all of them but puts no pairs here; it looks at nothing but FUNCTION, to find where a
          // group starts.
          if (invoke_method(o, nullptr, MID_GET, 2, r) < 0 || pass == 0) {
            if (pass == 0 && std::strcmp(name, "FUNCTION") == 0 && r[1].type == AT_TEXT)
              split = r[1].text_length() >= 5 && std::memcmp(r[1].text(), "BREAK", 5) == 0;
            continue;
          }
          char text[64];
          if (r[1].type == AT_DOUBLE) {
            const int k = std::snprintf(text, sizeof text, "%-32g", r[1].as_double());
            put(name, {text, static_cast<size_t>(k)});
          } else if (r[1].type == AT_FLAG) {
            text[0] = static_cast<char>(r[1].value.flag);
            put(name, {text, 1});
          } else if (r[1].type == AT_TEXT && std::strcmp(name, "COLOR") == 0) {
            // The buffer is offered with room for 40 characters, and the length actually written
            // is read back from cx[1]. The colour gets the key ARG_MAIN because it still carries
            // the one it came with.
            ArgRecord cx[2] = {r[1], arg_text(ARG_MAIN, text, 40)};
            cx[0].key = ARG_MAIN;
            invoke_method(f.view, nullptr, MID_GV_COLOUR_TO_CX, 2, cx);
            put("Color", {text, cx[1].text_length()});
          } else if (r[1].type == AT_TEXT && std::strcmp(name, "FUNCTION") != 0) {
            put(name, {r[1].text(), r[1].text_length()});
          }
        }
        if (pass == 0) {
          // A group starts at the first observation and at each BREAK: Anno0 at position 1, Anno1
          // at position 50. For 10,000 observations that is 201 association events, and with the
          // 10,000 element events of pass 1 an iteration fires 10,201.
          if (split || i == 1) {
            char id[24];
            const int k = std::snprintf(id, sizeof id, "Anno%d", group++);
            put("AnnoID", {id, static_cast<size_t>(k)});
            put("ChartID", "Chart0");
            event("AnnotationAssociation");
          }
        } else {
          event("AnnotationElement");
        }
      }
    }
  }
  state.counters["events"] =
      static_cast<double>(d->events) / static_cast<double>(state.iterations());
}

// The second size doubles the first in all four benchmarks, so the two times show whether the cost
// grows in step with the input.
BENCHMARK(BM_GraphViewDescription)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandWrittenXml)->Arg(100000)->Arg(200000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Annotations)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandWrittenAnnotations)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qor

BENCHMARK_MAIN();
