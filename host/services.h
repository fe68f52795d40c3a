// Declarations of the host's implementation of every service, generated from
// the service list; each host file defines the services of its family.
#pragma once
#include <cstdarg>
#include <cstdint>

#include "common/abi/arg_record.h"
#include "common/abi/class_node.h"
#include "common/abi/class_register.h"
#include "common/abi/css.h"
#include "common/abi/easel.h"
#include "common/abi/expr_node.h"
#include "common/abi/graph_image.h"
#include "common/abi/graph_procs.h"
#include "common/abi/host_types.h"
#include "common/abi/host_vector.h"
#include "common/abi/media.h"
#include "common/abi/parse.h"
#include "common/abi/status.h"
#include "common/abi/store.h"

namespace qor::hostimpl {
#define HOST_SERVICE(table, entry, result, name, params) result name params;
#include "common/host_services.def"
#undef HOST_SERVICE
}  // namespace qor::hostimpl
