// The style template's store (183) and source (1810), and the writer of one
// attribute setting that the source uses for every setting it writes.
#pragma once
#include "common/abi/class_node.h"
#include "common/abi/status.h"
#include "common/abi/style_template.h"
#include "common/abi/template_part.h"

namespace qor::tmpl {

Status template_style_save(void* instance, const BindingData* data, int32_t, int32_t count,
                           ArgRecord* args);
Status template_style_write_source(void* instance, const BindingData* data, int32_t, int32_t count,
                                   ArgRecord* args);
// Puts one setting into a source token list: the attribute, "=" or "=|",
// the value, and a separating marker when `more` settings follow. `scheme`:
// the setting belongs to a scheme element and is written under its own id.
Status template_style_write_setting(void* list, TemplatePart* part, bool scheme,
                                    const StyleAttributeSetting& s, bool more);

}  // namespace qor::tmpl
