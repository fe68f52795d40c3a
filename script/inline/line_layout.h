// The line layout of an element manager's elements: filled greedily into
// lines of a width, with wrap breaks, split text runs and hidden edge
// blanks left in the list so that rendering shows the lines as laid out.
#pragma once
#include <cstdint>

#include "common/abi/arg_record.h"
#include "common/abi/status.h"
#include "script/inline/element.h"

namespace qor::script {

// The last layout's result, kept by the manager.
inline constexpr uint8_t kLayoutValid = 0x1;
inline constexpr uint8_t kLayoutNoSplit = 0x2;
struct LayoutCache {
  int32_t limit;  // -1: no limit
  int32_t height;
  int32_t width;
  uint8_t flags;
  uint8_t unused[3];
};
static_assert(sizeof(LayoutCache) == 16);

// What a layout needs of its manager.
struct LayoutScope {
  void* manager;
  void* list;               // the host list of the elements
  ArgRecord* style_record;  // the manager's current style
  void* easel;
  void* document;
  void* pool;
  LayoutCache* cache;
};

// MID_CELL_LAYOUT on the manager: keyed ARG_WIDTH_LIMIT, ARG_WIDTH_CHARS
// with ARG_STYLE_RECORD, ARG_NO_SPLIT; the height and width answered into
// every ARG_HEIGHT and ARG_WIDTH record.
Status elementmgr_layout(const LayoutScope& scope, int32_t count, ArgRecord* args);
// MID_ELEMENT_MEASURE on the manager: {0: height out}, {0: width out}, from
// the cached layout or a layout without a limit.
Status elementmgr_get_size(const LayoutScope& scope, int32_t count, ArgRecord* args);

}  // namespace qor::script
