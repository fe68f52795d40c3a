// What the modules' class dispatchers share: counted class-part names, the
// lookup of a requested part in a fixed list, and the report of a name that
// a module does not serve.
#pragma once
#include <cstdint>
#include <iterator>
#include <string>

#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor {

struct ClassPartName {
  const char* text;
  uint32_t length;
};
constexpr ClassPartName class_part(const char* text) {
  return {text, static_cast<uint32_t>(std::char_traits<char>::length(text))};
}

using ClassConstructor = Status (*)(ClassRequest* request);

// Nonzero when the counted text is the name without regard to case; the
// lengths are compared before the text.
bool class_part_equal(const char* text, uint32_t length, const ClassPartName& name);

// Index of the first name of the list equal to the counted text, -1 when none.
int32_t class_part_index(const ClassPartName* names, uint32_t count, const char* text,
                         uint32_t length);

// Records the inserts (class part, module text) for the status returned next
// and returns 0x80008008.
Status class_request_unknown(const ClassRequest* request, const char* module_text,
                             uint32_t module_text_length);

// A module that serves one family: flag 0 answers 0; otherwise the family
// part must be the family and the class part one of the names, whose
// constructor (the entry of the same index) then runs.
struct FamilyDispatch {
  ClassPartName family;
  const ClassPartName* parts;
  const ClassConstructor* constructors;
  uint32_t count;
  const char* module_text;  // the second insert of an unknown name
  uint32_t module_text_length;
};
Status family_dispatch(int32_t flag, ClassRequest** request_cell, const FamilyDispatch& d);

}  // namespace qor
