// The box downscaler for 32-bit source and 32-bit destination pixels: the box family
// instantiated for this pair's unit.
#include "box_family.h"

namespace viru {

template struct BoxFamily<kBox32To32>;

}  // namespace viru
