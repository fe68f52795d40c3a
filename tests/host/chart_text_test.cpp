// The text chart of kinds drawn as marks of their own: tiles, map regions
// and a KPI read from descriptions become tables of their values.
#include <gtest/gtest.h>

#include <string>

#include "common/abi/graph_image.h"
#include "host/media/chart_draw.h"
#include "host/media/chart_model.h"

namespace qor {
namespace {

// Wraps the two varying pieces of a description in the fixed frame around them. The values go in
// before the graph view and the chart body follows the title inside the one Graph element. The
// title's textvalue is T, which is why each expected text begins with a line holding just T.
std::string described(const std::string& data, const std::string& body) {
  return "<GraphRADIdedud><GraphData><IQGraphData id=\"D\"><EmbeddedData>" + data +
         "</EmbeddedData></IQGraphData></GraphData><GraphView><GraphSection><GraphBody>"
         "<Graph graphid=\"G\" Width=\"300px\" Height=\"200px\"><GraphTitle textvalue=\"T\"/>" +
         body + "</Graph></GraphBody></GraphSection></GraphView></GraphRADIdedud>";
}

TEST(ChartTextTest, OtherKindsAreTablesOfTheirValues) {
  // One square of map geometry, as its hexadecimal pieces.
  const std::string square =
      "01000600010000000100030001000000050000000000000000000000000000000000000000000000"
      "000000000000F03F0000000000000000000000000000F03F000000000000F03F0000000000000000"
      "000000000000F03F00000000000000000000000000000000";
  struct Case {
    const char* what;
    int32_t kind;
    // The whole description, already wrapped by described.
    std::string description;
    std::string text;
  };
  // The tiles case has two rows with the same pair of categories, so they fold into one line: the
  // size role sums 5 and 2.5 to 7.5 and the colour role averages 10 and 20 to 15, with the size
  // printed before the colour. The map and KPI cases pass CHART_UNKNOWN, leaving the MapChart or
  // KPI element to tell the kind. The map's geometry is cut after 80 and 160 digits into three
  // pieces of one value, and none of it shows in the text. The KPI has no data rows: its numbers
  // are attributes, and the target, given no label, is printed as Target.
  const Case cases[] = {
      {"tiles", CHART_TILE,
       described("<Variables><Variable id=\"R\"/><Variable id=\"P\"/><Variable id=\"C\"/>"
                 "<Variable id=\"S\"/></Variables><ValuesList>"
                 "<DataModelValues><DataModelValue value=\"East\"/><DataModelValue "
                 "value=\"Chairs\"/><DataModelValue value=\"10\"/><DataModelValue value=\"5\"/>"
                 "</DataModelValues><DataModelValues><DataModelValue value=\"East\"/>"
                 "<DataModelValue value=\"Chairs\"/><DataModelValue value=\"20\"/>"
                 "<DataModelValue value=\"2.5\"/></DataModelValues></ValuesList>",
                 "<ChartDataList><ChartData><Roles><Role kind=\"Category\" VariableID=\"R\"/>"
                 "<Role kind=\"Category\" VariableID=\"P\"/><Role kind=\"Color\" "
                 "VariableID=\"C\" Statistic=\"Mean\"/><Role kind=\"Size\" VariableID=\"S\" "
                 "Statistic=\"Sum\"/></Roles></ChartData></ChartDataList>"),
       "T\nEast, Chairs\t7.5\t15\n"},
      {"map", CHART_UNKNOWN,
       described("<Variables><Variable id=\"A\" kind=\"MapWKB\"/><Variable id=\"L\"/>"
                 "<Variable id=\"V\"/></Variables><ValuesList><DataModelValues>"
                 "<DataModelValue><MapWKB value=\"" +
                     square.substr(0, 80) + "\"/><MapWKB value=\"" + square.substr(80, 80) +
                     "\"/><MapWKB value=\"" + square.substr(160) +
                     "\"/></DataModelValue><DataModelValue value=\"Isle\"/>"
                     "<DataModelValue value=\"42\"/></DataModelValues></ValuesList>",
                 "<ChartDataList><ChartData><Roles><Role kind=\"Spatial\" VariableID=\"A\"/>"
                 "<Role kind=\"Label\" VariableID=\"L\"/><Role kind=\"Choro\" "
                 "VariableID=\"V\"/></Roles></ChartData></ChartDataList><ChartAreas>"
                 "<ChartArea><Charts><MapChart/></Charts></ChartArea></ChartAreas>"),
       "T\nIsle\t42\n"},
      {"kpi", CHART_UNKNOWN,
       described("",
                 "<ChartAreas><ChartArea><Charts><KPI KPIType=\"bullet\" ActualValue=\"7\" "
                 "TargetValue=\"9\" ActualLabel=\"Score\"/></Charts></ChartArea>"
                 "</ChartAreas>"),
       "T\nScore\t7\tTarget\t9\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh model for each case, so that nothing read from the description before can show up in
    // this one's text.
    host::ChartModel model;
    std::string error;
    // A failed read ends the whole test, not just this case, because the text of a half-read model
    // would say nothing useful.
    ASSERT_TRUE(host::chart_description_read(c.description.data(), c.description.size(), c.kind,
                                             &model, &error))
        << error;
    EXPECT_EQ(host::chart_text(model), c.text);
  }
}

}  // namespace
}  // namespace qor
