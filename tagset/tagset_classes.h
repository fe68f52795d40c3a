// The class parts the tagset module serves (family "tagset"). The dispatcher
// pairs the list with a constructor list of the same length; the driver
// reads it to ask for every class.
#pragma once
#include "common/class_dispatch.h"

namespace qor::tagset {

inline constexpr char kModuleText[] = "QORMKUP ";
// The second insert of an unknown class.
inline constexpr char kUnknownInsert[] = "TAGSET  ";
inline constexpr ClassPartName kFamily = class_part("tagset");

inline constexpr ClassPartName kClassParts[] = {
    class_part("document"),    class_part("oda"),        class_part("table"),
    class_part("trow"),        class_part("tcell"),      class_part("color"),
    class_part("env_mgr"),     class_part("table_view"), class_part("batch_view"),
    class_part("report_view"), class_part("print_view")};
static_assert(std::size(kClassParts) == 11);

}  // namespace qor::tagset
