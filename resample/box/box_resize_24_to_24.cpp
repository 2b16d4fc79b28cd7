// The box downscaler for 24-bit source and 24-bit destination pixels: the box family
// instantiated for this pair's unit.
#include "box_family.h"

namespace viru {

template struct BoxFamily<kBox24To24>;

}  // namespace viru
