// UTF-8 and JSON text of the driver's listings and call logs.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace qor::host {

// Length of the valid UTF-8 sequence that starts at p (a byte at or above
// 0x80, p < end), else 0: overlong forms, surrogates and values beyond
// U+10FFFF are not valid.
size_t utf8_valid_length(const unsigned char* p, const unsigned char* end);

// Appends `text` as a JSON string: quotes, backslashes and control
// characters escaped, valid UTF-8 kept as it is, a byte that is not part of
// valid UTF-8 written as \u00XX so that the result stays valid JSON.
void json_append_string(std::string& out, std::string_view text);

}  // namespace qor::host
