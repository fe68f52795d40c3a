/*
 * Implements the root object of a graph tree, which holds seven lists of child objects. Create
 * makes the lists empty and publishes each list and its count as attributes; the add and attach
 * methods append a child and republish the count. Save and load come from the store code and work
 * on the same field block. The load_pool field separates a root built in memory from a loaded one,
 * and destroy uses it to decide how the children are freed. The method table at the end ties these
 * functions to their method numbers for registration.
 */
#include "graph/templates/template_graph.h"

#include <cstring>

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "graph/templates/template_frame.h"
#include "graph/templates/template_graph_store.h"
#include "graph/templates/template_symbols.h"
#include "graph_root_grammar.h"

namespace qor::graph {
namespace {

constexpr char kViewFamily[] = "graph_view";

// One row ties a member of the field block to the attribute ids of its list and count. Create and
// destroy both loop over these rows, so a list without a row would be neither made nor released.
struct ListIds {
  GraphList GraphRootFields::*field;
  int16_t list_id;
  int16_t count_id;
};
constexpr ListIds kLists[] = {
    {&GraphRootFields::charts, GA_CHART_LIST, GA_CHART_COUNT},
    {&GraphRootFields::chart_data, GA_CHART_DATA_LIST, GA_CHART_DATA_COUNT},
    {&GraphRootFields::axes, GA_AXIS_LIST, GA_AXIS_COUNT},
    {&GraphRootFields::legends, GA_LEGEND_LIST, GA_LEGEND_COUNT},
    {&GraphRootFields::patterns, GA_PATTERN_LIST, GA_PATTERN_COUNT},
    {&GraphRootFields::patterns2, GA_PATTERN2_LIST, GA_PATTERN2_COUNT},
    {&GraphRootFields::symbols, GA_SYMBOL_LIST, GA_SYMBOL_COUNT}};

// The id goes out negated, the hidden form of an attribute id: 1772 would be sent as -1772.
Status set_count(void* root, int16_t id, int16_t count) {
  return graph_set(root, arg_int(static_cast<int16_t>(-id), count));
}

Status template_graph_create(void* first, const BindingData* data, int32_t method, int32_t count,
                             ArgRecord* args) {
  void* root = nullptr;
  Status s = create_through_parent(first, data, count, args, &root);
  if (s < 0) return s;
  s = graph_wrap_grammar(root, &template_root_grammar);
  if (s < 0) return s;
  GraphRootFields* f = graph_fields<GraphRootFields>(root);
  void* memory = graph_part(root)->memory_context;
  s = graph_set(root, arg_text(GA_VIEW_FAMILY, kViewFamily));
  // Each list: its count attribute, the list, the list attribute.
  for (const ListIds& l : kLists) {
    // Stops on a failed family attribute as well as on a failure in an earlier list.
    if (s < 0) break;
    GraphList& g = f->*l.field;
    s = set_count(root, l.count_id, g.count);
    if (s >= 0) s = graph_new_list(memory, &g.list);
    if (s >= 0) s = graph_set(root, arg_object(static_cast<int16_t>(-l.list_id), g.list));
  }
  // The trace flags live in the instance, so tracing can start only after the parent's create has
  // made it.
  if (s >= 0) graph_trace(root, method, "Entered.");
  graph_trace(root, method, "Exited.");
  return s;
}

// Appends a child to one of the root's lists and refreshes its count.
Status append_child(void* root, GraphList& g, int16_t count_id, void* child) {
  Status s = graph_list_put(g.list, arg_object(0, child));
  if (s < 0) return s;
  // Counted only after the list has taken the child, so a failed put leaves count and list in
  // step.
  ++g.count;
  return set_count(root, count_id, g.count);
}

// A child made before a later step failed is destroyed, not left unattached.
Status add_child(void* root, GraphList& g, int16_t count_id, const char* class_name,
                 uint32_t class_length, const ArgRecord* name, const int32_t* kind,
                 ArgRecord* out) {
  void* child = nullptr;
  Status s = graph_new_object("template", class_name, class_length, nullptr, &child);
  if (s < 0) return s;
  // The name record is copied before its key changes, so the caller's argument array stays as it
  // came.
  ArgRecord n = *name;
  n.key = ARG_NAME;
  s = graph_set(child, n);
  if (s >= 0 && kind != nullptr) s = graph_set(child, arg_int(GA_CHART_KIND, *kind));
  if (s >= 0) s = graph_list_put(g.list, arg_object(0, child));
  if (s < 0) {
    destroy_object(child);
    return s;
  }
  // From here on the list holds the child, so a failure to publish the count no longer destroys
  // it.
  ++g.count;
  s = set_count(root, count_id, g.count);
  if (s >= 0) *out = arg_object(ARG_OUT_OBJECT, child);
  return s;
}

// 1428: [0] out, [1] name, [2] kind. A kind outside 0 to 14 names no class.
Status template_graph_add_chart(void* root, const BindingData*, int32_t, int32_t count,
                                ArgRecord* args) {
  if (args == nullptr || count < 3) return ST_ARG_REJECTED;
  const int32_t kind = args[2].as_int();
  // The range test runs before the table is indexed, so a negative or too large kind never reaches
  // kChartKinds.
  const char* cls = kind >= 0 && kind < static_cast<int32_t>(std::size(kChartKinds))
                        ? kChartKinds[kind].class_name
                        : "";
  GraphRootFields* f = graph_fields<GraphRootFields>(root);
  return add_child(root, f->charts, GA_CHART_COUNT, cls, static_cast<uint32_t>(std::strlen(cls)),
                   &args[1], &kind, &args[0]);
}

// 1429: [0] out, [1] name.
Status template_graph_add_chart_data(void* root, const BindingData*, int32_t, int32_t count,
                                     ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  GraphRootFields* f = graph_fields<GraphRootFields>(root);
  return add_child(root, f->chart_data, GA_CHART_DATA_COUNT, "chartdata", 9, &args[1], nullptr,
                   &args[0]);
}

// A name may arrive as a host string or as plain text; a record of another type counts as empty.
bool empty_name(const ArgRecord& r) {
  if (r.type == AT_STRING) {
    const auto* s = static_cast<const HostString*>(r.as_ptr());
    return s == nullptr || s->length == 0;
  }
  if (r.type == AT_TEXT) return r.address == nullptr || r.text_length() == 0;
  return true;
}

// Takes an existing child, with its name in args[0] and the object in args[1]. Missing or empty
// input returns 1 and changes nothing. When a step fails the child is not destroyed, unlike in
// add_child, which made its child itself.
Status attach(void* root, GraphList& g, int16_t count_id, int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 2 || empty_name(args[0]) || args[1].as_ptr() == nullptr) return 1;
  ArgRecord n = args[0];
  n.key = ARG_NAME;
  Status s = graph_set(args[1].as_ptr(), n);
  if (s < 0) return s;
  return append_child(root, g, count_id, args[1].as_ptr());
}

Status template_graph_attach_axis(void* root, const BindingData*, int32_t, int32_t count,
                                  ArgRecord* args) {
  return attach(root, graph_fields<GraphRootFields>(root)->axes, GA_AXIS_COUNT, count, args);
}

Status template_graph_attach_legend(void* root, const BindingData*, int32_t, int32_t count,
                                    ArgRecord* args) {
  return attach(root, graph_fields<GraphRootFields>(root)->legends, GA_LEGEND_COUNT, count, args);
}

// 4: a built root destroys its children; a loaded root's children go with
// its load pool.
Status template_graph_destroy(void* root, const BindingData* data, int32_t method, int32_t count,
                              ArgRecord* args) {
  graph_trace(root, method, "Entered.");
  GraphRootFields* f = graph_fields<GraphRootFields>(root);
  const bool loaded = f->load_pool != nullptr;
  Status s = ST_OK;
  for (const ListIds& l : kLists) {
    GraphList& g = f->*l.field;
    if (g.list == nullptr) continue;
    if (!loaded) {
      int32_t n = 0;
      graph_list_count(g.list, &n);
      g.count = static_cast<int16_t>(n);
    }
    // Items are destroyed with the list only in a built root. In a loaded root they live in the
    // pool, which is destroyed below.
    s = graph_list_release(g.list, !loaded);
    if (s < 0) break;
    // Cleared at once, so a destroy repeated after a later list failed does not release this one
    // twice.
    g.list = nullptr;
  }
  // The pool goes after the lists, so no list is left pointing at freed children.
  if (s >= 0 && loaded) {
    s = host_heap_pool_destroy(f->load_pool);
    f->load_pool = nullptr;
  }
  graph_trace(root, method, "Exited.");
  // A failed release returns before the parent's destroy, so the instance and its remaining lists
  // still exist.
  if (s < 0) return s;
  // The base template's destroy releases the base block (its callbacks,
  // lists and the instance itself) in both forms.
  destroy_through_parent(root, data, count, args);
  return s;
}

constexpr MethodSpec kMethods[] = {{MID_CREATE, &template_graph_create},
                                   {MID_SAVE, &template_graph_save},
                                   {MID_LOAD, &template_graph_load},
                                   {MID_GET_ATTRIBUTE, nullptr, MethodKind::DeclaredOnly},
                                   {MID_DESTROY, &template_graph_destroy},
                                   {MID_GRAMMAR_ACTION, &template_grammar_action_pass_to_parent},
                                   {MID_RETURN_ZERO, &method_return_zero},
                                   {MID_ADD_CHART, &template_graph_add_chart},
                                   {MID_ADD_CHART_DATA, &template_graph_add_chart_data},
                                   {MID_ATTACH_AXIS, &template_graph_attach_axis},
                                   {MID_ATTACH_LEGEND, &template_graph_attach_legend},
                                   {MID_ADD_PATTERN, &template_graph_add_pattern},
                                   {MID_ADD_SYMBOL, &template_graph_add_symbol}};
// The spec below passes 13 as a plain number. A new row must change both places, and this check
// stops the build if the table alone grows.
static_assert(std::size(kMethods) == 13);

}  // namespace

Status template_graph_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec =
      graph_template_spec("GRAPH", "TEMPLATE.TEMPLATE", kMethods, 13, kGraphRootSize);
  return class_define(request, kSpec);
}

}  // namespace qor::graph
