// Fuzz target for the graph renderer's description reader: the first byte
// picks the chart kind, the rest is read as a description. A model that
// reads is drawn; its size stays within the limits, its drawing form reads
// back with as many marks, and its SVG and image map are well-formed XML.
#include <libxml/parser.h>

#include <cstdlib>
#include <string>

#include "host/media/chart_draw.h"
#include "host/media/chart_model.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

void well_formed(const std::string& text) {
  xmlDocPtr doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr,
                                XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  if (doc == nullptr) std::abort();
  xmlFreeDoc(doc);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qor::fuzz::start(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int32_t kind = data[0] % 16;
  qor::host::ChartModel model;
  std::string error;
  if (!qor::host::chart_description_read(reinterpret_cast<const char*>(data + 1), size - 1, kind,
                                         &model, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  if (model.width < 1 || model.height < 1 || model.width > 10000 || model.height > 10000) {
    std::abort();
  }
  // Keep the drawing small: the reader's size is checked above.
  model.width = 200;
  model.height = 150;
  const qor::host::Drawing drawing = qor::host::chart_draw(model);
  const std::string form = qor::host::drawing_form_write(drawing);
  qor::host::Drawing again;
  if (!qor::host::drawing_form_read(form.data(), form.size(), &again, &error) ||
      again.marks.size() != drawing.marks.size()) {
    std::abort();
  }
  well_formed(qor::host::drawing_svg(drawing));
  well_formed("<map>" + qor::host::drawing_map(drawing) + "</map>");
  return 0;
}
