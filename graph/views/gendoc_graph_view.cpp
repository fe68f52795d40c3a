#include "graph/views/gendoc_graph_view.h"

#include "common/abi/graph_view.h"
#include "common/class_define.h"
#include "common/invoke.h"
#include "graph/graph_classes.h"
#include "graph/templates/template_frame.h"

namespace qor::graph {

namespace {

// The methods of the view's slots. Writers that are not built yet answer 0
// through method_return_zero until their slot is bound.
inline constexpr int32_t MID_GV_WRITE_BODY = 1407;
inline constexpr int32_t MID_GV_ACCESSIBLE = 3814;
inline constexpr int32_t MID_GV_GRAPH_DATA = 2592;
inline constexpr int32_t MID_GV_CHART_DATA_LIST = 2593;
inline constexpr int32_t MID_GV_ESCAPE_TEXT = 2106;
inline constexpr int32_t MID_GV_EMBED_CONTROL = 2913;
inline constexpr int32_t MID_GV_APPLET_CLASSES = 2243;
inline constexpr int32_t MID_GV_COLOUR_TO_CX = 1409;
inline constexpr int32_t MID_GV_GRAPH_ID = 2605;
inline constexpr int32_t MID_GV_CHOOSE_DEVICE = 6165;
inline constexpr int32_t MID_GV_PREPARE_FILES = 6167;
inline constexpr int32_t MID_GV_REGISTER_OUTPUT = 6168;
inline constexpr int32_t MID_GV_MAP_NAME_LENGTH = 6169;
inline constexpr int32_t MID_GV_MAP_FLAG = 6163;
inline constexpr int32_t MID_GV_MAP_PATH = 6164;
inline constexpr int32_t MID_GV_DEVICE_HOOK = 6185;
inline constexpr int32_t MID_GV_IMAGE_STREAM = 5475;

constexpr MethodFn kZero = &method_return_zero;

// The 44 rows in their order.
constexpr MethodSpec kMethods[] = {
    {MID_VIEW_INIT, kZero},
    {MID_GV_WRITE_BODY, kZero},
    {MID_GV_ACCESSIBLE, kZero},
    {MID_GV_GRAPH_DATA, kZero},
    {MID_GV_CHART_DATA_LIST, kZero},
    {MID_VIEW_WRITE, kZero},
    {MID_GV_ESCAPE_TEXT, kZero},
    {MID_GV_EMBED_CONTROL, kZero},
    {MID_GV_APPLET_CLASSES, kZero},
    {1665, kZero},
    {1759, kZero},
    {2784, kZero},
    {2098, kZero},
    {1761, kZero},
    {2063, kZero},
    {1725, kZero},
    {1762, kZero},
    {2594, kZero},
    {2082, kZero},
    {2083, kZero},
    {1606, kZero},
    {3017, kZero},
    {4823, kZero},
    {4811, kZero},
    {3119, kZero},
    {1607, kZero},
    {2282, kZero},
    {1608, kZero},
    {1609, kZero},
    {1610, kZero},
    {MID_GRAPH_MODEL_VALUES, kZero},
    {MID_DESTROY, &method_destroy_pass_to_parent},
    {MID_GV_COLOUR_TO_CX, kZero},
    {MID_GV_GRAPH_ID, kZero},
    {2923, kZero},
    {MID_GV_CHOOSE_DEVICE, kZero},
    {MID_GV_PREPARE_FILES, kZero},
    {MID_MAKE_IMAGE, kZero},
    {MID_GV_REGISTER_OUTPUT, kZero},
    {MID_GV_MAP_NAME_LENGTH, kZero},
    {MID_GV_MAP_FLAG, kZero},
    {MID_GV_MAP_PATH, kZero},
    {MID_GV_DEVICE_HOOK, kZero},
    {MID_GV_IMAGE_STREAM, kZero},
};
static_assert(row_count(kMethods) == 44, "the generic-document graph view has 44 slots");

#define GV(field) \
  static_cast<int32_t>(offsetof(GraphViewInstance, gendoc) + offsetof(GendocGraphViewPart, field))
constexpr AttrSpec kAttributes[] = {
    {GV_GRAPH_FILE, GV(graph_file), ATTR_OWNED, AT_TEXT},
    {GV_DESTINATION, GV(destination_name), ATTR_OWNED, AT_TEXT},
    {GV_ACCESSIBLE_DOCUMENT, GV(accessible_document), ATTR_PLAIN, AT_OBJECT},
};
#undef GV

}  // namespace

Status gendoc_graph_view_define_class(ClassRequest* request) {
  static constexpr ClassSpec kSpec = {.family = "GENDOC",
                                      .class_name = "GRAPH_VIEW",
                                      .parent = "RPX.GRAPH_VIEW",
                                      .module_text = kModuleText,
                                      .methods = kMethods,
                                      .method_count = row_count(kMethods),
                                      .attributes = kAttributes,
                                      .attribute_count = row_count(kAttributes),
                                      .instance_size = kGendocGraphViewSize};
  return class_define(request, kSpec);
}

}  // namespace qor::graph
