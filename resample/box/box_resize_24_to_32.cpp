// The box downscaler for 24-bit source and 32-bit destination pixels: the box family
// instantiated for this pair's unit.
#include "box_family.h"

namespace viru {

template struct BoxFamily<kBox24To32>;

}  // namespace viru
