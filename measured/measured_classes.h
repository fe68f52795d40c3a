// The class parts the measured module serves (family "measured"), in the
// order its dispatcher compares them. The dispatcher pairs the list with a
// constructor list of the same length; the driver reads it to ask for every
// class.
#pragma once
#include "common/class_dispatch.h"

namespace qor::measured {

inline constexpr char kModuleText[] = "QORPAGD ";
// The RTF module's text, which the measured frequency view registers.
inline constexpr char kRtfModuleText[] = "QORDUN  ";
inline constexpr ClassPartName kFamily = class_part("measured");

inline constexpr ClassPartName kClassParts[] = {
    class_part("table_view"), class_part("text_view"),   class_part("tree_view"),
    class_part("by_view"),    class_part("report_view"), class_part("oda"),
    class_part("document"),   class_part("batch_view"),  class_part("null_view"),
    class_part("grseg_view"), class_part("table"),       class_part("trow"),
    class_part("tcell"),      class_part("font"),        class_part("color"),
    class_part("env_mgr"),    class_part("rep_view"),    class_part("freq_view"),
    class_part("print_view")};
static_assert(std::size(kClassParts) == 19);

}  // namespace qor::measured
