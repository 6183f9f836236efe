#include "platform/folder_creation.h"

#include "platform/descriptor.h"
#include "platform/path_walk.h"

namespace platform {

bool MakeFolders(const std::filesystem::path& folder, bool forUserAlone) {
    int links = 0;
    Descriptor made;
    return WalkToFolder(AT_FDCWD, folder,
                        forUserAlone ? MissingFolders::kMakePrivate : MissingFolders::kMake, links,
                        made);
}

}  // namespace platform
