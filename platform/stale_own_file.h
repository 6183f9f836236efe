#pragma once

#include <fcntl.h>

#include <string>

#include "platform/descriptor.h"

namespace platform {

// Opens `name` in `folder` (for reading, or as `access` asks) when it is a regular file of the
// current user that no run holds any more: a run holds the files it works on
// locked, so a file whose lock is free was left by a run that ended before
// it could finish. The file stays locked while the descriptor is open;
// invalid when it is held, another user's, not a regular file or gone.
Descriptor OpenStaleOwnFile(int folder, const std::string& name, int access = O_RDONLY);

}  // namespace platform
