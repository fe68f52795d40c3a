// Chart data with its ordered list of data roles, and the role class.
#pragma once
#include <cstdint>

#include "common/abi/class_register.h"
#include "common/abi/status.h"
#include "common/abi/template_part.h"

namespace qor::graph {

// Lies directly behind TemplatePart in the instance, so its layout and kChartDataSize change
// together.
struct ChartDataFields {
  // The list made at creation; it owns the roles put into it and is null once destroyed.
  void* roles;
  // Follows the length of the list. Being 16 bits wide, it can count up to 32767 roles.
  int16_t role_count;
  // Fills the struct to a multiple of eight bytes: 2 for the count and 6 here.
  int16_t unused[3];
};
inline constexpr uint32_t kChartDataSize = sizeof(TemplatePart) + sizeof(ChartDataFields);

// The names the views print for a role (1124), a statistic (1554) and a sort order (1553).
inline constexpr const char* kChartRoleNames[] = {
    "None",       "Category",      "Series",   "Group",       "Subgroup",  "Width",  "Color",
    "Size",       "Shape",         "Response", "Spatial",     "Prism",     "Block",  "URL",
    "Frequency",  "StandardError", "Choro",    "Spatial",     "Label",     "Legend", "Slope",
    "YIntercept", "Empty",         "Detail",   "AcrossChart", "DownChart", "Mean",   "Percent"};
// Names are found by place, 0 to 27. "Spatial" stands at both 10 and 17, so a printed name cannot
// always be turned back into one number.
static_assert(std::size(kChartRoleNames) == 28);
// Place 0 is "Unknown" and place 1 is "None", unlike the role names, which start with "None" at 0.
inline constexpr const char* kStatisticNames[] = {"Unknown",
                                                  "None",
                                                  "Sum",
                                                  "Min",
                                                  "Max",
                                                  "Mean",
                                                  "Median",
                                                  "Frequency",
                                                  "First",
                                                  "Last",
                                                  "CumulativeFrequency",
                                                  "Percentage",
                                                  "CumulativePercentage",
                                                  "SubPercent"};
// Valid places run from 0 to 13; inserting a name in the middle would shift the meaning of all
// later ones.
static_assert(std::size(kStatisticNames) == 14);
inline constexpr const char* kSortOrderNames[] = {"Unknown",
                                                  "None",
                                                  "Ascending",
                                                  "Descending",
                                                  "Data",
                                                  "AscendingStatistic",
                                                  "DescendingStatistic"};
// Valid places run from 0 to 6; for example, 3 prints "Descending" and 6 "DescendingStatistic".
static_assert(std::size(kSortOrderNames) == 7);

Status template_chartdata_define_class(ClassRequest* request);
Status template_chartdatarole_define_class(ClassRequest* request);

}  // namespace qor::graph
