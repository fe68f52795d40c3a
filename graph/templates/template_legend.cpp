/*
 * Registers the LEGEND, LEGENDENTRY and LEGENDVALUE template classes under TEMPLATE.TEMPLATE.
 * LEGEND alone gets fields of its own here: an array of entry names and its count, which create
 * publishes as attributes and the add-entry method extends. Adding an entry creates a LegendEntry
 * template, names it, nests it in the legend and then records the name, so the names and the
 * nested entries grow together. The two other classes work through shared template and
 * pass-through methods.
 */
#include "graph/templates/template_legend.h"

#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "graph/templates/template_frame.h"
#include "graph/templates/template_graph_store.h"
#include "graph_bare_grammar.h"
#include "graph_legend_grammar.h"
#include "graph_legendvalue_grammar.h"

namespace qor::graph {
namespace {

Status template_legend_create(void* first, const BindingData* data, int32_t method, int32_t count,
                              ArgRecord* args) {
  void* legend = nullptr;
  Status s = create_through_parent(first, data, count, args, &legend);
  if (s < 0) return s;
  s = graph_wrap_grammar(legend, &template_legend_grammar);
  LegendFields* f = graph_fields<LegendFields>(legend);
  // The count goes in as a number and has to be set again after each new entry. The names go in as
  // the address of the array inside the instance, so later entries show through it.
  if (s >= 0) s = graph_set(legend, arg_int(-GA_LEGEND_COUNT_OWN, f->count));
  if (s >= 0) s = graph_set(legend, arg_pointer(-GA_LEGEND_NAMES, f->names));
  if (s >= 0) graph_trace(legend, method, "Entered.");
  graph_trace(legend, method, "Exited.");
  return s;
}

// 2814: [0] out, [1] the entry's name. A full legend refuses before it
// creates anything.
Status template_legend_add_entry(void* legend, const BindingData*, int32_t, int32_t count,
                                 ArgRecord* args) {
  if (args == nullptr || count < 2) return ST_ARG_REJECTED;
  LegendFields* f = graph_fields<LegendFields>(legend);
  if (f->count >= kLegendMaxEntries) return ST_LEGEND_FULL;
  HostString* name = nullptr;
  if (args[1].type == AT_STRING) {
    name = static_cast<HostString*>(args[1].as_ptr());
  } else if (args[1].type == AT_TEXT) {
    name = graph_string(args[1].text(), args[1].text_length());
  }
  // A name of another type, or a text that gave no string, ends here before an entry exists.
  if (name == nullptr) return ST_ARG_REJECTED;
  void* entry = nullptr;
  Status s = graph_new_template("LegendEntry", graph_part(legend)->memory_context, &entry);
  if (s < 0) return s;
  s = graph_set(entry, arg_string(ARG_NAME, name));
  // Until the legend has nested the entry, this method still owns it and must destroy it on
  // failure.
  if (s < 0) {
    destroy_object(entry);
    return s;
  }
  ArgRecord nest[2] = {arg_string(0, name), arg_object(0, entry)};
  s = invoke_method(legend, nullptr, MID_ADD_NESTED, 2, nest);
  if (s < 0) {
    destroy_object(entry);
    return s;
  }
  // Recorded after the nesting succeeded, so a failure up to here leaves names and count as they
  // were. The check against kLegendMaxEntries above keeps this index inside the array.
  f->names[f->count++] = name;
  s = graph_set(legend, arg_int(-GA_LEGEND_COUNT_OWN, f->count));
  if (s >= 0) args[0] = arg_object(ARG_OUT_OBJECT, entry);
  return s;
}

constexpr MethodSpec kLegendMethods[] = {
    {MID_CREATE, &template_legend_create},
    {MID_SAVE, &template_legend_save},
    {MID_LOAD, &template_legend_load},
    {MID_GET_ATTRIBUTE, nullptr, MethodKind::DeclaredOnly},
    {MID_DESTROY, &method_destroy_pass_to_parent},
    {MID_LEGEND_ADD_ENTRY, &template_legend_add_entry},
    {MID_GRAMMAR_ACTION, &template_grammar_action_pass_to_parent}};
// The class spec below passes the count 7 as a literal, so a new method needs both numbers
// changed.
static_assert(std::size(kLegendMethods) == 7);

constexpr MethodSpec kLegendValueMethods[] = {
    {MID_CREATE, &template_create<&template_legendvalue_grammar>},
    {MID_SAVE, &method_save_pass_to_parent},
    {MID_LOAD, &method_load_pass_to_parent},
    {MID_GET_ATTRIBUTE, nullptr, MethodKind::DeclaredOnly},
    {MID_DESTROY, &method_destroy_pass_to_parent},
    {MID_GRAMMAR_ACTION, &template_grammar_action_pass_quiet}};

}  // namespace

Status template_legend_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec =
      graph_template_spec("LEGEND", "TEMPLATE.TEMPLATE", kLegendMethods, 7, kLegendSize);
  return class_define(request, kSpec);
}

Status template_legendentry_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec(
      "LEGENDENTRY", "TEMPLATE.TEMPLATE", kPassThroughMethods<&template_bare_grammar>, 6);
  return class_define(request, kSpec);
}

Status template_legendvalue_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec =
      graph_template_spec("LEGENDVALUE", "TEMPLATE.TEMPLATE", kLegendValueMethods, 6);
  return class_define(request, kSpec);
}

}  // namespace qor::graph
