/*
 * Turns the statements of a statistical graph template into charts, chart data, roles, axes and a
 * legend, and keeps a token list from which the definition is written back. The grammar action
 * runs once per parse step and run_step picks the handler. Handlers share StatgraphFields: the
 * current chart and chart data, the role slots and the name counters. Role steps fill slots that
 * finish_roles turns into roles. At a statement's end the finish method reads the options back
 * from the chart or legend, records them and sets the drawing attributes.
 */
#include "graph/templates/template_statgraph.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "common/abi/parse.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "graph/templates/template_frame.h"
#include "graph/templates/template_graph_store.h"
#include "graph_statgraph_grammar.h"

namespace qor::graph {

// The fields start right after GraphRootFields in the same block, so this is valid on STATGRAPH
// instances alone, whose size kStatgraphSize has to cover both parts.
StatgraphFields* statgraph_fields(void* instance) {
  return reinterpret_cast<StatgraphFields*>(
      reinterpret_cast<uint8_t*>(graph_fields<GraphRootFields>(instance)) +
      sizeof(GraphRootFields));
}

namespace {

// Statement kinds, set by the statement keyword.
enum StatementKind : int32_t {
  SK_NONE = 0,
  SK_ACFPLOT = 1,
  SK_LINEPLOT = 2,
  SK_SCATTERPLOT = 3,
  SK_VECTORPLOT = 4,
  SK_SURFACE = 5,
  SK_CONTOUR = 6,
  SK_HISTOGRAM = 7,
  SK_STEPPLOT = 8,
  SK_INSET = 9,
  SK_GTITLE = 10,
  SK_OBJECTPATH = 11,
};

// The keywords in the order they are compared, each over its own length.
struct Keyword {
  const char* text;
  StatementKind kind;
};
// statement_keyword tests whether the token starts with the text given here, so HISTOGRAMS would
// count as HISTOGRAM. No entry is a prefix of another; a new one that starts with an existing text
// has to stand before it.
constexpr Keyword kKeywords[] = {{"ACFPLOT", SK_ACFPLOT},       {"OBJECTPATH", SK_OBJECTPATH},
                                 {"LINEPLOT", SK_LINEPLOT},     {"SCATTERPLOT", SK_SCATTERPLOT},
                                 {"VECTORPLOT", SK_VECTORPLOT}, {"STEPPLOT", SK_STEPPLOT},
                                 {"SURFACE", SK_SURFACE},       {"CONTOUR", SK_CONTOUR},
                                 {"HISTOGRAM", SK_HISTOGRAM},   {"INSET", SK_INSET},
                                 {"GTITLE", SK_GTITLE}};

// ChartType of the chart a plot statement makes (0: none).
constexpr int32_t kChartTypeOf[] = {0, 1, 1, 1, 1, 4, 3, 2, 1, 0, 0, 0};
// statement_keyword indexes the table by statement kind, so it needs a value for each kind up to
// the highest, SK_OBJECTPATH. For example SK_SURFACE (5) gives 4 and SK_HISTOGRAM (7) gives 2.
static_assert(std::size(kChartTypeOf) == SK_OBJECTPATH + 1);

// Role kinds (ChartRole).
constexpr int32_t kRoleCategory = 1, kRoleSeries = 2, kRoleSubgroup = 4, kRoleResponse = 9,
                  kRoleLabel = 18, kRoleLegend = 19;
// Slots 0 to 2 double as indexes into f->axes; the class slot has no axis.
constexpr int kSlotX = 0, kSlotY = 1, kSlotZ = 2, kSlotClass = 3;

// The grammar's own operations.
constexpr int16_t OP_START = 2, OP_END = 3, OP_ATTRIBUTE = 4, OP_KEYWORD = 13, OP_ROLES = 14,
                  OP_EXPRESSION = 15, OP_INSET_VALUES = 16, OP_TITLE = 17, OP_PATHS = 18,
                  OP_INSET_OPTION = 19, OP_LABELS = 20;

// Bit of statement_flags telling that the current statement's slash is already in the token list.
// It is cleared at the start and at the end of a statement.
constexpr uint8_t kSlashInList = 0x80;
constexpr int32_t kKeywordMax = 31;
constexpr int32_t kTitleMax = 50;

// The data of one grammar action, unpacked once by the grammar action method and handed to the
// handlers. sub is the first operand of the action record, or 0 when the record has none.
struct Step {
  void* instance = nullptr;
  StatgraphFields* f = nullptr;
  ParseContext* context = nullptr;
  Token* token = nullptr;
  const ActionRecord* record = nullptr;
  int32_t count = 0;
  ArgRecord* args = nullptr;
  int16_t sub = 0;
};

void* pool_of(void* instance) {
  return graph_part(instance)->string_pool;
}

HostString* text_value(void* instance, std::string_view text) {
  return host_string_new(pool_of(instance), text.data(), static_cast<uint32_t>(text.size()));
}

std::string_view view(const HostString* s) {
  return s != nullptr ? std::string_view(s->text, s->length) : std::string_view();
}

// Works on a copy, because the views passed in point into tokens or pooled strings that other code
// still reads.
std::string upper(std::string_view text) {
  std::string u(text);
  if (!u.empty()) host_text_upper(u.data(), static_cast<int32_t>(u.size()));
  return u;
}

// name_counter is one series shared by chart data, axes and the legend, and role values use up
// numbers too. With the counter at 0, a new chart data, two role values and then the X and Y axes
// give ChartData0, XAxis3 and YAxis4.
std::string numbered(const char* prefix, int32_t n) {
  return prefix + std::to_string(n);
}

// --- the source token list

Status append_value(StatgraphFields* f, HostString* value) {
  if (value == nullptr) return ST_NO_MEMORY;
  return graph_list_put(f->tokens, arg_string(0, value));
}

Status append_token(void* instance, std::string_view text) {
  StatgraphFields* f = statgraph_fields(instance);
  return append_value(
      f, host_string_intern(pool_of(instance), text.data(), static_cast<uint32_t>(text.size())));
}

int32_t token_count(StatgraphFields* f) {
  int32_t n = 0;
  graph_list_count(f->tokens, &n);
  return n;
}

// The statement's "/", once: appended, or inserted at `position`.
Status source_slash(StatgraphFields* f, int32_t position = 0) {
  // option_head and source_options both add the slash through this function, and the flag makes
  // the second request do nothing, so a statement gets one slash.
  if ((f->statement_flags & kSlashInList) != 0) return ST_OK;
  f->statement_flags |= kSlashInList;
  if (position <= 0) return append_value(f, f->slash);
  ArgRecord put[2] = {arg_string(ARG_ITEM, f->slash), arg_int(ARG_INDEX, position)};
  return invoke_method(f->tokens, nullptr, MID_PUT, 2, put);
}

// A value as it reads back: a quoted text that is not a plain name keeps its
// quotes, anything else is its value text.
Status append_value_token(void* instance, const Token* t, std::string_view value) {
  if (t->kind == TK_QUOTED &&
      host_text_needs_quotes(value.data(), static_cast<int32_t>(value.size())) != 0) {
    return append_token(instance, std::string_view(t->raw, static_cast<size_t>(t->raw_length)));
  }
  return append_token(instance, value);
}

std::string_view token_value(Token* t) {
  const char* text = nullptr;
  int32_t length = 0;
  if (host_token_text(t, &text, &length) < 0 || text == nullptr) return {};
  return {text, static_cast<size_t>(length)};
}

std::string_view token_raw(const Token* t) {
  return {t->raw, static_cast<size_t>(t->raw_length)};
}

// The failure is marked in the context and not in a status, so a handler that calls this can
// return ST_OK. The text goes through %s so that a percent sign in it is not taken as a format.
void log_error(ParseContext* context, const char* text) {
  host_log_printf("%s", text);
  if (context != nullptr) context->error = 1;
}

// Gives the rest of the statement up: the engine goes on after its ";".
void refuse_statement(const Step& s, const char* text) {
  log_error(s.context, text);
  host_tokens_skip_statement(s.context->track, -1, 0);
}

// --- the tree

Status new_chart_data(const Step& s, bool inset) {
  StatgraphFields* f = s.f;
  const std::string name = numbered("ChartData", f->name_counter++);
  ArgRecord args[2] = {arg_object(ARG_OUT_OBJECT, nullptr),
                       arg_string(ARG_NAME, text_value(s.instance, name))};
  Status st = invoke_method(s.instance, nullptr, MID_ADD_CHART_DATA, 2, args);
  if (st < 0) return st;
  f->chart_data = args[0].as_ptr();
  if (inset && f->chart_data != nullptr) st = graph_set(f->chart_data, arg_int(GA_CHART_KIND, 2));
  return st;
}

Status make_legend(void* instance) {
  StatgraphFields* f = statgraph_fields(instance);
  if (f->legend != nullptr) return ST_OK;
  const std::string name = numbered("Legend", f->name_counter++);
  HostString* n = text_value(instance, name);
  void* legend = nullptr;
  Status s = graph_new_template("Legend", graph_part(instance)->memory_context, &legend);
  if (s < 0) return s;
  ArgRecord attach[2] = {arg_string(ARG_NAME, n), arg_object(GA_LEGEND_ARG, legend)};
  s = invoke_method(instance, nullptr, MID_ATTACH_LEGEND, 2, attach);
  // Until the graph has taken the legend, this function owns it and destroys it on failure.
  // f->legend is set after that point, so a failed try leaves it null and can be repeated.
  if (s < 0) {
    destroy_object(legend);
    return s;
  }
  f->legend = legend;
  ArgRecord set[3] = {arg_int(GA_LEGEND_1620, 1), arg_int(GA_LEGEND_2104, 1),
                      arg_int(GA_LEGEND_CHARTS, f->chart_counter)};
  return object_set_attributes(legend, 3, set);
}

Status make_axis(void* instance, int axis, int32_t role_kind) {
  StatgraphFields* f = statgraph_fields(instance);
  // One axis per direction serves the whole graph. A later statement finds it here, so the axis
  // keeps the role kind of the first role that asked for it, and no name number is used up.
  if (f->axes[axis] != nullptr) return ST_OK;
  static constexpr const char* kPrefix[] = {"XAxis", "YAxis", "ZAxis"};
  const std::string name = numbered(kPrefix[axis], f->name_counter++);
  void* a = nullptr;
  Status s = graph_new_template("Axis", graph_part(instance)->memory_context, &a);
  if (s < 0) return s;
  ArgRecord set[3] = {arg_int(GA_AXIS_1522, -1), arg_int(GA_AXIS_1528, 0),
                      arg_int(GA_CHART_KIND, role_kind)};
  s = object_set_attributes(a, 3, set);
  ArgRecord attach[2] = {arg_string(ARG_NAME, text_value(instance, name)),
                         arg_object(GA_AXIS_ARG, a)};
  if (s >= 0) s = invoke_method(instance, nullptr, MID_ATTACH_AXIS, 2, attach);
  if (s < 0) {
    destroy_object(a);
    return s;
  }
  f->axes[axis] = a;
  return ST_OK;
}

bool seen(const StatgraphFields* f, const HostString* v) {
  for (int32_t i = 0; i < f->seen_count; ++i) {
    const HostString* s = f->seen[i];
    // An empty value matches an empty or null entry. Other values are compared by their number and
    // not by their text.
    if (v == nullptr || v->length == 0) {
      if (s == nullptr || s->length == 0) return true;
    } else if (s != nullptr && s->number == v->number) {
      return true;
    }
  }
  return false;
}

// How a new role's value counts among the seen variables.
enum class Seen { Untracked, Repeated, New };

// A role on the current chart data: a repeated value gives it 1848 = 1, a
// new one joins the seen variables.
Status add_role(const Step& s, HostString* name, int32_t kind, HostString* value,
                HostString* expression, Seen seen_as) {
  StatgraphFields* f = s.f;
  ArgRecord args[4] = {arg_object(ARG_OUT_OBJECT, nullptr), arg_string(ARG_NAME, name),
                       arg_int(GA_ROLE, kind), arg_string(GA_ROLE_COLUMN, value)};
  Status st = invoke_method(f->chart_data, nullptr, MID_ADD_ROLE, 4, args);
  if (st < 0) return st;
  void* role = args[0].as_ptr();
  if (expression != nullptr) st = graph_set(role, arg_string(GA_ROLE_EXPRESSION, expression));
  if (st < 0) return st;
  if (seen_as == Seen::Repeated) return graph_set(role, arg_int(GA_ROLE_REPEATED, 1));
  // Callers run variables_full before they ask for New, which keeps this index inside the array.
  // The value is recorded after the role exists, so a failed call does not mark it as seen.
  if (seen_as == Seen::New) f->seen[f->seen_count++] = value;
  return ST_OK;
}

// Refuses a variable that would be one more than the seen variables hold.
bool variables_full(const Step& s, const HostString* v) {
  // A repeated variable passes even when the array is full, since it takes no new place: a further
  // statement on a known variable still works.
  if (seen(s.f, v) || s.f->seen_count < kStatgraphMaxVariables) return false;
  refuse_statement(s, "ERROR: A statistical graph takes at most 30 distinct role variables.");
  return true;
}

// The role's name is made unique within name_set while its column keeps the value itself, so one
// variable can serve several roles. If no unique name can be made, the value is used as the name.
HostString* unique_name(void* instance, HostString* value) {
  HostString* name = value;
  if (host_unique_name_make(pool_of(instance), graph_part(instance)->allocator,
                            statgraph_fields(instance)->name_set, &name, 32, -1, 1) < 0) {
    return value;
  }
  return name;
}

// --- kind 13: the statement keyword

Status statement_keyword(const Step& s) {
  StatgraphFields* f = s.f;
  const int32_t n = std::min<int32_t>(s.token->raw_length, kKeywordMax);
  const std::string keyword = upper(std::string_view(s.token->raw, static_cast<size_t>(n)));
  for (const Keyword& k : kKeywords) {
    if (keyword.compare(0, std::strlen(k.text), k.text) == 0) {
      // Without a match the kind keeps its earlier value, which is SK_NONE after OP_START, and
      // pass_on then sends the statement's steps to the parent class.
      f->statement_kind = k.kind;
      break;
    }
  }
  Status st = ST_OK;
  const int32_t kind = f->statement_kind;
  if (kChartTypeOf[kind] != 0) {
    // The name uses the counter before it grows and the chart number uses it after, so with the
    // counter at 0 the chart is Chart0 with number 1. inset_option relies on this when it takes
    // chart_counter - 1 as the current chart.
    const std::string name = numbered("Chart", f->chart_counter++);
    ArgRecord args[3] = {arg_object(ARG_OUT_OBJECT, nullptr),
                         arg_string(ARG_NAME, text_value(s.instance, name)),
                         arg_int(GA_CHART_KIND, kChartTypeOf[kind])};
    st = invoke_method(s.instance, nullptr, MID_ADD_CHART, 3, args);
    if (st < 0) return st;
    f->chart = args[0].as_ptr();
    st = graph_set(f->chart, arg_int(GA_STAT_CHART_NUMBER, f->chart_counter));
    if (st >= 0 && kind == SK_HISTOGRAM) st = graph_set(f->chart, arg_int(GA_STAT_BAR_KIND, 2));
    const bool overlaid = kind == SK_ACFPLOT || kind == SK_LINEPLOT || kind == SK_SCATTERPLOT ||
                          kind == SK_VECTORPLOT || kind == SK_STEPPLOT;
    // A plot that follows an earlier one is written back with Overlay in front of its keyword.
    // first_plot drops to 0 when finish_roles completes the first plot's roles.
    if (st >= 0 && overlaid && f->first_plot == 0) st = append_token(s.instance, "Overlay");
  } else if (kind == SK_INSET) {
    st = make_legend(s.instance);
  }
  if (st >= 0) st = append_token(s.instance, keyword);
  return st;
}

// --- kind 14: roles

HostString** slot_of(StatgraphFields* f, bool expression) {
  const char a = f->role_letters[0];
  const char b = f->role_letters[1];
  int slot = -1;
  if (a == 'S') return expression ? &f->slope_expr : &f->slope_var;
  if (a == 'Y' && b != ' ') return expression ? &f->intercept_expr : &f->intercept_var;
  if (a == 'X') slot = kSlotX;
  if (a == 'Y') slot = kSlotY;
  if (a == 'Z') slot = kSlotZ;
  if (a == 'C') slot = kSlotClass;
  if (slot < 0) return nullptr;
  // Once first_plot is 0 the first_ slots are not written again. They stay as defaults that later
  // plots fall back on, while those plots write to the later_ slots.
  const bool first = f->first_plot != 0;
  if (expression) return first ? &f->first_exprs[slot] : &f->later_exprs[slot];
  return first ? &f->first_vars[slot] : &f->later_vars[slot];
}

// A role's value or expression: the one given last wins, so the other of
// the same slot is cleared.
void put_role_value(StatgraphFields* f, HostString* value, bool expression) {
  HostString** own = slot_of(f, expression);
  if (own == nullptr) return;
  *own = value;
  HostString** other = slot_of(f, !expression);
  if (other != nullptr) *other = nullptr;
}

Status role_name(const Step& s) {
  const std::string name = upper(token_value(s.token));
  // Short names are padded with a blank, which is how slot_of tells Y from YINTERCEPT.
  s.f->role_letters[0] = name.empty() ? ' ' : name[0];
  s.f->role_letters[1] = name.size() < 2 ? ' ' : name[1];
  Status st = append_token(s.instance, name);
  if (st >= 0) st = append_value(s.f, s.f->equals);
  return st;
}

Status role_value(const Step& s) {
  const std::string_view text = token_value(s.token);
  HostString* v = text_value(s.instance, text);
  if (v == nullptr) return ST_NO_MEMORY;
  ++s.f->name_counter;  // a "ChartDataRole%d" number, not kept
  Status st = append_value_token(s.instance, s.token, text);
  if (st >= 0) put_role_value(s.f, v, false);
  return st;
}

// The first plot's slots count too, so once the first plot had a Z role, Y stays a series role in
// the plots that follow.
bool any_z(const StatgraphFields* f) {
  return f->first_vars[kSlotZ] != nullptr || f->later_vars[kSlotZ] != nullptr ||
         f->first_exprs[kSlotZ] != nullptr || f->later_exprs[kSlotZ] != nullptr;
}

Status finish_roles(const Step& s) {
  StatgraphFields* f = s.f;
  const bool first_on_entry = f->first_plot != 0;
  Status st = ST_OK;
  // Has to run before the loop: it builds the Y expression from slope, intercept and X and stores
  // it in the Y slot that the loop then reads.
  if (f->slope_var != nullptr || f->slope_expr != nullptr || f->intercept_var != nullptr ||
      f->intercept_expr != nullptr) {
    st = invoke_method(s.instance, nullptr, MID_STATGRAPH_COMPOSE_Y, 0, nullptr);
    if (st < 0) return st;
  }
  for (int slot = kSlotX; slot <= kSlotClass; ++slot) {
    HostString* var = f->first_vars[slot];
    HostString* expr = f->first_exprs[slot];
    // A later plot uses its own value where it gave one and the first plot's otherwise. After a
    // SCATTERPLOT with X=T and Y=A, a LINEPLOT with Y=B alone gets B for Y and T again for X, and
    // T then counts as repeated.
    if (f->first_plot == 0 && (f->later_exprs[slot] != nullptr || f->later_vars[slot] != nullptr)) {
      var = f->later_vars[slot];
      expr = f->later_exprs[slot];
    }
    HostString* v = expr != nullptr ? expr : var;
    if (v == nullptr) {
      if (slot == kSlotZ && f->z_required != 0) {
        log_error(s.context, "ERROR: Missing required variable");
        return ST_OK;
      }
    } else {
      const bool repeated = seen(f, v);
      if (variables_full(s, v)) return ST_OK;
      HostString* name = unique_name(s.instance, v);
      // X is a category, Y the response, and the class a subgroup without an axis. With a Z role
      // the response moves to Z and Y becomes a series, so X=A Y=B Z=C gives the kinds 1, 2 and 9.
      int32_t kind = kRoleCategory;
      int axis = 0;
      if (slot == kSlotY) {
        kind = any_z(f) ? kRoleSeries : kRoleResponse;
        axis = 1;
      } else if (slot == kSlotZ) {
        kind = kRoleResponse;
        axis = 2;
      } else if (slot == kSlotClass) {
        kind = kRoleSubgroup;
        axis = -1;
      }
      f->role_kind = kind;
      if (axis >= 0) st = make_axis(s.instance, axis, kind);
      if (st < 0) return st;
      if (f->chart_data != nullptr) {
        st = add_role(s, name, kind, v, expr, repeated ? Seen::Repeated : Seen::New);
        if (st >= 0 && slot == kSlotClass && f->chart != nullptr) {
          st = graph_set(f->chart, arg_int(GA_STAT_CLASS_KIND, 5));
        }
        if (st < 0) return st;
      }
    }
    f->later_vars[slot] = nullptr;
  }
  // Cleared after the loop, because the loop and the Y composition above still read it to choose
  // between the first_ and the later_ slots.
  if (first_on_entry) f->first_plot = 0;
  return st;
}

// --- kind 15: a role expression, read to its closing parenthesis

Status role_expression(const Step& s) {
  StatgraphFields* f = s.f;
  void* track = s.context->track;
  // The grammar has already taken the opening parenthesis, so it is put back into the text here
  // and depth starts at 1.
  std::string text = "(";
  int32_t depth = 1;
  int32_t looked = 0;
  const Token* t = s.token;
  // Stays set after a good read: the token hook clears it when the grammar takes the closing
  // parenthesis, and reports an error if a semicolon comes first.
  f->in_expression = 1;
  // Option 14 is on while the expression is read. Each way out of this function has to turn it off
  // again, or the tokens that follow would be read under it.
  host_tokens_set_option(track, 14, 1);
  Status st = ST_OK;
  for (;;) {
    const std::string_view raw = token_raw(t);
    if (t->kind == TK_END || (raw.size() == 1 && raw[0] == ';')) {
      host_tokens_set_option(track, 14, 0);
      f->in_expression = 0;
      refuse_statement(s, "ERROR: Missing expression terminator");
      return ST_OK;
    }
    // Checked before the token is added, so text stays within kStatgraphMaxExpression, with the
    // opening parenthesis counted.
    if (text.size() + raw.size() > static_cast<size_t>(kStatgraphMaxExpression)) {
      host_tokens_set_option(track, 14, 0);
      f->in_expression = 0;
      refuse_statement(s, "ERROR: A role expression is longer than 1000 characters.");
      return ST_OK;
    }
    text += raw;
    if (raw.size() == 1 && raw[0] == '(') ++depth;
    if (raw.size() == 1 && raw[0] == ')') --depth;
    if (depth == 0) break;
    // The tokens are looked at without being taken, each peek giving the next one along. For (A +
    // B) the step's own token is A and the peeks give +, B and the closing parenthesis, so looked
    // ends at 3 and the loop further down takes 2 tokens.
    t = host_tokens_peek(track);
    if (t == nullptr) {
      st = ST_ARG_REJECTED;
      break;
    }
    ++looked;
  }
  // The tokens looked at are taken but the closing parenthesis, which the
  // grammar reads after the first token (seen by it as a name).
  for (int32_t i = 1; st >= 0 && i < looked; ++i) host_tokens_next(track, 0, nullptr, 0);
  host_tokens_set_option(track, 14, 0);
  if (st < 0) return st;
  if (looked > 0) {
    s.token->kind = TK_NAME;
    s.token->symbol = TK_NAME;
  }
  // Blanks are left out, so the example above is stored as (A+B), and that text goes into the
  // token list as one token.
  std::string compact;
  for (char c : text) {
    if (c != ' ') compact += c;
  }
  if (compact.empty()) return ST_OK;
  HostString* e = text_value(s.instance, compact);
  if (e == nullptr) return ST_NO_MEMORY;
  put_role_value(f, e, true);
  return append_value(f, e);
}

// --- kind 16: inset values

Status inset_value(const Step& s) {
  StatgraphFields* f = s.f;
  const std::string_view text = token_value(s.token);
  HostString* v = text_value(s.instance, text);
  if (v == nullptr) return ST_NO_MEMORY;
  Status st = append_value_token(s.instance, s.token, text);
  if (st < 0 || f->legend == nullptr) return st;
  ++f->name_counter;  // a "ChartDataRole%d" number, not kept
  const bool repeated = seen(f, v);
  if (f->chart_data != nullptr) {
    if (variables_full(s, v)) return ST_OK;
    st = add_role(s, v, kRoleLegend, v, nullptr, repeated ? Seen::Repeated : Seen::New);
    if (st < 0) return st;
  }
  const std::string name = numbered("LegendEntry", f->entry_counter++);
  ArgRecord args[2] = {arg_object(ARG_OUT_OBJECT, nullptr),
                       arg_string(ARG_NAME, text_value(s.instance, name))};
  st = invoke_method(f->legend, nullptr, MID_LEGEND_ADD_ENTRY, 2, args);
  if (st < 0) return st;
  return graph_set(args[0].as_ptr(), arg_string(GA_ENTRY_TEXT, v));
}

// --- kind 17: the title

// The title token as recorded: at most 50 characters; a longer one is cut
// and keeps a closing quote (never half of a doubled one) so that it reads
// back as the same text.
std::string title_token(std::string_view raw) {
  if (raw.size() <= static_cast<size_t>(kTitleMax) || raw.empty()) return std::string(raw);
  const char quote = raw[0];
  // Takes 48 characters after the opening quote, so a token of 60 characters becomes 1 + 48 + 1 =
  // 50.
  std::string body(raw.substr(1, kTitleMax - 2));
  size_t run = 0;
  while (run < body.size() && body[body.size() - 1 - run] == quote) ++run;
  // An odd run of quotes at the end of the body means that a doubled quote was cut in half.
  // Dropping one keeps the closing quote from pairing with it, and the token is then 49 characters
  // long.
  if (run % 2 != 0) body.pop_back();
  return quote + body + quote;
}

Status title(const Step& s) {
  const std::string token = title_token(token_raw(s.token));
  Status st = append_token(s.instance, token);
  if (st < 0) return st;
  // The attribute gets the text without its outer quotes and with doubled quotes made single: the
  // token 'It''s' is recorded as it stands, while the title becomes It's.
  std::string inner = token.size() >= 2 ? token.substr(1, token.size() - 2) : std::string();
  if (!token.empty()) {
    const char quote = token[0];
    std::string collapsed;
    for (size_t i = 0; i < inner.size(); ++i) {
      collapsed += inner[i];
      if (inner[i] == quote && i + 1 < inner.size() && inner[i + 1] == quote) ++i;
    }
    inner = collapsed;
  }
  return graph_set(s.instance, arg_string(GA_STAT_TITLE, text_value(s.instance, inner)));
}

// --- kind 18: object paths

Status object_path(const Step& s) {
  if (s.sub != 2) return ST_OK;
  // Checked before the token is recorded, so a path over the limit does not reach the written
  // source.
  if (s.f->path_count >= kStatgraphMaxPaths) {
    refuse_statement(s, "ERROR: A statistical graph takes at most 30 object paths.");
    return ST_OK;
  }
  Status st = append_token(s.instance, token_raw(s.token));
  if (st < 0) return st;
  ArgRecord path = arg_string(GA_PATH_ARG, text_value(s.instance, token_value(s.token)));
  st = invoke_method(s.instance, nullptr, MID_STATGRAPH_ADD_PATH, 1, &path);
  // The add method answers 1 for an empty path, which it does not keep; that is no failure here.
  return st > 0 ? ST_OK : st;
}

// --- kinds 19 and 20: INSET and LABELS options

Status option_head(const Step& s, std::string_view keyword) {
  Status st = source_slash(s.f);
  if (st >= 0) st = append_token(s.instance, keyword);
  if (st >= 0) st = append_value(s.f, s.f->equals);
  if (st >= 0) st = append_token(s.instance, token_raw(s.token));
  return st;
}

Status inset_option(const Step& s) {
  StatgraphFields* f = s.f;
  Status st = option_head(s, "INSET");
  const std::string_view value = token_value(s.token);
  if (st >= 0) st = make_legend(s.instance);
  if (st < 0) return st;
  if (f->inset_list == nullptr) {
    st = graph_new_list(nullptr, &f->inset_list);
    if (st >= 0) st = graph_set(f->legend, arg_object(GA_LEGEND_TEXTS, f->inset_list));
    if (st < 0) return st;
  }
  // chart_counter already stands past the current chart: with the counter at 3 this names Chart2.
  const std::string chart = numbered("Chart", f->chart_counter - 1);
  st =
      graph_list_put(f->inset_list, arg_text(0, chart.data(), static_cast<uint32_t>(chart.size())));
  // YES asks for the chart's name in the list and no more. Another value also gets a legend entry
  // that carries it as text.
  if (st < 0 || upper(value) == "YES") return st;
  const std::string name = numbered("LegendEntry", f->entry_counter++);
  ArgRecord args[2] = {arg_object(ARG_OUT_OBJECT, nullptr),
                       arg_string(ARG_NAME, text_value(s.instance, name))};
  st = invoke_method(f->legend, nullptr, MID_LEGEND_ADD_ENTRY, 2, args);
  if (st < 0) return st;
  ArgRecord set[2] = {arg_string(GA_ENTRY_INSET_TEXT, text_value(s.instance, value)),
                      arg_int(GA_ENTRY_INSET, 1)};
  return object_set_attributes(args[0].as_ptr(), 2, set);
}

Status labels_option(const Step& s) {
  StatgraphFields* f = s.f;
  Status st = option_head(s, "LABELS");
  if (st < 0) return st;
  const std::string_view text = token_value(s.token);
  HostString* v = text.empty() ? nullptr : text_value(s.instance, text);
  if (f->chart_data == nullptr || v == nullptr) return ST_OK;
  HostString* u = unique_name(s.instance, v);
  // Untracked keeps the label variable out of the seen variables, so it neither uses up a place
  // nor makes a later role on the same variable count as repeated.
  st = add_role(s, u, kRoleLabel, v, nullptr, Seen::Untracked);
  // The finish method reads this flag back to give the labels the colour of the line or symbol.
  if (st >= 0 && f->chart != nullptr) st = graph_set(f->chart, arg_int(GA_STAT_LABELS, 1));
  return st;
}

// --- options set through the chart's or legend's own grammar action

const StatgraphOption* option_named(std::string_view keyword) {
  const std::string u = upper(keyword);
  for (const StatgraphOption& o : kStatgraphOptions) {
    if (u == o.keyword) return &o;
  }
  return nullptr;
}

void* statement_target(const StatgraphFields* f) {
  switch (f->statement_kind) {
    case SK_INSET:
      return f->legend;
    case SK_ACFPLOT:
    case SK_LINEPLOT:
    case SK_SCATTERPLOT:
    case SK_VECTORPLOT:
    case SK_SURFACE:
    case SK_CONTOUR:
    case SK_STEPPLOT:
      return f->chart;
    // HISTOGRAM, GTITLE and OBJECTPATH have no target, and pass_on then accepts their remaining
    // actions without effect.
    default:
      return nullptr;
  }
}

Status pass_on(const Step& s, const BindingData* data) {
  StatgraphFields* f = s.f;
  if (f->statement_kind == SK_NONE) {
    // The base statements (NOTES, PARENT, ...) apply to the graph itself.
    return invoke_method(s.instance, data->parent, MID_GRAMMAR_ACTION, s.count, s.args);
  }
  void* target = statement_target(f);
  if (target == nullptr) return ST_OK;
  if (s.record->operation == OP_ATTRIBUTE && s.record->count >= 1 && s.record->operands[0] == 1) {
    // The option keyword names its attribute.
    const StatgraphOption* o = option_named(token_raw(s.token));
    if (o != nullptr) {
      // Only the attribute's id is handed over here. Actions with other operands and unknown
      // keywords go to the target's own grammar action below.
      ArgRecord id = arg_int(0, o->id);
      return invoke_method(target, nullptr, MID_SET_ATTRIBUTE_ID, 1, &id);
    }
  }
  return invoke_method(target, nullptr, MID_GRAMMAR_ACTION, s.count, s.args);
}

Status run_step(const Step& s, const BindingData* data) {
  StatgraphFields* f = s.f;
  switch (s.record->operation) {
    case OP_KEYWORD:
      return statement_keyword(s);
    case OP_ROLES:
      switch (s.sub) {
        case 0:
          return new_chart_data(s, false);
        case 1:
          return finish_roles(s);
        case 2:
          return role_name(s);
        case 3:
          return role_value(s);
        default:
          return ST_OK;
      }
    case OP_EXPRESSION:
      return role_expression(s);
    case OP_INSET_VALUES:
      return s.sub == 0 ? new_chart_data(s, true) : inset_value(s);
    case OP_TITLE:
      return title(s);
    case OP_PATHS:
      return object_path(s);
    case OP_INSET_OPTION:
      return inset_option(s);
    case OP_LABELS:
      return labels_option(s);
    case OP_START:
      // Reset before the keyword is known, so a base statement, which brings no keyword of this
      // class, stays at SK_NONE and goes to the parent class.
      f->statement_kind = SK_NONE;
      f->statement_flags &= static_cast<uint8_t>(~kSlashInList);
      return pass_on(s, data);
    case OP_END: {
      if (f->statement_kind == SK_NONE) return pass_on(s, data);
      // The finish method may still insert the slash, so the semicolon is appended after it and
      // the flag is cleared last.
      Status st = invoke_method(s.instance, nullptr, MID_STATGRAPH_FINISH, 0, nullptr);
      if (st >= 0) st = append_value(f, f->semicolon);
      f->statement_flags &= static_cast<uint8_t>(~kSlashInList);
      return st;
    }
    default:
      return pass_on(s, data);
  }
}

// 262.
Status template_statgraph_grammar_action(void* instance, const BindingData* data, int32_t method,
                                         int32_t count, ArgRecord* args) {
  graph_trace(instance, method, "Entered.");
  Step s;
  s.instance = instance;
  s.f = statgraph_fields(instance);
  s.count = count;
  s.args = args;
  if (args == nullptr || count < kActionArgCount) return ST_ARG_REJECTED;
  s.context = static_cast<ParseContext*>(args[kActionArgContext].as_ptr());
  s.token = static_cast<Token*>(args[kActionArgToken].as_ptr());
  s.record = static_cast<const ActionRecord*>(args[kActionArgAction].as_ptr());
  const auto* mode = static_cast<const ParseModeRecord*>(args[kActionArgMode].as_ptr());
  if (s.context == nullptr || s.token == nullptr || s.record == nullptr) return ST_ARG_REJECTED;
  // A missing mode record counts as pass 0, in which the steps run. Pass 3 runs none of them, and
  // pass 2 runs the statement keyword alone, which sets statement_kind and makes the chart.
  const int32_t pass = mode != nullptr ? mode->mode : 0;
  if (pass == 3 || (pass == 2 && s.record->operation != OP_KEYWORD)) return ST_OK;
  s.sub = s.record->count >= 1 ? s.record->operands[0] : 0;
  const Status st = run_step(s, data);
  graph_trace(instance, method, "Exited.");
  if (st < 0) {
    host_status_report(nullptr, st);
    s.context->error = 1;
  }
  return st;
}

// --- 2810: finishing a statement

// What 2810 reads of a statement's object, in order, and how many of those
// it writes back as options (the rest it only uses).
struct FinishReads {
  int32_t kind;
  int16_t ids[8];
  int32_t count;
  // The options written back have to come first in ids, since source_options takes a leading run.
  // SCATTERPLOT reads 6 and writes 5: the last one, the labels flag, belongs to LABELS, which
  // labels_option has already recorded.
  int32_t emitted;
};
constexpr FinishReads kFinishReads[] = {
    {SK_ACFPLOT, {GA_OPT_CNEEDLES, GA_OPT_LSTYLE, GA_OPT_NEEDLESIZE}, 3, 2},
    {SK_LINEPLOT, {GA_OPT_SMOOTH, GA_OPT_CLINE, GA_OPT_LSTYLE, GA_STAT_LABELS}, 4, 3},
    {SK_SCATTERPLOT,
     {GA_OPT_SYMSHAPE, GA_OPT_SYMCOLOR, GA_OPT_SYMSIZE, GA_OPT_NEEDLESIZE, GA_OPT_CNEEDLES,
      GA_STAT_LABELS},
     6,
     5},
    {SK_VECTORPLOT, {GA_OPT_CLINE, GA_OPT_LSTYLE, GA_STAT_LABELS}, 3, 2},
    {SK_SURFACE,
     {GA_OPT_STYLE, GA_OPT_CONTOUR, GA_OPT_LEVELS, GA_OPT_AXES, GA_OPT_WALLS, GA_OPT_GRID,
      GA_OPT_TOPCOLOR, GA_OPT_BOTTOMCOLOR},
     8,
     8},
    {SK_CONTOUR, {GA_OPT_STYLE, GA_OPT_LEVELS}, 2, 2},
    {SK_STEPPLOT, {GA_OPT_JUSTIFY, GA_OPT_JOIN, GA_OPT_CLINE, GA_OPT_LSTYLE}, 4, 4},
    {SK_INSET, {GA_OPT_POSITION, GA_OPT_BORDER}, 2, 2}};

uint8_t option_type(int16_t id) {
  for (const StatgraphOption& o : kStatgraphOptions) {
    if (o.id == id) return o.type;
  }
  return AT_INT;
}

// Appends the first `k` options that the object holds, in the order read,
// with one "/" in front of the first.
Status source_options(void* instance, const GraphAttrs& reads, int32_t k) {
  StatgraphFields* f = statgraph_fields(instance);
  // Taken before the options are appended, as the place for the slash. With 12 tokens in the list,
  // an option's keyword, equals sign and value become 13 to 15, and the slash put at 13 moves them
  // to 14 to 16.
  const int32_t n = token_count(f);
  bool any = false;
  Status st = ST_OK;
  for (int32_t i = 0; i < k && i < reads.n && st >= 0; ++i) {
    const ArgRecord& a = reads.r[i];
    if (!reads.held(a.key)) continue;
    const char* keyword = "";
    for (const StatgraphOption& o : kStatgraphOptions) {
      if (o.id == a.key) keyword = o.keyword;
    }
    st = append_token(instance, keyword);
    if (st >= 0) st = append_value(f, f->equals);
    if (st < 0) break;
    any = true;
    if (a.type == AT_STRING && a.as_ptr() != nullptr) {
      st = append_value(f, static_cast<HostString*>(a.as_ptr()));
    } else if (a.type == AT_INT) {
      st = append_token(instance, std::to_string(a.as_int()));
    } else {
      host_log_printf("ERROR: Not handling type %d yet!", a.type);
    }
  }
  if (st >= 0 && any) st = source_slash(f, n + 1);
  return st;
}

char first_letter(const HostString* s) {
  if (s == nullptr || s->length == 0) return 0;
  const std::string u = upper(std::string_view(s->text, 1));
  return u[0];
}

Status set_all(void* object, std::initializer_list<ArgRecord> records) {
  // Room for four records, which is the limit for a caller; the calls here pass two.
  ArgRecord recs[4];
  int32_t n = 0;
  for (const ArgRecord& r : records) recs[n++] = r;
  return object_set_attributes(object, n, recs);
}

Status set_interpolation(void* instance, void* chart, int32_t code, const std::string& text) {
  return set_all(chart, {arg_int(GA_SYMBOL_INTERPOLATION, code),
                         arg_string(GA_SYMBOL_INTERPOLATION_TEXT, text_value(instance, text))});
}

Status graph_drawn(void* instance, int32_t kind) {
  Status st = graph_set(instance, arg_int(GA_STAT_DRAW_KIND, kind));
  // Kind 0, used for a surface, leaves the flag as an earlier statement set it.
  if (st >= 0 && kind != 0) st = graph_set(instance, arg_int(GA_STAT_DRAW_FLAG, 1));
  return st;
}

// Line colour (with the labels' colour) and line style of a line, vector
// or step plot.
Status line_look(void* chart, const GraphAttrs& r, bool labels) {
  Status st = ST_OK;
  if (HostString* c = r.s(GA_OPT_CLINE); c != nullptr) {
    st = graph_set(chart, arg_string(GA_SYMBOL_COLOUR2, c));
    if (st >= 0 && labels && r.i(GA_STAT_LABELS) != 0) {
      st = graph_set(chart, arg_string(GA_SYMBOL_QUERY_NAME, c));
    }
  }
  if (st >= 0 && r.i(GA_OPT_LSTYLE) != 0) {
    st = graph_set(chart, arg_int(GA_SYMBOL_LINE_TYPE, r.i(GA_OPT_LSTYLE)));
  }
  return st;
}

Status on_axes(StatgraphFields* f, std::initializer_list<int16_t> ids) {
  for (void* axis : f->axes) {
    if (axis == nullptr) continue;
    for (int16_t id : ids) {
      const Status st = graph_set(axis, arg_int(id, 1));
      if (st < 0) return st;
    }
  }
  return ST_OK;
}

Status finish_surface(void* instance, void* chart, const GraphAttrs& r) {
  StatgraphFields* f = statgraph_fields(instance);
  Status st = ST_OK;
  const char style = first_letter(r.s(GA_OPT_STYLE));
  const int32_t fill = style == 'S' ? 1 : style == 'B' ? 3 : style == 'G' ? 4 : 0;
  if (fill != 0) st = graph_set(chart, arg_int(GA_SURFACE_STYLE, fill));
  const char contour = first_letter(r.s(GA_OPT_CONTOUR));
  if (st >= 0 && (contour == 'A' || contour == 'B')) {
    // The id that held the option's word now gets a number. This depends on source_options having
    // recorded the word before, and on r keeping what was read.
    st = graph_set(chart, arg_int(GA_OPT_CONTOUR, contour == 'A' ? 2 : 1));
  }
  auto off = [&](int16_t id) {
    const HostString* v = r.s(id);
    // The word is told by its length: OFF has three letters, ON has two.
    return v != nullptr && v->length == 3;
  };
  if (st >= 0 && off(GA_OPT_AXES)) st = on_axes(f, {GA_AXIS_HIDDEN, GA_AXIS_NO_WALL});
  if (st >= 0 && off(GA_OPT_WALLS)) st = on_axes(f, {GA_AXIS_NO_WALL});
  if (st >= 0 && off(GA_OPT_GRID)) st = graph_set(chart, arg_int(GA_SURFACE_GRID, 0));
  // No GRID option gives 3, OFF gives 0, and another word leaves the attribute as it is.
  if (st >= 0 && r.s(GA_OPT_GRID) == nullptr) st = graph_set(chart, arg_int(GA_SURFACE_GRID, 3));
  if (st >= 0 && !off(GA_OPT_AXES) && !off(GA_OPT_WALLS)) st = on_axes(f, {GA_AXIS_WALLED});
  return st;
}

// The legend's place from a compass word: across 0 to 2, down 0 to 2.
void inset_position(const HostString* p, int32_t* across, int32_t* down) {
  *across = 0;
  *down = 0;
  if (p == nullptr || p->length == 0) return;
  const std::string u = upper(view(p));
  // The length and the sixth letter give the side: NORTH and SOUTH have five letters and get 1,
  // NORTHEAST has E as its sixth letter and gets 2, NORTHWEST has W and stays at 0. So NORTHEAST
  // is across 2 and down 0, SOUTH is 1 and 2, and WEST is 0 and 1.
  const int32_t side = u.size() == 5 ? 1 : u.size() >= 6 && u[5] == 'E' ? 2 : 0;
  switch (u[0]) {
    case 'N':
      *across = side;
      break;
    case 'S':
      *across = side;
      *down = 2;
      break;
    case 'E':
      *across = 2;
      *down = 1;
      break;
    case 'W':
      *down = 1;
      break;
    default:
      break;
  }
}

Status template_statgraph_finish_statement(void* instance, const BindingData*, int32_t, int32_t,
                                           ArgRecord*) {
  StatgraphFields* f = statgraph_fields(instance);
  const int32_t kind = f->statement_kind;
  const FinishReads* reads = nullptr;
  for (const FinishReads& fr : kFinishReads) {
    if (fr.kind == kind) reads = &fr;
  }
  // HISTOGRAM, GTITLE and OBJECTPATH have no row in the table, so nothing is done for them here.
  if (reads == nullptr) return ST_OK;
  GraphAttrs r;
  for (int32_t i = 0; i < reads->count; ++i) r.add(reads->ids[i], option_type(reads->ids[i]));
  // The legend is shared by the whole graph, while the chart is the one that this statement's
  // keyword made.
  void* object = kind == SK_INSET ? f->legend : f->chart;
  if (object == nullptr) return ST_OK;
  Status st = r.read(object);
  if (st < 0) return st;
  st = source_options(instance, r, reads->emitted);
  if (st < 0) return st;
  void* chart = f->chart;
  switch (kind) {
    case SK_ACFPLOT: {
      st = graph_drawn(instance, 1);
      if (st >= 0) st = set_interpolation(instance, chart, 78, "NEEDLE");
      if (st >= 0) {
        st = graph_set(chart, arg_string(GA_SYMBOL_VALUE_NAME, text_value(instance, "NONE    ")));
      }
      const int32_t width = r.i(GA_OPT_NEEDLESIZE);
      if (st >= 0) st = graph_set(chart, arg_int(GA_SYMBOL_LINE_WIDTH, width != 0 ? width : 6));
      if (st >= 0 && r.s(GA_OPT_CNEEDLES) != nullptr) {
        st = graph_set(chart, arg_string(GA_SYMBOL_COLOUR2, r.s(GA_OPT_CNEEDLES)));
      }
      return st;
    }
    case SK_LINEPLOT: {
      st = graph_drawn(instance, 1);
      // SMOOTH=50 gives the text SM50 with code 79, and 0 gives JOIN with code 74. The SM text is
      // cut to 7 characters, which leaves room for five digits.
      const int32_t smooth = r.i(GA_OPT_SMOOTH);
      if (st >= 0) {
        st = smooth != 0 ? set_interpolation(instance, chart, 79,
                                             ("SM" + std::to_string(smooth)).substr(0, 7))
                         : set_interpolation(instance, chart, 74, "JOIN");
      }
      if (st >= 0) st = line_look(chart, r, true);
      return st;
    }
    case SK_SCATTERPLOT: {
      st = graph_drawn(instance, 1);
      if (st >= 0 && r.i(GA_STAT_LABELS) != 0 && r.s(GA_OPT_SYMCOLOR) != nullptr) {
        st = graph_set(chart, arg_string(GA_SYMBOL_QUERY_NAME, r.s(GA_OPT_SYMCOLOR)));
      }
      if (st < 0) return st;
      const int32_t needles = r.i(GA_OPT_NEEDLESIZE);
      if (needles == 0) return set_interpolation(instance, chart, 32, "NONE");
      st = set_interpolation(instance, chart, 78, "NEEDLE");
      if (st >= 0) st = graph_set(chart, arg_int(GA_SYMBOL_LINE_WIDTH, needles));
      if (st >= 0 && r.s(GA_OPT_CNEEDLES) != nullptr) {
        st = graph_set(chart, arg_string(GA_SYMBOL_COLOUR2, r.s(GA_OPT_CNEEDLES)));
      }
      return st;
    }
    case SK_VECTORPLOT:
      st = graph_drawn(instance, 1);
      if (st >= 0) st = set_interpolation(instance, chart, 62, "VECTOR");
      if (st >= 0) st = line_look(chart, r, true);
      return st;
    case SK_SURFACE:
      f->z_required = 1;
      st = graph_drawn(instance, 0);
      if (st >= 0) st = finish_surface(instance, chart, r);
      return st;
    case SK_CONTOUR: {
      f->z_required = 1;
      st = graph_drawn(instance, 1);
      const char style = first_letter(r.s(GA_OPT_STYLE));
      // The letters give other numbers here than in finish_surface: S is 4, B is 5 and A is 3, and
      // 1 is used when none of them was given.
      const int32_t look = style == 'B' ? 5 : style == 'A' ? 3 : style == 'S' ? 4 : 1;
      if (st >= 0) st = graph_set(chart, arg_int(GA_CONTOUR_STYLE, look));
      // The number of levels only: 1204 stays the integer the option gave,
      // which the contour's level array never reads.
      if (st >= 0 && r.i(GA_OPT_LEVELS) != 0) {
        st = graph_set(chart, arg_int(GA_CONTOUR_LEVEL_COUNT, r.i(GA_OPT_LEVELS)));
      }
      return st;
    }
    case SK_STEPPLOT: {
      st = graph_drawn(instance, 1);
      const HostString* join = r.s(GA_OPT_JOIN);
      // Again the length decides: JOIN=OFF has three letters, and a missing option counts as
      // joined.
      const bool joined = join == nullptr || join->length != 3;
      const HostString* justify = r.s(GA_OPT_JUSTIFY);
      const char letter = justify != nullptr && justify->length > 0 ? first_letter(justify) : 'L';
      std::string text = "STEP";
      text += letter;
      // Without options the text is STEPLJ; JUSTIFY=CENTER with JOIN=OFF gives STEPC.
      if (joined) text += 'J';
      if (st >= 0) st = set_interpolation(instance, chart, 84, text);
      if (st >= 0) st = line_look(chart, r, false);
      return st;
    }
    case SK_INSET: {
      int32_t across = 0;
      int32_t down = 0;
      inset_position(r.s(GA_OPT_POSITION), &across, &down);
      st = set_all(f->legend, {arg_int(GA_LEGEND_ACROSS, across), arg_int(GA_LEGEND_DOWN, down)});
      const std::string border = upper(view(r.s(GA_OPT_BORDER)));
      if (st >= 0 && (border == "LINE" || border == "NONE")) {
        st = graph_set(f->legend, arg_int(GA_LEGEND_BORDER, border == "LINE" ? 8 : 1));
      }
      return st;
    }
    default:
      return ST_OK;
  }
}

// --- 2811: the Y expression of SLOPE and YINTERCEPT

Status template_statgraph_compose_y(void* instance, const BindingData*, int32_t, int32_t,
                                    ArgRecord*) {
  StatgraphFields* f = statgraph_fields(instance);
  // X is looked for in the current plot first and then in the first plot, so a later plot may give
  // SLOPE without an X of its own. During the first plot the later_ slots are still empty.
  const HostString* x = f->later_exprs[kSlotX];
  if (x == nullptr) x = f->later_vars[kSlotX];
  if (x == nullptr) x = f->first_exprs[kSlotX];
  if (x == nullptr) x = f->first_vars[kSlotX];
  if (x == nullptr) {
    host_log_printf("ERROR: A valid X variable is required");
    return ST_OK;
  }
  const HostString* slope = f->slope_expr != nullptr ? f->slope_expr : f->slope_var;
  const HostString* intercept = f->intercept_expr != nullptr ? f->intercept_expr : f->intercept_var;
  // Held in the locals and cleared here, so that the next statement does not compose a Y from them
  // again.
  f->slope_expr = f->slope_var = f->intercept_expr = f->intercept_var = nullptr;
  std::string text;
  if (slope != nullptr && intercept != nullptr) {
    // SLOPE=b, YINTERCEPT=a and X=x give ((b * x) + a), which is stored without blanks as
    // ((b*x)+a).
    text = "((" + std::string(view(slope)) + " * " + std::string(view(x)) + ") + " +
           std::string(view(intercept)) + ")";
  } else if (slope != nullptr) {
    text = "(" + std::string(view(slope)) + " * " + std::string(view(x)) + ")";
  } else if (intercept != nullptr) {
    text = std::string(view(intercept));
  }
  std::string compact;
  for (char c : text) {
    if (c != ' ') compact += c;
  }
  if (compact.empty()) return ST_OK;
  HostString* y = text_value(instance, compact);
  // Writes to the slot set that finish_roles is about to read, and clears the variable so that the
  // composed expression is the one Y value of that slot.
  if (f->first_plot != 0) {
    f->first_exprs[kSlotY] = y;
    f->first_vars[kSlotY] = nullptr;
  } else {
    f->later_exprs[kSlotY] = y;
    f->later_vars[kSlotY] = nullptr;
  }
  return ST_OK;
}

// --- 2812: an object path

Status template_statgraph_add_object_path(void* instance, const BindingData*, int32_t,
                                          int32_t count, ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  auto* value = static_cast<HostString*>(args[0].as_ptr());
  if (args[0].type != AT_STRING || value == nullptr || value->length == 0) return 1;
  StatgraphFields* f = statgraph_fields(instance);
  if (f->path_count >= kStatgraphMaxPaths) return ST_ARG_REJECTED;
  f->paths[f->path_count++] = value;
  // Create has published the array's address, so after a new path only the count has to be set
  // again.
  return graph_set(instance, arg_int(-GA_STAT_PATH_COUNT, f->path_count));
}

// --- 1810: the definition written back

Status sink_put(void* sink, ArgRecord r) {
  return invoke_method(sink, nullptr, MID_PUT, 1, &r);
}

Status template_statgraph_write_source(void* instance, const BindingData*, int32_t, int32_t count,
                                       ArgRecord* args) {
  if (args == nullptr || count < 1) return ST_ARG_REJECTED;
  if (count >= 3 && args[2].type == AT_INT && args[2].as_int() == KIND_DYNAMIC) return ST_OK;
  void* sink = args[0].as_ptr();
  StatgraphFields* f = statgraph_fields(instance);
  int32_t n = 0;
  Status st = graph_list_count(f->tokens, &n);
  for (int32_t i = 1; st >= 0 && i <= n; ++i) {
    ArgRecord item = arg_empty(0, AT_STRING);
    st = graph_list_get(f->tokens, i, &item);
    if (st < 0) break;
    const char* text = nullptr;
    uint32_t length = 0;
    host_string_text_pooled(pool_of(instance), static_cast<const HostString*>(item.as_ptr()), &text,
                            &length);
    // Y=A; goes out as Y, -5, =, -5, A, -1: the semicolon is replaced by a number, and the equals
    // sign stays as text between two numbers. The tests look at whole tokens, so an equals sign
    // inside an expression is left alone.
    if (length == 1 && text[0] == ';') {
      st = sink_put(sink, arg_int(0, -1));
    } else if (length == 1 && text[0] == '=') {
      st = sink_put(sink, arg_int(0, -5));
      if (st >= 0) st = sink_put(sink, arg_text(0, "=", 1));
      if (st >= 0) st = sink_put(sink, arg_int(0, -5));
    } else {
      st = sink_put(sink, arg_text(0, text, length));
    }
  }
  return st;
}

// --- the token hook

Token* template_statgraph_next_token(void* track, int32_t mode, ParseContext* context) {
  Token* t = host_tokens_next(track, mode, context, 0);
  // The marks tested below are single characters, so longer tokens and a missing token pass
  // through unchanged.
  if (t == nullptr || t->raw_length != 1) return t;
  StatgraphFields* f = context != nullptr && context->instance != nullptr
                           ? statgraph_fields(context->instance)
                           : nullptr;
  switch (t->raw[0]) {
    case ']':
      // A lone ] is handed on as the end token, so the grammar sees the text end there.
      t->kind = TK_END;
      t->subclass = TS_END_MARK;
      break;
    case ';':
      // role_expression left the flag set for the closing parenthesis that has to come next. A
      // semicolon in its place means that the expression was not closed.
      if (f != nullptr && f->in_expression != 0) {
        f->in_expression = 0;
        log_error(context, "ERROR: Missing expression terminator");
      }
      break;
    case ')':
      if (f != nullptr) f->in_expression = 0;
      break;
    default:
      break;
  }
  return t;
}

// --- create and destroy

Status template_statgraph_create(void* first, const BindingData* data, int32_t method,
                                 int32_t count, ArgRecord* args) {
  void* instance = nullptr;
  Status s = create_through_parent(first, data, count, args, &instance);
  if (s < 0) return s;
  graph_trace(instance, method, "Entered.");
  TemplatePart* part = graph_part(instance);
  StatgraphFields* f = statgraph_fields(instance);
  s = graph_wrap_grammar(instance, &template_statgraph_grammar);
  // The hook has to be in place before statements are read, since role_expression relies on it to
  // clear in_expression. A null hook counts as a failure even with a good status.
  if (s >= 0) {
    const Status hooked =
        host_callback_make(reinterpret_cast<void*>(&template_statgraph_next_token),
                           &part->token_hook, part->memory_context, g_module_data);
    if (hooked < 0 || part->token_hook == nullptr) s = ST_CALLBACK_FAILED;
  }
  if (s >= 0) {
    ArgRecord set[2] = {arg_text(GA_VIEW_FAMILY, "graph_view"),
                        arg_string(ARG_NOTES, text_value(instance, "Statistical graph"))};
    s = object_set_attributes(instance, 2, set);
  }
  if (s >= 0) {
    // Set by hand because 1 is the starting value: the role steps fill the first_ slots until
    // finish_roles sets it to 0.
    f->first_plot = 1;
    s = graph_set(instance, arg_string(GA_STAT_FONT, text_value(instance, "Century Gothic")));
  }
  if (s >= 0) s = graph_set(instance, arg_int(-GA_STAT_PATH_COUNT, f->path_count));
  if (s >= 0) s = graph_set(instance, arg_pointer(-GA_STAT_PATHS, f->paths));
  if (s >= 0) s = graph_new_list(part->memory_context, &f->tokens);
  if (s >= 0) {
    f->equals = host_string_intern(part->string_pool, "=", 1);
    f->semicolon = host_string_intern(part->string_pool, ";", 1);
    f->slash = host_string_intern(part->string_pool, "/", 1);
    s = host_unique_names_new(&f->name_set);
  }
  graph_trace(instance, method, "Exited.");
  return s;
}

Status template_statgraph_destroy(void* instance, const BindingData* data, int32_t method,
                                  int32_t count, ArgRecord* args) {
  StatgraphFields* f = statgraph_fields(instance);
  TemplatePart* part = graph_part(instance);
  // The graph's own parts are released first and the parent's destroy comes last, because these
  // fields lie in the instance that it ends.
  graph_list_release(f->tokens, false);
  f->tokens = nullptr;
  // The inset list is the legend's attribute 2933: the legend releases it.
  f->inset_list = nullptr;
  host_unique_names_free(f->name_set);
  f->name_set = nullptr;
  if (part->token_hook != nullptr) {
    host_callback_free(part->token_hook);
    part->token_hook = nullptr;
  }
  return method_destroy_pass_to_parent(instance, data, method, count, args);
}

Status template_statgraph_child_pass_to_parent(void* instance, const BindingData* data,
                                               int32_t method, int32_t count, ArgRecord* args) {
  // data->parent sends the call to the parent class's method of the same id, so charts, chart
  // data, axes and the legend are added in the way the parent graph class does it.
  return invoke_method(instance, data->parent, method, count, args);
}

constexpr MethodSpec kMethods[] = {{MID_CREATE, &template_statgraph_create},
                                   {MID_SAVE, &template_statgraph_save},
                                   {MID_LOAD, &template_statgraph_load},
                                   {MID_ADD_CHART, &template_statgraph_child_pass_to_parent},
                                   {MID_ADD_CHART_DATA, &template_statgraph_child_pass_to_parent},
                                   {MID_ATTACH_AXIS, &template_statgraph_child_pass_to_parent},
                                   {MID_ATTACH_LEGEND, &template_statgraph_child_pass_to_parent},
                                   {MID_GET_ATTRIBUTE, nullptr, MethodKind::DeclaredOnly},
                                   {MID_DESTROY, &template_statgraph_destroy},
                                   {MID_STATGRAPH_FINISH, &template_statgraph_finish_statement},
                                   {MID_STATGRAPH_COMPOSE_Y, &template_statgraph_compose_y},
                                   {MID_WRITE_SOURCE, &template_statgraph_write_source},
                                   {MID_STATGRAPH_ADD_PATH, &template_statgraph_add_object_path},
                                   {MID_GRAMMAR_ACTION, &template_statgraph_grammar_action}};
// The class spec below passes the same number as a literal, so a change to the table needs both
// changed.
static_assert(std::size(kMethods) == 14);

}  // namespace

Status template_statgraph_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec =
      graph_template_spec("STATGRAPH", "TEMPLATE.GRAPH", kMethods, 14, kStatgraphSize);
  return class_define(request, kSpec);
}

}  // namespace qor::graph
