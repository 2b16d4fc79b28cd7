// The box downscaler for 32-bit source and 24-bit destination pixels: the box family
// instantiated for this pair's unit.
#include "box_family.h"

namespace viru {

template struct BoxFamily<kBox32To24>;

}  // namespace viru
