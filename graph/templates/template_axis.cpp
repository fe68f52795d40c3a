/*
 * Defines the axis template, which keeps a list of reference lines, their count and a list of
 * values behind the common template data, and the reference line template, which has no fields of
 * its own. Creation builds both lists and sets them as attributes, attaching a line extends the
 * first list and its count, and destruction releases both before the parent takes its turn.
 * Attaching therefore depends on a creation that got as far as the list.
 */
#include "graph/templates/template_axis.h"

#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "graph/templates/template_frame.h"
#include "graph/templates/template_graph_store.h"
#include "graph_axis_grammar.h"
#include "graph_bare_grammar.h"

namespace qor::graph {
namespace {

Status template_axis_create(void* first, const BindingData* data, int32_t method, int32_t count,
                            ArgRecord* args) {
  // The instance exists only once the parent chain has made it, so tracing and field access have
  // to wait until after that call.
  void* axis = nullptr;
  Status s = create_through_parent(first, data, count, args, &axis);
  if (s < 0) return s;
  graph_trace(axis, method, "Entered.");
  s = graph_wrap_grammar(axis, &template_axis_grammar);
  AxisFields* f = graph_fields<AxisFields>(axis);
  void* memory = graph_part(axis)->memory_context;
  if (s >= 0) s = graph_set(axis, arg_int(-GA_REFLINE_COUNT, f->refline_count));
  // Each list must be in its field before the next step sets it as an attribute, and the first
  // negative status skips all later steps.
  if (s >= 0) s = graph_new_list(memory, &f->reflines);
  if (s >= 0) s = graph_set(axis, arg_object(-GA_REFLINE_LIST, f->reflines));
  if (s >= 0) s = graph_new_list(memory, &f->values);
  if (s >= 0) s = graph_set(axis, arg_object(-GA_AXIS_VALUES, f->values));
  graph_trace(axis, method, "Exited.");
  return s;
}

// 2727: [0] the reference line's name, [1] the reference line.
Status template_axis_attach_object(void* axis, const BindingData*, int32_t, int32_t count,
                                   ArgRecord* args) {
  // Unusable arguments give 1, which is not negative, so a caller testing for less than zero sees
  // no failure although nothing was attached.
  if (args == nullptr || count < 2 || args[1].as_ptr() == nullptr) return 1;
  const auto* name =
      args[0].type == AT_STRING ? static_cast<const HostString*>(args[0].as_ptr()) : nullptr;
  // The name may come as a host string or as plain text, and either form must be non-empty.
  const bool text = args[0].type == AT_TEXT && args[0].text_length() > 0;
  if ((name == nullptr || name->length == 0) && !text) return 1;
  // The key is changed on a copy, so the caller's record keeps its own.
  ArgRecord n = args[0];
  n.key = ARG_NAME;
  Status s = graph_set(args[1].as_ptr(), n);
  AxisFields* f = graph_fields<AxisFields>(axis);
  if (s >= 0) s = graph_list_put(f->reflines, arg_object(0, args[1].as_ptr()));
  if (s < 0) return s;
  // The count rises only after the list has taken the line, so two lines plus a failed put still
  // count as two.
  ++f->refline_count;
  return graph_set(axis, arg_int(-GA_REFLINE_COUNT, f->refline_count));
}

Status template_axis_destroy(void* axis, const BindingData* data, int32_t, int32_t count,
                             ArgRecord* args) {
  AxisFields* f = graph_fields<AxisFields>(axis);
  Status s = ST_OK;
  if (f->reflines != nullptr) {
    int32_t n = 0;
    graph_list_count(f->reflines, &n);
    f->refline_count = n;
    // Reference lines are objects and are destroyed with their list; the values are doubles, so
    // that list is released without touching its items.
    s = graph_list_release(f->reflines, true);
    if (s < 0) return s;
    // Clearing the field once the list is gone keeps a repeated destroy from releasing it again.
    f->reflines = nullptr;
  }
  if (f->values != nullptr) {
    s = graph_list_release(f->values, false);
    if (s < 0) return s;
    f->values = nullptr;
  }
  destroy_through_parent(axis, data, count, args);
  return s;
}

constexpr MethodSpec kAxisMethods[] = {
    {MID_CREATE, &template_axis_create},
    {MID_SAVE, &template_axis_save},
    {MID_LOAD, &template_axis_load},
    {MID_GET_ATTRIBUTE, nullptr, MethodKind::DeclaredOnly},
    {MID_DESTROY, &template_axis_destroy},
    {MID_GRAMMAR_ACTION, &template_grammar_action_pass_to_parent},
    {MID_AXIS_ATTACH_OBJECT, &template_axis_attach_object}};
// The class spec below repeats this count as a literal, so a new method needs both numbers
// changed.
static_assert(std::size(kAxisMethods) == 7);

}  // namespace

Status template_axis_define_class(ClassRequest* request) {
  // The size is passed because the axis has fields beyond TemplatePart.
  static constexpr ClassSpec kSpec =
      graph_template_spec("AXIS", "TEMPLATE.TEMPLATE", kAxisMethods, 7, kAxisSize);
  return class_define(request, kSpec);
}

Status template_refline_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = graph_template_spec(
      "REFLINE", "TEMPLATE.TEMPLATE", kPassThroughMethods<&template_bare_grammar>, 6);
  return class_define(request, kSpec);
}

}  // namespace qor::graph
