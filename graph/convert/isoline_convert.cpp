#include "graph/convert/converter_table.h"
namespace qor::graph {
Status isoline_to_template(void*, void*, void*, void*) {
  return ST_OK;
}
}  // namespace qor::graph
