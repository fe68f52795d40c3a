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

// The key of a selector's element: a tag and the word of each name of its
// compounds that is set, from the subject back, each compound's combinator
// and the label's number; its hash.
uint64_t selector_key(const CssCompoundSelector* subject, int32_t number,
                      std::vector<uintptr_t>* key) {
  key->clear();
  const auto add = [key](uintptr_t tag, const void* word) {
    if (word == nullptr) return;
    key->push_back(tag);
    key->push_back(reinterpret_cast<uintptr_t>(word));
  };
  int32_t count = 0;
  for (const CssCompoundSelector* c = subject; c != nullptr && count < kCssCompoundsMax;
       c = c->previous, ++count) {
    key->push_back(static_cast<uintptr_t>(c->combinator) << 8 | 0xFF);
    add(1, c->element);
    add(2, c->id);
    for (int32_t i = 0; i < kCssClasses; ++i) add(3 + i, c->classes[i]);
    for (int32_t i = 0; i < kCssPseudos; ++i) {
      add(16 + i, c->pseudos[i].name);
      add(24 + i, c->pseudos[i].argument);
    }
    for (int32_t i = 0; i < kCssAttributes; ++i) {
      const CssAttributeCondition& a = c->attributes[i];
      if (a.name == nullptr && a.value == nullptr) continue;
      add(32 + i, a.name);
      add(40 + i, a.value);
      key->push_back(static_cast<uintptr_t>(static_cast<uint32_t>(a.operator_code)) << 8 | 48);
    }
  }
  key->push_back(static_cast<uintptr_t>(static_cast<uint32_t>(number)) << 8 | 0xFE);
  uint64_t h = key->size() * 0x9E3779B97F4A7C15ull;
  for (const uintptr_t w : *key) {
    h ^= w;
    h *= 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  return h;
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
  const int32_t number =
      context->media_rule_label != nullptr ? label_number(context, context->media_rule_label) : 0;
  CssElementCache& cache = context->elements;
  const uint64_t hash = selector_key(subject, number, &cache.key);
  const auto known = cache.entries.find(hash);
  const bool cached = known != cache.entries.end() && known->second.key == cache.key;
  HostString* name = nullptr;
  void* element = nullptr;
  if (cached) {
    name = known->second.name;
    element = known->second.element;
    target->element = element;
  } else {
    // The name is written in a buffer the context keeps: most names are too
    // long for a string of their own without an allocation.
    std::string& text = context->element_name;
    css_selector_text(context->name_pool, subject, &text);
    text.insert(text.begin(), '!');
    // "!%*s", or "!%*s /*mq-%d*/" under a numbered label.
    if (number != 0) {
      text += " /*mq-";
      text += std::to_string(number);
      text += "*/";
    }
    name = host_string_intern(context->name_pool, text.data(), static_cast<uint32_t>(text.size()));
    if (name == nullptr) return;
    ArgRecord find[2] = {arg_string(0, name), arg_object(0, nullptr)};
    if (invoke_method(target->style, nullptr, MID_FIND_NESTED, 2, find) < 0) return;
    element = find[1].as_ptr();
    target->element = element;
  }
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
  // A key whose hash another key holds is not kept: its selector is named
  // the long way each time.
  if (!cached && known == cache.entries.end()) {
    cache.entries.emplace(hash, CssElementCache::Entry{cache.key, name, element});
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
