// The package writer and XML escaping of a spreadsheet's scripted tagset:
// the globals `zip` and `xml` (docs/scripted-tagsets.md).
#pragma once
#include <string>
#include <string_view>

struct lua_State;

namespace qor::host {

// Opens `zip` and `xml` as globals of the state. zip.open() writes the body
// file of the document whose event runs (`document_of`), else of `driver`'s
// body document; spools go to `driver`'s temporary directory.
using PackageDocumentFn = void* (*)(lua_State* L);
void lua_package_open(lua_State* L, void* driver, PackageDocumentFn document_of);

// Notes a file an image event named, which pkg:add_file may then take (a
// Lua error on a memory shortage: call it inside a protected run).
void lua_package_file_named(lua_State* L, std::string_view path);

// The spreadsheet parts' escaping (graph_render.h has the plain one for
// pictures): `& < > "` as entities; tab, LF and CR kept; other characters XML 1.0
// cannot hold as `_xHHHH_`; a literal `_xHHHH_` as `_x005F_xHHHH_`; bytes
// that are not UTF-8 as U+FFFD.
std::string package_xml_escape(std::string_view text);

}  // namespace qor::host
