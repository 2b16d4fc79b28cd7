#include "drivers.h"
namespace viru { void Resize24To24(const ResizeRequest&) {} }
