/*
 * Defines chart data, which owns an ordered list of role objects, and the class of those roles.
 * Adding a role creates the object, fills it from the arguments and puts it into the list, and
 * clearing destroys the roles but keeps the list for further use. The count in the fields is
 * written again to its attribute after each change, so the two must be updated together.
 * Destruction clears the roles first, then destroys the list and last runs the parent's destroy.
 */
#include "graph/templates/template_chartdata.h"

#include "common/abi/vocabulary.h"
#include "common/invoke.h"
#include "graph/templates/template_frame.h"
#include "graph/templates/template_graph_store.h"
#include "graph_chartdata_grammar.h"
#include "graph_role_grammar.h"

namespace qor::graph {
namespace {

// Whoever changes role_count calls this afterwards, or readers of the attribute see the old
// number.
Status set_role_count(void* instance, ChartDataFields* f) {
  return graph_set(instance, arg_int(-GA_ROLE_COUNT, f->role_count));
}

Status template_chartdata_create(void* first, const BindingData* data, int32_t method,
                                 int32_t count, ArgRecord* args) {
  void* instance = nullptr;
  Status s = create_through_parent(first, data, count, args, &instance);
  if (s < 0) return s;
  graph_trace(instance, method, "Entered.");
  s = graph_wrap_grammar(instance, &template_chartdata_grammar);
  ChartDataFields* f = graph_fields<ChartDataFields>(instance);
  // The count is set to zero before it is written out, so the attribute agrees with the new, still
  // empty list.
  if (s >= 0) {
    f->role_count = 0;
    s = set_role_count(instance, f);
  }
  if (s >= 0) s = graph_new_list(graph_part(instance)->memory_context, &f->roles);
  if (s >= 0) s = graph_set(instance, arg_object(-GA_ROLE_LIST, f->roles));
  graph_trace(instance, method, "Exited.");
  return s;
}

// 1576: [0] out, [1] name, [2] role, [3] column.
Status template_chartdata_add_role(void* instance, const BindingData*, int32_t, int32_t count,
                                   ArgRecord* args) {
  // All four records must be present, since the first receives the result and the other three are
  // read without further tests.
  if (args == nullptr || count < 4) return ST_ARG_REJECTED;
  ChartDataFields* f = graph_fields<ChartDataFields>(instance);
  void* role = nullptr;
  Status s = graph_new_template("chartdatarole", nullptr, &role);
  if (s < 0) return s;
  // Name and column are copied so that the new keys do not alter the caller's records.
  ArgRecord name = args[1];
  name.key = ARG_NAME;
  ArgRecord column = args[3];
  column.key = GA_ROLE_COLUMN;
  s = graph_set(role, name);
  if (s >= 0) s = graph_set(role, arg_int(GA_ROLE, args[2].as_int()));
  if (s >= 0) s = graph_set(role, column);
  // Until this put succeeds the role belongs to this method alone, which is why a failure up to
  // here destroys it. Afterwards the list holds it and it must not be destroyed here.
  if (s >= 0) s = graph_list_put(f->roles, arg_object(0, role));
  if (s < 0) {
    destroy_object(role);
    return s;
  }
  ++f->role_count;
  s = set_role_count(instance, f);
  // The out record is written only when every step has succeeded; on failure the caller finds its
  // first argument unchanged.
  if (s >= 0) args[0] = arg_object(ARG_OUT_OBJECT, role);
  return s;
}

// 2533: destroys every role and empties the list.
Status template_chartdata_clear_roles(void* instance, const BindingData*, int32_t, int32_t,
                                      ArgRecord*) {
  ChartDataFields* f = graph_fields<ChartDataFields>(instance);
  // Without a list there is nothing to clear, and that counts as success, so destroy can call this
  // on an instance with no list.
  if (f->roles == nullptr) return ST_OK;
  const Status s = graph_list_empty(f->roles, true);
  if (s < 0) return s;
  // Reset only after the list has really been emptied; on failure the old count stays.
  f->role_count = 0;
  return set_role_count(instance, f);
}

Status template_chartdata_destroy(void* instance, const BindingData* data, int32_t, int32_t count,
                                  ArgRecord* args) {
  // The roles go first because destroying the list below does not ask for its items to be
  // destroyed. A failure stops here, before the list or the parent's part is touched.
  Status s = invoke_method(instance, nullptr, MID_CLEAR_ROLES, 0, nullptr);
  if (s < 0) return s;
  ChartDataFields* f = graph_fields<ChartDataFields>(instance);
  if (f->roles != nullptr) {
    s = destroy_object(f->roles);
    if (s < 0) return s;
    f->roles = nullptr;
  }
  destroy_through_parent(instance, data, count, args);
  return s;
}

constexpr MethodSpec kChartDataMethods[] = {
    {MID_CREATE, &template_chartdata_create},
    {MID_SAVE, &template_chartdata_save},
    {MID_LOAD, &template_chartdata_load},
    {MID_GET_ATTRIBUTE, nullptr, MethodKind::DeclaredOnly},
    {MID_DESTROY, &template_chartdata_destroy},
    {MID_GRAMMAR_ACTION, &template_grammar_action_pass_to_parent},
    {MID_CLEAR_ROLES, &template_chartdata_clear_roles},
    {MID_ADD_ROLE, &template_chartdata_add_role}};
// The spec below passes 8 as a literal and must follow this table.
static_assert(std::size(kChartDataMethods) == 8);

// Roles keep no fields of their own beyond the template part, so destroy can go straight to the
// parent.
constexpr MethodSpec kRoleMethods[] = {{MID_CREATE, &template_create<&template_role_grammar>},
                                       {MID_SAVE, &template_role_save},
                                       {MID_LOAD, &template_role_load},
                                       {MID_GET_ATTRIBUTE, nullptr, MethodKind::DeclaredOnly},
                                       {MID_DESTROY, &method_destroy_pass_to_parent},
                                       {MID_GRAMMAR_ACTION, &template_grammar_action_pass_quiet}};

}  // namespace

Status template_chartdata_define_class(ClassRequest* request) {
  // Without the larger size there would be no room for the role list and count behind the template
  // part.
  static constexpr ClassSpec kSpec =
      graph_template_spec("CHARTDATA", "TEMPLATE.TEMPLATE", kChartDataMethods, 8, kChartDataSize);
  return class_define(request, kSpec);
}

Status template_chartdatarole_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec =
      graph_template_spec("CHARTDATAROLE", "TEMPLATE.TEMPLATE", kRoleMethods, 6);
  return class_define(request, kSpec);
}

}  // namespace qor::graph
