#include "platform/folder_creation.h"

#include "platform/descriptor.h"
#include "platform/path_walk.h"

namespace platform {

bool MakeFolders(const std::filesystem::path& folder) {
    int links = 0;
    Descriptor made;
    return WalkToFolder(AT_FDCWD, folder, MissingFolders::kMake, links, made);
}

}  // namespace platform
