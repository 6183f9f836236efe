/*
 * Entry points to WalkToFolder from the current directory, choosing private or ordinary creation
 * of missing folders. The first overload closes the reached descriptor when it returns.
 */
#include "platform/folder_creation.h"

#include "platform/descriptor.h"
#include "platform/path_walk.h"

namespace platform {

bool MakeFolders(const std::filesystem::path& folder, bool forUserAlone) {
    Descriptor reached;
    return MakeFolders(folder, reached, forUserAlone);
}

bool MakeFolders(const std::filesystem::path& folder, Descriptor& reached, bool forUserAlone) {
    int links = 0;
    return WalkToFolder(AT_FDCWD, folder,
                        forUserAlone ? MissingFolders::kMakePrivate : MissingFolders::kMake, links,
                        reached);
}

}  // namespace platform
