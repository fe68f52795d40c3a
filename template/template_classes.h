// The class parts the template compiler module serves, in the order its
// dispatcher compares them (any family). The dispatcher pairs the list with
// a constructor list of the same length; the driver reads it to ask for
// every class.
#pragma once
#include "common/class_dispatch.h"

namespace qor::tmpl {

inline constexpr char kModuleText[] = "QORTMPC ";
// The second insert of an unknown class part: the module text without its blank.
inline constexpr char kUnknownInsert[] = "QORTMPC";

inline constexpr ClassPartName kClassParts[] = {
    class_part("template"),   class_part("table"),      class_part("column"),
    class_part("tree"),       class_part("list"),       class_part("item"),
    class_part("paragraph"),  class_part("p"),          class_part("textblock"),
    class_part("style"),      class_part("title"),      class_part("header"),
    class_part("footer"),     class_part("event"),      class_part("tagset"),
    class_part("crosstabs"),  class_part("cellvalue"),  class_part("xtabtitle"),
    class_part("xtabheader"), class_part("xtabfooter"), class_part("xtitltext"),
    class_part("Package"),    class_part("script"),     class_part("heading")};
static_assert(std::size(kClassParts) == 24);

}  // namespace qor::tmpl
