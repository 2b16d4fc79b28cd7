// Placeholder until the box downscaler lands: box modes write nothing yet.
#include "box_job.h"

namespace viru {

void BoxResize24To24(BoxResizeJob) {}

}  // namespace viru
