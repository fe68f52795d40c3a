// The host's own classes that the modules' classes derive from, complete or
// name: the base template and the template classes, the generic document
// and output classes, the table parts, and the generic and markup views.
// They are registered with their names and parents; their behaviour arrives
// with the work that needs it.
#include <iterator>

#include "common/abi/document.h"
#include "common/abi/event_template.h"
#include "common/abi/output.h"
#include "common/abi/package_template.h"
#include "common/abi/style_template.h"
#include "common/abi/table_template.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "host/classes.h"
#include "host/document/document.h"
#include "host/internal.h"
#include "host/output/graph_output.h"
#include "host/output/output.h"
#include "host/template/event_template.h"
#include "host/template/package_template.h"
#include "host/template/style_template.h"
#include "host/template/table_family.h"
#include "host/template/template_instance.h"
#include "host/template/text_block.h"

namespace qor::host {
namespace {

struct OwnedClass {
  const char* family;
  const char* name;
  const char* parent;
  uint32_t own_size;
  bool completed_by_modules;
};

// In registration order: a parent stands before its children.
constexpr OwnedClass kOwnedClasses[] = {
    // The template classes; the template compiler module binds its methods
    // onto them the first time each is asked for.
    {"TEMPLATE", "TEMPLATE", "RPX.RPX", sizeof(TemplatePart), true},
    {"TEMPLATE", "TABLE", "TEMPLATE.TEMPLATE", sizeof(TablePart), true},
    {"TEMPLATE", "COLUMN", "TEMPLATE.TEMPLATE", sizeof(ColumnPart), true},
    {"TEMPLATE", "TREE", "TEMPLATE.TEMPLATE", 0, true},
    // The text block's elements are text blocks themselves: their text
    // statements reach the text block's grammar action, and each element
    // is stored and written back by the text block's methods.
    {"TEMPLATE", "TEXTBLOCK", "TEMPLATE.TEMPLATE", 0, true},
    {"TEMPLATE", "LIST", "TEMPLATE.TEXTBLOCK", 0, true},
    {"TEMPLATE", "ITEM", "TEMPLATE.TEXTBLOCK", 0, true},
    {"TEMPLATE", "PARAGRAPH", "TEMPLATE.TEXTBLOCK", 0, true},
    {"TEMPLATE", "P", "TEMPLATE.PARAGRAPH", 0, true},
    {"TEMPLATE", "HEADING", "TEMPLATE.TEXTBLOCK", 0, true},
    {"TEMPLATE", "STYLE", "TEMPLATE.TEMPLATE", sizeof(StylePart), true},
    {"TEMPLATE", "TITLE", "TEMPLATE.TEMPLATE", 0, true},
    {"TEMPLATE", "HEADER", "TEMPLATE.TEMPLATE", 0, true},
    {"TEMPLATE", "FOOTER", "TEMPLATE.TEMPLATE", 0, true},
    {"TEMPLATE", "EVENT", "TEMPLATE.TEMPLATE", sizeof(EventPart), true},
    {"TEMPLATE", "CROSSTABS", "TEMPLATE.TEMPLATE", sizeof(CrosstabsPart), true},
    {"TEMPLATE", "CELLVALUE", "TEMPLATE.TEMPLATE", 0, true},
    {"TEMPLATE", "XTABTITLE", "TEMPLATE.TEMPLATE", sizeof(XtabHeadingPart), true},
    {"TEMPLATE", "XTABHEADER", "TEMPLATE.TEMPLATE", sizeof(XtabHeadingPart), true},
    {"TEMPLATE", "XTABFOOTER", "TEMPLATE.TEMPLATE", sizeof(XtabHeadingPart), true},
    {"TEMPLATE", "PACKAGE", "TEMPLATE.TEMPLATE", sizeof(PackagePart), true},
    // An object that stores records of its own after the frame begin that
    // this class writes.
    {"RPX", "STORABLE", "RPX.RPX", 0, false},
    {"RPX", "XTITLTEXT", "RPX.STORABLE", sizeof(XtitltextPart), true},
    // Documents and output drivers.
    {"ZODIR", "DOCUMENT", "RPX.RPX", sizeof(GenericDocumentPart), false},
    {"MARKUP", "DOCUMENT", "ZODIR.DOCUMENT", sizeof(MarkupDocumentPart), false},
    {"GENDOC", "ODA", "RPX.RPX", sizeof(GendocOdaPart), false},
    {"MARKUP", "ODA", "GENDOC.ODA", sizeof(MarkupOdaPart), false},
    {"GENDOC", "TITLE_RESOLVER", "RPX.RPX", 0, false},
    // Tables, their parts, fonts, colours and environments.
    {"ZODIR", "TABLE", "RPX.RPX", sizeof(ZodirTablePart), false},
    {"GENDOC", "TABLE", "ZODIR.TABLE", sizeof(GendocTablePart), false},
    {"ZODIR", "TROW", "RPX.RPX", sizeof(ZodirRowPart), false},
    {"ZODIR", "TCELL", "RPX.RPX", sizeof(ZodirCellPart), false},
    {"ZODIR", "COLUMN", "RPX.RPX", sizeof(CountedText), false},
    {"ZODIR", "COLOR", "RPX.RPX", sizeof(ColourPart), false},
    {"ZODIR", "ENV_MGR", "RPX.RPX", sizeof(EnvManagerPart), false},
    {"ZODIR", "FONT", "RPX.RPX", sizeof(FontPart), false},
    {"GENDOC", "GRAPH", "RPX.RPX", 0, false},
    // Views.
    {"RPX", "VIEW", "RPX.RPX", sizeof(GendocViewRecord), false},
    {"RPX", "GRSEG_VIEW", "RPX.VIEW", 0, false},
    {"GENDOC", "TABLE_VIEW", "RPX.VIEW", 0, false},
    {"GENDOC", "TEXT_VIEW", "RPX.VIEW", 0, false},
    {"GENDOC", "BY_VIEW", "RPX.VIEW", 0, false},
    {"GENDOC", "BATCH_VIEW", "RPX.VIEW", 0, false},
    {"GENDOC", "REPORT_VIEW", "RPX.VIEW", 0, false},
    {"GENDOC", "PRINT_VIEW", "RPX.VIEW", 0, false},
    {"GENDOC", "LISTING_COLUMNS", "RPX.RPX", sizeof(ListingColumnsRecord), false},
    {"GENDOC", "PRINT_STYLE", "RPX.RPX", sizeof(PrintStyleRecord), false},
    {"GENDOC", "HEADER_ROWS", "RPX.RPX", sizeof(HeaderRowsRecord), false},
    {"GENDOC", "HEADER_LEVEL", "RPX.RPX", sizeof(HeaderLevelRecord), false},
    {"GENDOC", "NULL_VIEW", "RPX.VIEW", 0, false},
    {"GENDOC", "FREQ_VIEW", "RPX.VIEW", 0, false},
    {"GENDOC", "REP_VIEW", "RPX.VIEW", 0, false},
    {"MARKUP", "TEXT_VIEW", "GENDOC.TEXT_VIEW", 0, false},
    {"MARKUP", "TREE_VIEW", "RPX.VIEW", 0, false},
    {"MARKUP", "REP_VIEW", "GENDOC.REP_VIEW", 0, false},
    {"MARKUP", "FREQ_VIEW", "GENDOC.FREQ_VIEW", 0, false},
    {"MARKUP", "CELL_VIEW", "RPX.VIEW", 0, false},
    {"MARKUP", "GRSEG_VIEW", "RPX.GRSEG_VIEW", 0, false},
    // The output object and the by-group object it hands to drivers.
    {"RPX", "OUTPUT", "RPX.RPX", sizeof(OutputObjectRecord), false},
    {"RPX", "BYGROUP", "RPX.RPX", sizeof(ByGroupRecord), false},
    {"RPX", "CONTENTS_ITEM", "RPX.RPX", sizeof(ContentsItemRecord), false},
    // The stand-in statistical graph template; the shared output object
    // and its target nodes.
    {"GENDOC", "STATGRAPH", "RPX.RPX", sizeof(StatgraphStandIn), false},
    {"RPX", "OUTPUT_SHARED", "RPX.RPX", sizeof(SharedOutputObject), false},
    {"RPX", "OUTPUT_NODE", "RPX.RPX", sizeof(OutputNodeAttributes), false},
};

}  // namespace

void host_classes_start() {
  for (const OwnedClass& c : kOwnedClasses) {
    HostClassDef def{c.family, c.name, c.parent, c.own_size, nullptr, 0};
    def.completed_by_modules = c.completed_by_modules;
    HostClass* cls = host_class_define(def);
    // The base template compiles: a class's own 522 installs its grammar
    // builder and passes the call up to this one, which runs the parse.
    if (cls != nullptr && cls->full == "TEMPLATE.TEMPLATE") {
      host_bind(cls, MID_COMPILE, &template_compile);
      template_class_start(cls);
      template_load_start(cls);
    }
    if (cls != nullptr && cls->full == "TEMPLATE.EVENT") event_class_start(cls);
    if (cls != nullptr && cls->full == "ZODIR.DOCUMENT") document_class_start(cls);
    if (cls != nullptr) table_family_class_start(cls);
    if (cls != nullptr) package_class_start(cls);
    if (cls != nullptr) text_block_class_start(cls);
    if (cls != nullptr && cls->full == "TEMPLATE.STYLE") style_class_start(cls);
    if (cls != nullptr) output_class_start(cls);
  }
}

}  // namespace qor::host
