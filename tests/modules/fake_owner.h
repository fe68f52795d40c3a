// A fake output driver for tagset documents: a class of the test harness
// (TEST.FAKE_ODA, derived from the host's GENDOC.ODA, which answers a file's
// address (1992) and hears of addresses (4291)) that offers the attributes
// documents ask of their owner, set by its user, and records the calls it
// receives. `qor events --owner` gives its documents one.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/abi/arg_record.h"
#include "common/abi/document.h"
#include "common/abi/status.h"

namespace qor::testing {

// Registers the class once; later calls do nothing.
void fake_owner_define();
// A new fake owner, and its destroy.
void* fake_owner_new();
void fake_owner_destroy(void* owner);
// Method numbers the fake owner received, in order (it also stands in for
// a script document's current table: 820, 807, 5190).
std::vector<int32_t>& fake_owner_calls();
// The calls of the picture methods (816, 6114) the fake owner received,
// one line each: the number, then KEY=VALUE for each record (continuations
// followed; texts as they are, doubles %g, objects "@", pointers "*").
std::vector<std::string>& fake_owner_call_lines();
// One call as such a line.
std::string fake_owner_call_line(int32_t number, int32_t count, ArgRecord* args);
// Shares a free-standing document's tagset, string pool, options, event
// table and tagset item with the owner, as an output driver shares its own
// with the documents it makes. The document must outlive the owner's use.
Status fake_owner_share(void* owner, void* document);

// The attributes of the fake owner, by type.
inline constexpr int16_t kFakeOwnerTexts[] = {
    3103, 3040, 3041, 3075, 3038, 3039, 3074, 971,  3042, 3076, 2047, 2048, 2139,
    2651, 3070, 268,  3037, 3072, 2610, 4020, 5209, 2834, 4950, 4958, 3671, 380,
    3068, 1008, 4849, 479,  6770, 1881, 552,  1014, 1023, 555,  2608, 2611, 771,
    1012, 1870, 6095, 3921, 1030, 1645, 4951, 1877, 1878, 292,  2701};
inline constexpr int16_t kFakeOwnerInts[] = {1879, 2721, 945,  2962, 435,  2965, 951,  3489,
                                             1882, 1880, 5726, 1015, 5757, 5725, 4975, 2396,
                                             6275, 6050, 4852, 372,  1792, 554,  5969, 6184};
inline constexpr int16_t kFakeOwnerDoubles[] = {3351, 4314};
// 443 and 907: as an output object found by name, the driver and the
// shared value it stands for.
inline constexpr int16_t kFakeOwnerObjects[] = {3136, 3698, 3028, 3885, 1139, 443, 907, 5143, 6309};
inline constexpr int16_t kFakeOwnerPointers[] = {3886, 2718, 621, 1893};

}  // namespace qor::testing
