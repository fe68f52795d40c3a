// Image file records a document posts to the host when the host asks for
// them (to copy the files beside the output, for example).
#pragma once
#include <string_view>

#include "common/abi/arg_record.h"
#include "common/abi/host_vector.h"
#include "common/abi/media.h"
#include "common/abi/status.h"

namespace qor {

// Whether the host asks the document for image file records: bit 0x100 of
// its flag word (6796) and an output object (the record at 3710) whose 4975
// has one of the bits 0x01, 0x10 and 0x20 set.
bool image_records_wanted(void* document);

// Posts one image file record: its head, then the name, the type and the
// third text, each ended by a zero byte, in a zero-filled block of the
// three lengths plus `extra` bytes taken from `allocator`.
Status image_file_record_post(HostAllocator* allocator, std::string_view name,
                              std::string_view type, std::string_view third, uint32_t extra);

// The 8-character reference name (blank padded) that a text "FILEREF:name"
// gives, when the text is longer than the prefix and begins with it in any
// case; false for any other text.
bool fileref_named(std::string_view text, char* name);

// A requested size: a whole number or a double (a length of unit 0), or a
// pointer to a length record; false for anything else.
bool requested_length(const ArgRecord* r, LengthRecord* out);

}  // namespace qor
