// The package template's instance fields, which the template compiler fills
// and stores and the host loads, releases and publishes from: the paths with
// their files, the name-value properties and the publish kind. They follow
// the base template's part.
#pragma once
#include <cstddef>
#include <cstdint>

#include "common/abi/host_types.h"
#include "common/abi/template_part.h"

namespace qor {

// Kinds of a package item.
inline constexpr int32_t PACKAGE_FILE_BODY = 1;  // files 1 to 7, in their fixed order
inline constexpr int32_t PACKAGE_FILE_DATA = 7;
inline constexpr int32_t PACKAGE_PATH_TEXT = 9;
inline constexpr int32_t PACKAGE_FILENAME = 10;
inline constexpr int32_t PACKAGE_MIMETYPES = 11;
inline constexpr int32_t PACKAGE_MIMETYPE = 12;
inline constexpr int32_t PACKAGE_PROPERTY_NAME = 14;
inline constexpr int32_t PACKAGE_PROPERTY_VALUE = 15;

// Publish kinds: none, then ARCHIVE to SUBSCRIBERS.
inline constexpr int32_t PUBLISH_NONE = 0;
inline constexpr int32_t PUBLISH_ARCHIVE = 16;
inline constexpr int32_t PUBLISH_SUBSCRIBERS = 20;

// Record tags of the package frame.
inline constexpr int16_t TAG_PUBLISH_KIND = 789;
inline constexpr int16_t TAG_PROPERTIES = 105;
inline constexpr int16_t TAG_PATH_COUNT = 3226;
inline constexpr int16_t TAG_PATH = 784;
inline constexpr int16_t TAG_PATH_FILENAME = 527;
inline constexpr int16_t TAG_PATH_MIMETYPES = 4788;
inline constexpr int16_t TAG_PATH_MIMETYPE = 4759;
inline constexpr int16_t TAG_PATH_FILES = 4787;

// One name, value, path text or file.
struct PackageItem {
  PackageItem* next;  // the next file of the same path (file items only)
  int32_t kind;
  int32_t unused;
  HostString* text;   // for a file: the text of its path
  HostString* value;  // the same as text (not set for files)
};
static_assert(sizeof(PackageItem) == 32);

struct PackagePath {
  PackagePath* next;
  int32_t file_count;
  int32_t unused;
  PackageItem* path;
  PackageItem* files;
  PackageItem* filename;
  PackageItem* mimetypes;
  PackageItem* mimetype;
};
static_assert(sizeof(PackagePath) == 56);

struct PackageProperty {
  PackageProperty* next;
  PackageItem* name;
  PackageItem* value;
};
static_assert(sizeof(PackageProperty) == 24);

// The package's fields after the base template's part.
struct PackagePart {
  PackagePath* path_list;
  int32_t path_count;
  int32_t unused0;
  PackageProperty* property_list;
  int32_t property_count;
  int32_t publish_kind;
};
static_assert(sizeof(PackagePart) == 32);
static_assert(offsetof(PackagePart, property_list) == 16);

// The scratch record of a package compile.
struct PackageBuildState {
  DefinitionScratch base;
  PackagePath** path_link;  // where a path goes when there is no last path
  PackagePath* last_path;
  PackageItem* last_file;  // of the last path
  PackageProperty* last_property;
  HostString* current_path_text;
};
static_assert(sizeof(PackageBuildState) <= kDefinitionScratchBytes);

}  // namespace qor
