// The host's side of TEMPLATE.PACKAGE: instance fields, switches, load (184)
// and release.
#pragma once
#include <string>

#include "host/classes.h"

namespace qor::host {

// Binds the host's package methods when `cls` is TEMPLATE.PACKAGE.
void package_class_start(HostClass* cls);

bool is_package(void* object);
// The publish kind, properties and paths of a package, one a line.
std::string package_dump(void* object, int depth);

}  // namespace qor::host
