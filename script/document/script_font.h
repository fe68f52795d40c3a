// The script font class DC.FONT and the font-name helpers of script
// documents.
#pragma once
#include <cstdint>

#include "common/abi/class_register.h"
#include "common/abi/status.h"

namespace qor::script {

Status script_font_define_class(ClassRequest* request);

// The family code of a family name: mode 0 compares whole names, any other
// mode the first characters of a name (its prefix) with the text's start;
// -1 when no alias matches.
int32_t font_family_alias(const char* text, int32_t length, int32_t mode);
// The next item of a comma-separated family list from *at: blanks before
// it skipped, blanks after it dropped; its start in *start, its length
// returned; *at moves past the item and its comma (to n after the last).
int32_t font_family_item(const char* list, int32_t n, int32_t* at, int32_t* start);
// A name in angle brackets replaced by the value of that name under the
// font key of the settings store; any other name copied. On entry
// *output_length is the output's capacity; the output has room for one
// byte more.
inline constexpr int16_t kFontAliasCapacity = 255;
Status resolve_font_alias(void* task, const char* name, int32_t length, char* output,
                          int16_t* output_length);
// The settings key of font aliases: base\ENCODING or base\CONTEXT when that
// key holds values, else base; its length.
int32_t font_settings_key(const char* base, char* output, int32_t capacity);

}  // namespace qor::script
