// Every selector ends here: written back as a normalised text, it names the
// style element ("!" and the text; under a media-rule label also the label's
// number) that its declarations fill, found in the style template or made.
#include <cstring>
#include <string>

#include "common/abi/style_template.h"
#include "common/abi/template_part.h"
#include "common/abi/vocabulary.h"
#include "common/host.h"
#include "common/invoke.h"
#include "template/compile/template_pool.h"
#include "template/css/css_reader.h"

namespace qor::css {
namespace {

constexpr const char* kOperators[] = {"=", "~=", "^=", "$=", "*=", "|="};

void append(void* pool, std::string* out, char lead, const HostString* name) {
  if (name == nullptr) return;
  const char* text = nullptr;
  uint32_t length = 0;
  host_string_text_pooled(pool, name, &text, &length);
  if (text == nullptr || length == 0) return;
  if (lead != '\0') out->push_back(lead);
  out->append(text, length);
}

TemplatePart* template_of(const CssImportTarget* target) {
  return instance_part<TemplatePart>(target->style, target->binding);
}

// The media-query list of the style template, made on first use.
void* media_list(CssReaderContext* context) {
  StylePart* style = style_part_of(template_of(context->target));
  if (style->media_queries != nullptr) return style->media_queries;
  ArgRecord create[3] = {arg_text(ARG_FAMILY, "Collection"), arg_text(ARG_CLASS, "List"),
                         arg_object(ARG_OUT_OBJECT, nullptr)};
  if (invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 3, create) < 0) return nullptr;
  style->media_queries = create[2].as_ptr();
  return style->media_queries;
}

// The label's number in the template's list, appended when new; 0 when the
// list cannot say. A label is put once and marked; only a label marked
// before (by the sheet that imported this one) is looked for.
int32_t label_number(CssReaderContext* context, CssMediaCondition* label) {
  // Every rule of a block asks for the same label.
  if (label == context->numbered_label && context->numbered_value != 0) {
    return context->numbered_value;
  }
  void* list = media_list(context);
  if (list == nullptr) return 0;
  int32_t number = 0;
  if (label->listed == 0) {
    ArgRecord put = arg_pointer(0, label);
    if (invoke_method(list, nullptr, MID_PUT, 1, &put) < 0) return 0;
    label->listed = 1;
    // Put last: its number is the count.
    ArgRecord count = arg_int(0, 0);
    if (invoke_method(list, nullptr, MID_COUNT, 1, &count) < 0) return 0;
    number = count.as_int();
  } else {
    ArgRecord ask[2] = {arg_pointer(0, label), arg_int(0, 0)};
    if (invoke_method(list, nullptr, MID_INDEX_OF, 2, ask) < 0) return 0;
    number = ask[1].as_int();
  }
  context->numbered_label = label;
  context->numbered_value = number;
  return number;
}

}  // namespace

void css_selector_text(void* pool, const CssCompoundSelector* subject, std::string* out) {
  const CssCompoundSelector* chain[kCssCompoundsMax];
  int32_t count = 0;
  for (const CssCompoundSelector* c = subject; c != nullptr && count < kCssCompoundsMax;
       c = c->previous) {
    chain[count++] = c;
  }
  out->clear();
  for (int32_t i = count - 1; i >= 0; --i) {
    const CssCompoundSelector& c = *chain[i];
    if (i != count - 1) {
      switch (c.combinator) {
        case 2:
          *out += " > ";
          break;
        case 3:
          *out += " + ";
          break;
        case 4:
          *out += " ~ ";
          break;
        default:
          *out += ' ';
          break;
      }
    }
    if (c.element == nullptr && c.id == nullptr && c.classes[0] == nullptr &&
        c.pseudos[0].name == nullptr && c.attributes[0].name == nullptr) {
      *out += '*';
    }
    append(pool, out, '\0', c.element);
    append(pool, out, '#', c.id);
    for (const HostString* cls : c.classes) append(pool, out, '.', cls);
    for (const CssPseudo& p : c.pseudos) {
      if (p.name == nullptr) continue;
      append(pool, out, ':', p.name);
      if (p.argument != nullptr) {
        *out += '(';
        append(pool, out, '\0', p.argument);
        *out += ')';
      }
    }
    for (const CssAttributeCondition& a : c.attributes) {
      if (a.name == nullptr) continue;
      append(pool, out, '[', a.name);
      if (a.value != nullptr) {
        *out += kOperators[a.operator_code >= 0 && a.operator_code < 6 ? a.operator_code : 0];
        *out += '"';
        append(pool, out, '\0', a.value);
        *out += '"';
      }
      *out += ']';
    }
  }
}

