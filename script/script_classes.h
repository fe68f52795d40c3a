// The class parts the script module serves (family "script"), in the order
// its dispatcher compares them. The dispatcher pairs the list with a
// constructor list of the same length; the driver reads it to ask for every
// class.
#pragma once
#include "common/class_dispatch.h"

namespace qor::script {

// Five letters and three blanks make eight characters. The blanks are part of the text: the
// dispatch table takes its length as sizeof minus one, which drops just the terminating zero, so a
// shorter literal would also change the length passed on.
inline constexpr char kModuleText[] = "QORDC   ";
// Padded to the same eight characters as the text above, here six letters and two blanks.
inline constexpr char kViewerModuleText[] = "QORVEL  ";
// The class parts below leave this family name out, so a class such as SCRIPT.DCELL is matched by
// two values, the family here and the part "dcell" in the list.
inline constexpr ClassPartName kFamily = class_part("script");

// The position in this list is what ties a name to its constructor: text_view at index 0 takes the
// first constructor, table at index 18 the nineteenth and dcell at index 37 the last. To add,
// remove or move an entry, make the same change at the same index of the constructor list in
// script_module.cpp.
inline constexpr ClassPartName kClassParts[] = {class_part("text_view"),
                                                class_part("tree_view"),
                                                class_part("by_view"),
                                                class_part("report_view"),
                                                class_part("oda"),
                                                class_part("viewport"),
                                                class_part("viewportinstance"),
                                                class_part("elementmgr"),
                                                class_part("element"),
                                                class_part("easel"),
                                                class_part("document"),
                                                class_part("batch_view"),
                                                class_part("gen_batch_view"),
                                                class_part("xml_batch_view"),
                                                class_part("null_view"),
                                                class_part("grseg_view"),
                                                class_part("gen_grseg_view"),
                                                class_part("xml_grseg_view"),
                                                class_part("table"),
                                                class_part("trow"),
                                                class_part("tcell"),
                                                class_part("font"),
                                                class_part("color"),
                                                class_part("env_mgr"),
                                                class_part("rep_view"),
                                                class_part("freq_view"),
                                                class_part("cfreq_view"),
                                                class_part("tfreq_view"),
                                                class_part("xml_freq_view"),
                                                class_part("gen_freq_view"),
                                                class_part("print_view"),
                                                class_part("table_view"),
                                                class_part("gen_table_view"),
                                                class_part("xml_table_view"),
                                                class_part("bi_report_view"),
                                                class_part("bi_rolap_report_view"),
                                                class_part("dcol"),
                                                class_part("dcell")};
// The count is written out so that an entry lost or added by accident stops the build. It says
// nothing about order or spelling, and it must be raised by hand together with a new entry.
static_assert(std::size(kClassParts) == 38);

}  // namespace qor::script
