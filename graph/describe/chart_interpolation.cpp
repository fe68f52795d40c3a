// Interpolations of the graph description: a plot's interpolation code and
// kind parsed into keyed values (2082), and the "Interpolation" element
// written from them (2083).
#include <cmath>
#include <cstring>
#include <string_view>

#include "common/abi/document.h"
#include "common/abi/graph_charts.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "graph/describe/describe_charts.h"
#include "graph/describe/describe_events.h"
#include "graph/describe/describe_names.h"
#include "graph/describe/describe_text.h"
#include "graph/views/graph_view.h"

namespace qor::graph {

namespace {

constexpr int32_t kCodeLength = 8;
constexpr int32_t kDefaultLevel = 95;

// The code's first eight characters, blank padded.
struct Code {
  // Not null-terminated, but all eight positions are always readable. Tests such as c[1] or c[2]
  // are therefore valid on short or empty codes, where they meet a blank.
  char c[kCodeLength];
  explicit Code(std::string_view text) {
    std::memset(c, ' ', sizeof c);
    if (!text.empty()) std::memcpy(c, text.data(), std::min<size_t>(text.size(), sizeof c));
  }
  // Whether `ch` occurs in positions from..7.
  bool has(char ch, int32_t from) const {
    for (int32_t i = from; i < kCodeLength; ++i) {
      if (c[i] == ch) return true;
    }
    return false;
  }
  // The smoothing value: at most two digits read from position 7 down to
  // 2, the first found the units and the second the tens.
  int32_t smoothing() const {
    // Digits need not be adjacent. "SM45" gives 5, then 40, so 45; "SM5" gives 5; "SM123" gives 3
    // + 20 = 23, as the scan stops after two digits. No digit gives 0.
    int32_t value = 0, found = 0;
    for (int32_t i = kCodeLength - 1; i >= 2 && found < 2; --i) {
      if (c[i] < '0' || c[i] > '9') continue;
      value += (c[i] - '0') * (found == 0 ? 1 : 10);
      ++found;
    }
    return value;
  }
};

std::string_view string_arg(int32_t count, ArgRecord* args, int32_t at) {
  // A missing argument or one of another type reads as empty text, so short argument lists are
  // accepted.
  if (at >= count || args[at].type != AT_STRING) return {};
  return graph_string_text(static_cast<const HostString*>(args[at].as_ptr()));
}

// The keyed records sent to 2083.
struct Keys {
  // add() does not check the capacity. The fullest path, kind 'R' with a group, uses ten records,
  // so new keys must be counted against the twelve.
  ArgRecord r[12];
  int32_t n = 0;
  void add(const ArgRecord& a) { r[n++] = a; }
  void flag(int16_t key, bool value) { add(arg_int(key, value ? 1 : 0)); }
};

// The interpolation element's values, with their defaults.
struct Values {
  // A key that is not sent keeps its default here, which is how the writer copes with the parser
  // sending a different set for each kind.
  int32_t kind = 0;
  std::string_view group;
  bool has_group = false;
  double group_number = kNoGroupNumber;
  int32_t fill = 0, degree = 0, sort = 0, parametric = 0, join = 0, placement = 0;
  int32_t regression = 0, intercept = 0, confidence = 0, level = 0, equation = 0, map_fill = 0;
  double smoothing = 0;
  void take(const ArgRecord& r) {
    // Doubles yield 0 for the integer fields; only the smoothing and the group number read a
    // double as such.
    const int32_t i = r.type == AT_DOUBLE ? 0 : r.as_int();
    switch (r.key) {
      case GV_KIND:
        kind = i;
        break;
      case IK_GROUP_TEXT:
        // A null text pointer is replaced by "", and has_group records that the key came even if
        // its text is empty.
        if (r.type == AT_TEXT) {
          group = {r.text() != nullptr ? r.text() : "", r.text_length()};
          has_group = true;
        }
        break;
      case IK_GROUP_NUMBER:
        group_number = r.as_double();
        break;
      case IK_FILL:
        fill = i;
        break;
      case IK_DEGREE:
        degree = i;
        break;
      case IK_SORT:
        sort = i;
        break;
      case IK_PARAMETRIC:
        parametric = i;
        break;
      case IK_SMOOTHING:
        smoothing = r.type == AT_DOUBLE ? r.as_double() : i;
        break;
      case IK_JOIN:
        join = i;
        break;
      case IK_PLACEMENT:
        placement = i;
        break;
      case IK_REGRESSION:
        regression = i;
        break;
      case IK_INTERCEPT:
        intercept = i;
        break;
      case IK_CONFIDENCE:
        confidence = i;
        break;
      case IK_LEVEL:
        level = i;
        break;
      case IK_EQUATION:
        equation = i;
        break;
      case IK_MAP_FILL:
        map_fill = i;
        break;
      // IK_CHART, which the parser sends for every kind, ends here and is ignored.
      default:
        break;
    }
  }
};

// A flag of the element: false for 0, true for any other value, so a
// caller's flag never reaches past the two rows of the table.
Status put_flag(void* list, std::string_view name, int32_t value) {
  return put_boolean_attribute(list, name, value != 0);
}

// Puts the attributes that belong to x.kind and returns the type name through *type. The names are
// string literals, so the view stays valid for the event sent afterwards.
Status put_kind_attributes(void* list, const Values& x, std::string_view* type) {
  Status s = ST_OK;
  char buffer[24];
  const auto fill = [&] { return put_flag(list, "Fill", x.fill); };
  const auto integer = [&](const char* name, int32_t value) {
    // A failed format gives n <= 0, which is written as empty text instead of a wrapped length.
    const int32_t n = host_format_text(buffer, sizeof buffer, "%d", value);
    return put_text_attribute(list, name, {buffer, static_cast<size_t>(n > 0 ? n : 0)});
  };
  switch (x.kind) {
    case 'T':
      *type = "Step";
      if ((s = fill()) < 0 ||
          (s = put_enum_attribute(list, "StepPlacement", kStepPlacementNames, x.placement)) < 0)
        return s;
      return put_flag(list, "Join", x.join);
    case 'R':
      *type = "Regression";
      if ((s = put_enum_attribute(list, "RegressionType", kRegressionTypeNames, x.regression)) <
              0 ||
          (s = put_flag(list, "Intercept", x.intercept)) < 0 ||
          (s = put_enum_attribute(list, "ConfidenceType", kConfidenceTypeNames, x.confidence)) <
              0 ||
          (s = integer("ConfidenceLevel", x.level)) < 0 || (s = fill()) < 0)
        return s;
      return put_flag(list, "Equation", x.equation);
    case 'P':
      *type = "Spline";
      if ((s = fill()) < 0 || (s = put_flag(list, "Parametric", x.parametric)) < 0) return s;
      return put_flag(list, "Sort", x.sort);
    case 'O':
      *type = "Smooth";
      if ((s = fill()) < 0) return s;
      put_number_attribute(list, "Percentage", 10, x.smoothing);
      if ((s = put_flag(list, "Parametric", x.parametric)) < 0) return s;
      return put_flag(list, "Sort", x.sort);
    case 'L':
      *type = "Lagrange";
      if ((s = fill()) < 0 || (s = integer("Degree", x.degree)) < 0 ||
          (s = put_flag(list, "Parametric", x.parametric)) < 0)
        return s;
      return put_flag(list, "Sort", x.sort);
    case 'J':
      *type = "Join";
      if ((s = fill()) < 0) return s;
      // Sort is written here only when set, while spline, smooth and Lagrange write it as false
      // too.
      return x.sort != 0 ? put_flag(list, "Sort", x.sort) : ST_OK;
    case 'M':
      *type = "Map";
      // Maps take their own key, since the parser sends no IK_FILL for kind 'M'.
      return put_flag(list, "Fill", x.map_fill);
    case 'N':
      *type = "None";
      return put_flag(list, "Needle", 1);
    case '>':
      *type = "Vector";
      return ST_OK;
    // These kinds have an empty type and no attributes, but the event is still sent.
    case 'H':
    case 'K':
    case 'X':
      *type = "";
      return ST_OK;
    // Unknown kinds share the type "None" with 'N'; only the Needle value tells them apart.
    default:
      *type = "None";
      return put_flag(list, "Needle", 0);
  }
}

}  // namespace

// Arguments by position: chart, kind, code, fill, group text, group number, equation, sort. The
// kind selects which letters of the code are examined, and the resulting keys go to
// gendoc_write_interpolation's method.
Status gendoc_parse_interpolation_code(void* view, const BindingData*, int32_t number,
                                       int32_t count, ArgRecord* args) {
  GraphViewInstance* v = graph_view_instance(view);
  const auto integer = [&](int32_t at) { return at < count ? args[at].as_int() : 0; };
  const int32_t chart = integer(0);
  const int32_t kind = integer(1);
  const Code code(string_arg(count, args, 2));
  const int32_t fill = integer(3);
  std::string_view group = string_arg(count, args, 4);
  const double group_number =
      count > 5 && args[5].type == AT_DOUBLE ? args[5].as_double() : kNoGroupNumber;
  const bool equation = integer(6) != 0;
  const bool sort_flag = integer(7) != 0;
  // Numeric subgroups lose their leading blanks. A group of blanks only is left whole and so still
  // counts as present.
  if (v->gendoc.subgroup_numeric != 0) {
    const size_t lead = group.find_first_not_of(' ');
    if (lead != std::string_view::npos) group.remove_prefix(lead);
  }
  Keys k;
  k.add(arg_int(GV_KIND, kind));
  k.add(arg_int(IK_CHART, chart));
  // The number travels only with a non-empty text. If no number was given, the mark of no value is
  // sent and the writer skips numValue.
  const auto add_group = [&] {
    if (group.empty()) return;
    k.add(arg_text(IK_GROUP_TEXT, group.data(), static_cast<uint32_t>(group.size())));
    k.add(arg_double(IK_GROUP_NUMBER, group_number));
  };
  const char* c = code.c;
  switch (kind) {
    case 'L':
    case 'O':
    case 'P': {
      bool parametric, sort;
      add_group();
      if (c[0] == 'L') {
        // Searched from position 1, with '3' winning over '5' and degree 1 when neither occurs.
        k.add(arg_int(IK_DEGREE, code.has('3', 1) ? 3 : code.has('5', 1) ? 5 : 1));
        parametric = code.has('P', 2);
        sort = code.has('S', 2);
      } else {
        // With 'P' in second place the option letters are sought only in positions 6 and 7, so the
        // word before them cannot match: "SPLINEPS" sets both flags, "SPLINE" none, although it
        // contains S and P. Otherwise the search starts at 2, and "SM50PS" gives smoothing 50 with
        // both flags.
        const int32_t from = c[1] == 'P' ? 6 : 2;
        parametric = code.has('P', from);
        sort = code.has('S', from);
        if (c[1] == 'M') k.add(arg_double(IK_SMOOTHING, code.smoothing()));
      }
      k.flag(IK_SORT, sort);
      k.flag(IK_PARAMETRIC, parametric);
      k.add(arg_int(IK_FILL, fill));
      break;
    }
    case 'M':
      // Any second letter but 'E' means filled, including the blank of a one-letter code. Neither
      // group nor IK_FILL is sent for maps.
      k.flag(IK_MAP_FILL, c[1] != 'E');
      break;
    case 'R': {
      const int32_t regression = c[1] == 'Q' ? 2 : c[1] == 'C' ? 3 : 1;
      // A '0' or 'O' in position 2 sets the flag and moves the confidence part on by one.
      // "RL0CLM95" leaves "CLM95" from position 3, "RLCLI90" leaves "CLI90" from 2; the lengths 5
      // and 6 end exactly at the eighth character.
      const bool intercept = c[2] == '0' || c[2] == 'O';
      const Code rest(std::string_view(c + (intercept ? 3 : 2), intercept ? 5 : 6));
      int32_t confidence = 1;
      int32_t level = kDefaultLevel;
      // Without "CL" the confidence stays 1. After it, 'M' gives 2, 'I' gives 3 and anything else
      // 0, which also forces the level to 0.
      if (rest.c[0] == 'C' && rest.c[1] == 'L') {
        confidence = rest.c[2] == 'M' ? 2 : rest.c[2] == 'I' ? 3 : 0;
      }
      if (confidence == 0) {
        level = 0;
      } else {
        char word[kCodeLength];
        int32_t found = 0;
        // The lookup gets the whole code, not `rest`. Unless both its result and the found number
        // are non-zero, the level stays at 95.
        if (host_name_pair_lookup(1, c, kCodeLength, word, kCodeLength, &found) != 0 &&
            found != 0) {
          level = found;
        }
      }
      add_group();
      k.add(arg_int(IK_REGRESSION, regression));
      k.flag(IK_INTERCEPT, intercept);
      k.add(arg_int(IK_LEVEL, level));
      k.add(arg_int(IK_CONFIDENCE, confidence));
      k.add(arg_int(IK_FILL, fill));
      k.flag(IK_EQUATION, equation);
      break;
    }
    case 'T':
      add_group();
      // 'C' is tested before 'R', and neither means 2: "STEPCJ" gives placement 1 with join,
      // "STEPR" gives 3 without, "STEPLJ" gives 2 with join.
      k.add(arg_int(IK_PLACEMENT, code.has('C', 1) ? 1 : code.has('R', 1) ? 3 : 2));
      k.flag(IK_JOIN, code.has('J', 0));
      k.add(arg_int(IK_FILL, fill));
      break;
    // The only branch that uses the caller's sort flag; the curve kinds read theirs from the code.
    default:
      add_group();
      k.add(arg_int(IK_FILL, fill));
      k.flag(IK_SORT, sort_flag);
      break;
  }
  // The group record refers to the caller's text, so it has to outlast this call. writer_exited
  // runs whether or not the call failed.
  const Status s = invoke_method(view, nullptr, MID_GV_WRITE_INTERPOLATION, k.n, k.r);
  writer_exited(view, number);
  return s;
}

// Collects the keyed values, fills the shared attribute list, then sends one event. A failure
// skips the later steps through s but still reaches writer_exited.
Status gendoc_write_interpolation(void* view, const BindingData*, int32_t number, int32_t count,
                                  ArgRecord* args) {
  GraphViewInstance* v = graph_view_instance(view);
  void* list = v->gendoc.attribute_list;
  Values x;
  ArgScan scan(count, args);
  while (const ArgRecord* r = scan.next()) x.take(*r);
  Status s = ST_OK;
  std::string_view value;
  if (x.has_group) value = render_view_text(v, x.group, &s);
  std::string_view type;
  // A NaN differs from the mark of no value too, and is written.
  if (s >= 0 && !(x.group_number == kNoGroupNumber)) {
    // The 8 is the length of "numValue".
    put_number_attribute(list, "numValue", 8, x.group_number);
  }
  if (s >= 0) s = put_kind_attributes(list, x, &type);
  if (s >= 0) {
    // Empty views are sent as "" so that the event never receives a null text pointer.
    ArgRecord event[6] = {
        arg_text(ARG_MAIN, "Interpolation"),
        arg_int(ARG_ONE_CALL, 1),
        arg_text(GV_KIND, type.empty() ? "" : type.data(), static_cast<uint32_t>(type.size())),
        arg_text(ARG_VALUE, value.empty() ? "" : value.data(), static_cast<uint32_t>(value.size())),
        arg_make(ARG_ATTRIBUTE_LOOKUP, AT_CALLBACK, arg_bits(v->gendoc.attribute_lookup)),
        arg_handle(ARG_ATTRIBUTE_LIST, list)};
    s = invoke_method(v->gendoc.graph_document, nullptr, MID_EVENT, 6, event);
    // The list is cleared even if the event failed, so its attributes do not carry over to the
    // next element. The event's error takes precedence over one from the clearing.
    const Status c = invoke_method(list, nullptr, MID_CLEAR, 0, nullptr);
    if (s >= 0 && c < 0) s = c;
  }
  writer_exited(view, number);
  // Positive statuses are reduced to ST_OK, whereas the parser passes its status on unchanged.
  return s < 0 ? s : ST_OK;
}

}  // namespace qor::graph