void css_rule_to_style_element(CssReaderContext* context, CssCompoundSelector* subject) {
  CssImportTarget* target = context->target;
  if (target == nullptr || target->style == nullptr) return;
  // The name is written in a buffer the context keeps: most names are too
  // long for a string of their own without an allocation.
  std::string& text = context->element_name;
  css_selector_text(context->name_pool, subject, &text);
  text.insert(text.begin(), '!');
  // "!%*s", or "!%*s /*mq-%d*/" under a numbered label.
  if (context->media_rule_label != nullptr) {
    const int32_t number = label_number(context, context->media_rule_label);
    if (number != 0) {
      text += " /*mq-";
      text += std::to_string(number);
      text += "*/";
    }
  }
  HostString* name =
      host_string_intern(context->name_pool, text.data(), static_cast<uint32_t>(text.size()));
  if (name == nullptr) return;
  ArgRecord find[2] = {arg_string(0, name), arg_object(0, nullptr)};
  if (invoke_method(target->style, nullptr, MID_FIND_NESTED, 2, find) < 0) return;
  void* element = find[1].as_ptr();
  target->element = element;
  if (element == nullptr) {
    TemplatePart* part = template_of(target);
    ArgRecord create[5] = {arg_text(ARG_FAMILY, "template"), arg_text(ARG_CLASS, "style"),
                           arg_object(ARG_OUT_OBJECT, nullptr),
                           arg_handle(ARG_MEMORY_CONTEXT, tmpl::part_context(part)),
                           arg_object(ARG_STRING_POOL, context->name_pool)};
    if (invoke_method(host_class_manager(), nullptr, MID_NEW_OBJECT, 5, create) < 0) return;
    element = create[2].as_ptr();
    if (element == nullptr) return;
    ArgRecord names[2] = {arg_string(ARG_NAME, name), arg_int(ARG_VALUE_FORM, 3)};
    ArgRecord add[2] = {arg_string(0, name), arg_object(0, element)};
    if (object_set_attributes(element, 2, names) < 0 ||
        invoke_method(target->style, nullptr, MID_ADD_NESTED, 2, add) < 0) {
      host_object_destroy(element);
      return;
    }
    target->element = element;
  }
  StylePart* style = style_part_of_object(element);
  // A context element inherits from its own name. An element the reader
  // reached before has its flag already.
  const bool marked = style->name == name && style->from_name != nullptr;
  style->name = name;
  if (style->from_name == nullptr) style->from_name = name;
  ArgRecord context_flag = arg_yesno(ATTR_STYLE_CONTEXT, true);
  if (!marked && object_set_attributes(element, 1, &context_flag) < 0) return;
  if (context->media_rule_label != nullptr) style->media_queries = context->media_rule_label;
  target->selector = subject;
}

void css_context_clear(CssReaderContext* context) {
  if (context->target == nullptr) return;
  context->target->element = nullptr;
  context->target->selector = nullptr;
}

}  // namespace qor::css

namespace qor::css {

void css_label_release(CssReaderContext* context, CssMediaCondition* label) {
  if (label == nullptr || context->target == nullptr || context->target->style == nullptr) return;
  // A label in the template's list goes with the list.
  if (label->listed != 0) return;
  context->allocator->free(context->allocator, label, 0, 4);
}

}  // namespace qor::css
