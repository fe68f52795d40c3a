// Fuzz target for the drawing form reader of the image module: any bytes
// either read as a drawing within its limits or fail with a reason; a
// drawing that reads writes back to a form that reads to the same marks,
// and its SVG and image map are well-formed XML.
#include <libxml/parser.h>

#include <cstdlib>
#include <string>

#include "host/media/chart_draw.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  qor::host::Drawing drawing;
  std::string error;
  if (!qor::host::drawing_form_read(reinterpret_cast<const char*>(data), size, &drawing, &error)) {
    if (error.empty() || !drawing.marks.empty()) std::abort();
    return 0;
  }
  if (drawing.width < 1 || drawing.height < 1 || drawing.width > 10000 || drawing.height > 10000) {
    std::abort();
  }
  const std::string form = qor::host::drawing_form_write(drawing);
  qor::host::Drawing again;
  if (!qor::host::drawing_form_read(form.data(), form.size(), &again, &error) ||
      again.marks.size() != drawing.marks.size()) {
    std::abort();
  }
  for (size_t i = 0; i < again.marks.size(); ++i) {
    const qor::host::Mark& a = drawing.marks[i];
    const qor::host::Mark& b = again.marks[i];
    if (a.shape != b.shape || a.text != b.text || a.link != b.link || a.area != b.area ||
        a.xy.size() != b.xy.size()) {
      std::abort();
    }
  }
  for (const std::string& text :
       {qor::host::drawing_svg(drawing), "<map>" + qor::host::drawing_map(drawing) + "</map>"}) {
    xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) std::abort();
    xmlFreeDoc(doc);
  }
  return 0;
}
