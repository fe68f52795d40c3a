// The class names the graph module serves, in the order its dispatcher
// compares them. The dispatcher pairs each list with a constructor list of
// the same length; the driver reads the lists to ask for every class.
#pragma once
#include "common/class_dispatch.h"

namespace qor::graph {

inline constexpr char kModuleText[] = "QORGRAF ";
inline constexpr ClassPartName kTemplateFamily = class_part("template");
inline constexpr ClassPartName kGraphViewPart = class_part("graph_view");
inline constexpr ClassPartName kPrinterFamily = class_part("PRINTER");
inline constexpr ClassPartName kPrinterGraphPart = class_part("graph");
inline constexpr ClassPartName kGraphImagePart = class_part("graph_image");

// Class parts of the graph template classes (family "template").
inline constexpr ClassPartName kTemplateParts[] = {
    class_part("Graph"),       class_part("Statgraph"), class_part("Axis"),
    class_part("Chart"),       class_part("Legend"),    class_part("LegendEntry"),
    class_part("LegendValue"), class_part("Wall"),      class_part("ChartDataRole"),
    class_part("BarChart"),    class_part("PieChart"),  class_part("MapChart"),
    class_part("ChartData"),   class_part("Plot"),      class_part("Box"),
    class_part("HighLow"),     class_part("Scatter3D"), class_part("Surface"),
    class_part("Contour"),     class_part("Refline"),   class_part("Radar"),
    class_part("AreaBar"),     class_part("Pattern"),   class_part("Symbol"),
    class_part("KPI"),         class_part("Tile")};
static_assert(std::size(kTemplateParts) == 26);

// Destination families of the class part "graph_view".
inline constexpr ClassPartName kGraphViewFamilies[] = {
    class_part("MONOSPACE"), class_part("HTML"),   class_part("RTF"),
    class_part("MEASURED"),  class_part("MARKUP"), class_part("PRINTER"),
    class_part("RPX"),       class_part("GENDOC"), class_part("SCRIPT")};
static_assert(std::size(kGraphViewFamilies) == 9);

}  // namespace qor::graph
