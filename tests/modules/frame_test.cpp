// The module frame as the host sees it: the five libraries load into one
// process, export their two entries and nothing else, and hand back their
// image information, module and version records laid out by position.
#include <dlfcn.h>
#include <elf.h>

#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "common/abi/module_frame.h"
#include "tests/modules/module_test_support.h"

namespace qor::testing {
namespace {

struct ElfFacts {
  std::set<std::string> exported;  // defined global and weak dynamic symbols
  uint64_t init_array_size = 0;
};

// Walks the section headers of a 64-bit ELF file held in memory. The structures are copied out
// with memcpy because a byte buffer promises no alignment for them.
ElfFacts read_elf(const std::string& path) {
  ElfFacts facts;
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  if (bytes.size() < sizeof(Elf64_Ehdr)) {
    ADD_FAILURE() << path << " is not an ELF file";
    return facts;
  }
  Elf64_Ehdr eh;
  std::memcpy(&eh, bytes.data(), sizeof eh);
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  std::memcpy(sections.data(), bytes.data() + eh.e_shoff, eh.e_shnum * sizeof(Elf64_Shdr));
  const char* section_names = bytes.data() + sections[eh.e_shstrndx].sh_offset;
  for (const Elf64_Shdr& s : sections) {
    if (std::strcmp(section_names + s.sh_name, ".init_array") == 0)
      facts.init_array_size = s.sh_size;
    if (s.sh_type != SHT_DYNSYM) continue;
    // For a dynamic symbol table, sh_link is the index of the string table that holds its names.
    const char* names = bytes.data() + sections[s.sh_link].sh_offset;
    for (uint64_t off = 0; off + sizeof(Elf64_Sym) <= s.sh_size; off += sizeof(Elf64_Sym)) {
      Elf64_Sym sym;
      std::memcpy(&sym, bytes.data() + s.sh_offset + off, sizeof sym);
      const int bind = ELF64_ST_BIND(sym.st_info);
      // An undefined section index marks a symbol that the library imports, so it does not count
      // as an export. Local symbols drop out by their binding.
      if (sym.st_shndx != SHN_UNDEF && (bind == STB_GLOBAL || bind == STB_WEAK)) {
        facts.exported.insert(names + sym.st_name);
      }
    }
  }
  return facts;
}

// A field may fill its whole array with no terminator, so the scan stops at the array's size.
std::string field(const char* text, size_t size) {
  return std::string(text, strnlen(text, size));
}

TEST_F(ModulesTest, AllFiveLoadInOneProcessInLoadOrder) {
  const std::vector<const host::ModuleInfo*> loaded = host::loaded_modules();
  ASSERT_EQ(loaded.size(), std::size(host::kModuleNames));
  for (size_t i = 0; i < loaded.size(); ++i) EXPECT_EQ(loaded[i]->name, host::kModuleNames[i]);
  const host::ModuleInfo* again = nullptr;
  ASSERT_EQ(host::module_load("qorgraf", &again), ST_OK);
  EXPECT_EQ(again, loaded[0]) << "a second load hands back the module already loaded";
}

// The start-up limit is in bytes: 8 is one 64-bit function pointer, so a second constructor entry
// would already break it. Sanitized builds are left out because the instrumentation can add
// constructors of its own.
TEST_F(ModulesTest, EachLibraryExportsItsTwoEntriesAndNothingElse) {
  for (const char* name : host::kModuleNames) {
    const ElfFacts facts = read_elf(module(name).file);
    EXPECT_EQ(facts.exported, (std::set<std::string>{"rur_main", "zqvercn1"})) << name;
#ifndef QOR_SANITIZED
    // Only the C runtime's own entry: the module's code runs no static
    // constructor when it is loaded.
    EXPECT_LE(facts.init_array_size, 8u) << name;
#endif
  }
}

TEST_F(ModulesTest, ImageInformationRecordIsLaidOutByPosition) {
  // The form of the compiler's __DATE__, in which a day below 10 is padded with a blank, as in
  // "Jan  5 2024".
  const std::regex build_date("[A-Z][a-z]{2} [ 123][0-9] [0-9]{4}");
  for (const char* name : host::kModuleNames) {
    SCOPED_TRACE(name);
    const ImageInfoRecord& r = *module(name).image;
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    // The key's 22 characters and the two zero bytes make 24. memcmp is needed here because a
    // string comparison would stop at the first zero.
    EXPECT_EQ(std::memcmp(bytes, "QOR_Image_Information=\0\0", 24), 0);
    EXPECT_EQ(r.magic, 0xB0BDEBEDu);
    EXPECT_EQ(r.word_eight, 8u);
    EXPECT_EQ(field(r.version, sizeof r.version).size(), 4u);
    EXPECT_EQ(field(r.release_stamp, sizeof r.release_stamp).size(), 16u);
    EXPECT_TRUE(std::regex_match(field(r.build_date, sizeof r.build_date), build_date))
        << field(r.build_date, sizeof r.build_date);
    const void* const* list;
    // The record points into itself: the word at offset 88 holds the address of offset 112, where
    // the list starts. The list's first word is the module entry and its second, at offset 120, is
    // the zero that ends it.
    std::memcpy(&list, bytes + 88, sizeof list);
    EXPECT_EQ(static_cast<const void*>(list), bytes + 112) << "offset 88 points at offset 112";
    EXPECT_EQ(list[0], module(name).entry);
    EXPECT_EQ(list[1], nullptr) << "the list ends with a zero word";
    EXPECT_NE(r.notice, nullptr);
    EXPECT_EQ(field(r.level, sizeof r.level), "001");
    EXPECT_EQ(r.after_version, 0u);
  }
}

// What differs between the modules. record_name is padded with blanks to 8 characters, because the
// record's name field is compared over its full width without looking for a terminator.
struct ModuleFacts {
  const char* name;
  const char* record_name;
  const char* component_area;
  uint32_t entries;
  size_t coded_text_length;
};
constexpr ModuleFacts kFacts[] = {{"qorgraf", "qorgraf ", "graph", 1, 0},
                                  {"qortmpc", "qortmpc ", "cbase", 1, 0},
                                  {"qormkup", "qormkup ", "base", 1, 25},
                                  {"qordc", "qordc   ", "base", 2, 0},
                                  {"qorpagd", "qorpagd ", "base", 1, 0}};

TEST_F(ModulesTest, ModuleRecordNamesTheModuleAndItsDispatcher) {
  std::set<uint32_t> values;
  for (const ModuleFacts& f : kFacts) {
    SCOPED_TRACE(f.name);
    const host::ModuleInfo& m = module(f.name);
    const ModuleEntry& e = *m.entry;
    EXPECT_EQ(e.zero0, 0);
    EXPECT_EQ(e.kind, 0xFFFF);
    EXPECT_EQ(e.word4, 0x400u);
    EXPECT_EQ(e.word8, 0x400u);
    EXPECT_EQ(std::string(e.name, 8), f.record_name);
    EXPECT_EQ(e.zero20, 0u);
    EXPECT_NE(e.dispatcher, nullptr);
    EXPECT_EQ(e.word32, 4u);
    EXPECT_EQ(e.word36, 9683u);
    EXPECT_EQ(e.word44, 15u);
    // insert reports false for a value already in the set, so two modules with the same value fail
    // here.
    EXPECT_TRUE(values.insert(e.module_value).second) << "each module has its own value";
    ASSERT_EQ(m.entry_count, f.entries);
    // The tail follows the entries directly, and each entry takes 48 bytes: 48 for one entry, 96
    // for two.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(m.tail) - reinterpret_cast<const uint8_t*>(&e),
              f.entries == 1 ? 48 : 96);
    EXPECT_EQ(m.tail->first(), 1);
    EXPECT_EQ(m.tail->second(), 1);
    EXPECT_EQ(m.tail->three, 3u);
    // The hook word is the module's own binding of host_module_record_hook.
    host::host_vector()->used[HT_MODULE] = 0;
    // The counter was set to 0 just above, so the 1 expected after the call shows that the hook
    // reached the host's HT_MODULE slot exactly once.
    auto hook = reinterpret_cast<Status (*)(void*)>(const_cast<void*>(m.tail->hook));
    EXPECT_EQ(hook(nullptr), ST_OK);
    EXPECT_EQ(host::host_vector()->used[HT_MODULE], 1);
  }
}

TEST_F(ModulesTest, ScriptModuleRecordCarriesASecondEntry) {
  const host::ModuleInfo& m = module("qordc");
  // The pointer to the first entry is also the start of the whole record, which is why it can be
  // read as the two-entry form.
  const ModuleEntry& second = reinterpret_cast<const ModuleRecord2*>(m.entry)->entries[1];
  EXPECT_EQ(second.zero0, 0);
  EXPECT_EQ(second.kind, 1);
  EXPECT_EQ(second.word4, 0u);
  EXPECT_EQ(second.word8, 0x1000u);
  EXPECT_EQ(std::string(second.name, 8), "        ");
  EXPECT_EQ(second.dispatcher, nullptr);
  EXPECT_EQ(second.word32, 1u);
  EXPECT_EQ(second.word36, 9683u);
  EXPECT_NE(second.module_value, m.entry->module_value);
  EXPECT_EQ(second.word44, 15u);
}

TEST_F(ModulesTest, VersionRecordHoldsTheBuildTextsAndValues) {
  for (const ModuleFacts& f : kFacts) {
    SCOPED_TRACE(f.name);
    const host::ModuleInfo& m = module(f.name);
    VersionRecord v;
    std::memcpy(&v, m.version, sizeof v);
    EXPECT_EQ(std::strlen(v.release_stamp), 18u);
    EXPECT_STREQ(v.empty3, "");
    EXPECT_STREQ(v.component_area, f.component_area);
    EXPECT_STREQ(v.empty9, "");
    EXPECT_STREQ(v.version_word, "version");
    EXPECT_STREQ(v.separator, "::");
    EXPECT_STREQ(v.empty12, "");
    const std::string hotfix = v.hotfix_key;
    // The key has 26 characters and 38 blanks follow it, 64 in all, the same length as the image
    // key below.
    EXPECT_EQ(hotfix, std::string("QOR_VERSION_HOTFIX_NUMBER=") + std::string(38, ' '));
    EXPECT_EQ(std::strlen(v.coded_text), f.coded_text_length);
    const std::string image_key = v.image_key;
    ASSERT_EQ(image_key.size(), 64u);
    // The last character that is not a blank is the equals sign, so no value follows the key.
    EXPECT_EQ(image_key[image_key.find_last_not_of(' ')], '=');
    EXPECT_EQ(std::strlen(v.platform), 5u);
    // Entry 17 tells the same moment as entry 4.
    const time_t t = static_cast<time_t>(v.build_time);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char expected[64];
    // %-d is the GNU form for a day without padding. A build time of 0 would give "Thu Jan 1
    // 00:00:00 UTC 1970".
    std::strftime(expected, sizeof expected, "%a %b %-d %H:%M:%S UTC %Y", &tm);
    EXPECT_STREQ(v.build_date_time, expected);
    for (uint64_t z : v.zero) EXPECT_EQ(z, 0u);
  }
}

TEST_F(ModulesTest, Zqvercn1WritesExactly208BytesTheLast8Zero) {
  for (const char* name : host::kModuleNames) {
    SCOPED_TRACE(name);
    const host::ModuleInfo& m = module(name);
    // RTLD_NOLOAD gives a handle only if the library is already in the process, so the entry
    // called is that of the loaded module and not of a fresh copy. The handle still counts as a
    // reference, which dlclose gives back at the end.
    void* handle = dlopen(m.file.c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    auto copy = reinterpret_cast<VersionCopyFn>(dlsym(handle, "zqvercn1"));
    ASSERT_NE(copy, nullptr);
    // The buffer has 16 bytes to spare and is filled with 0xAA. Zeros in bytes 200 to 207 must
    // then have been written by the call, and any change from byte 208 on shows that it wrote too
    // far.
    uint8_t out[kVersionCopySize + 16];
    std::memset(out, 0xAA, sizeof out);
    EXPECT_EQ(copy(out), 0);
    EXPECT_EQ(std::memcmp(out, &m.image->version_record, sizeof(VersionRecord)), 0);
    for (size_t i = 200; i < 208; ++i) EXPECT_EQ(out[i], 0) << i;
    for (size_t i = 208; i < sizeof out; ++i) EXPECT_EQ(out[i], 0xAA) << "byte " << i << " written";
    dlclose(handle);
  }
}

// Separators, a dot, a blank and the empty name are refused with message number 10. A plain name
// with no library behind it gets further and ends in ST_NOT_FOUND with number 11.
TEST_F(ModulesTest, NamesThatAreNotPlainAreRefusedBeforeAnyFileIsOpened) {
  for (const char* bad : {"../qorgraf", "qor/graf", "/tmp/qorgraf", "qorgraf.so", "", "qor graf"}) {
    SCOPED_TRACE(bad);
    // Cleared for each name, so that the last record can only come from the load that follows.
    host::host_records_clear();
    EXPECT_EQ(host::module_load(bad), ST_ARG_REJECTED);
    ASSERT_FALSE(host::host_records().empty());
    EXPECT_EQ(host::host_records().back().group, 990);
    EXPECT_EQ(host::host_records().back().number, 10);
  }
  host::host_records_clear();
  EXPECT_EQ(host::module_load("qornone"), ST_NOT_FOUND);
  ASSERT_FALSE(host::host_records().empty());
  EXPECT_EQ(host::host_records().back().number, 11);
  // A failed load must leave no entry behind that a later search could find.
  EXPECT_EQ(host::module_find("qornone"), nullptr);
}

}  // namespace
}  // namespace qor::testing
