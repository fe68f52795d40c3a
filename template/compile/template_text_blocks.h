// The text block templates (host classes): TEMPLATE.TEXTBLOCK and the list, item,
// paragraph and heading templates it nests.
#pragma once
#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::tmpl {

// Completes TEMPLATE.LIST.
Status template_list_define_class(ClassRequest* request);
// Completes TEMPLATE.ITEM.
Status template_item_define_class(ClassRequest* request);
// Completes TEMPLATE.PARAGRAPH (also reached as "p").
Status template_paragraph_define_class(ClassRequest* request);
// Completes TEMPLATE.TEXTBLOCK.
Status template_textblock_define_class(ClassRequest* request);
// Completes TEMPLATE.HEADING.
Status template_heading_define_class(ClassRequest* request);

// An element that a text statement made (anonymous list, item, paragraph
// or heading): its owner writes only its keyword before it.
bool text_element(void* object);
// A paragraph or heading: one statement, never a body of its own.
bool element_has_no_body(void* object);

}  // namespace qor::tmpl
