/*
 * Routes a class request to the constructor that serves it. The family is matched first, then the
 * class part is looked up in a list whose index also selects the constructor; a miss at either
 * step records the inserts and returns the unknown-class status.
 */
#include "common/class_dispatch.h"

#include "common/abi/host_types.h"
#include "common/host.h"
#include "common/support.h"

namespace qor {

bool class_part_equal(const char* text, uint32_t length, const ClassPartName& name) {
  if (length != name.length) return false;
  return name_equal_nocase(text, static_cast<int32_t>(length), name.text,
                           static_cast<int32_t>(name.length)) != 0;
}

int32_t class_part_index(const ClassPartName* names, uint32_t count, const char* text,
                         uint32_t length) {
  for (uint32_t i = 0; i < count; ++i) {
    if (class_part_equal(text, length, names[i])) return static_cast<int32_t>(i);
  }
  return -1;
}

Status class_request_unknown(const ClassRequest* request, const char* module_text,
                             uint32_t module_text_length) {
  error_set_inserts(
      {{request->class_text, request->class_length}, {module_text, module_text_length}});
  return ST_UNKNOWN_CLASS;
}

Status family_dispatch(int32_t flag, ClassRequest** request_cell, const FamilyDispatch& d) {
  if (flag == 0) return ST_OK;
  // A zero flag has already returned, so the cell may be null in that case only.
  if (request_cell == nullptr || *request_cell == nullptr) return ST_ARG_REJECTED;
  ClassRequest* request = *request_cell;
  if (class_part_equal(request->family_text, request->family_length, d.family)) {
    // The two lists run in parallel: a match at index 2 runs constructors[2], so their order must
    // agree.
    const int32_t i =
        class_part_index(d.parts, d.count, request->class_text, request->class_length);
    if (i >= 0) return d.constructors[i](request);
  }
  return class_request_unknown(request, d.module_text, d.module_text_length);
}

}  // namespace qor
