#include "foundation/values/data_connection_files.h"

#include <system_error>

#include "foundation/values/data_connection_dir_modules.h"
#include "foundation/values/data_connection_file_modules.h"
#include "foundation/values/replacing_file.h"

namespace fs = std::filesystem;

namespace {

// Runs one connection and closes it; a failed close spoils a good run.
int RunConnection(omDataSourceModule& source, omDataSinkModule& sink) {
    omSimpleDataConnection connection;
    connection.Connect(source, sink);
    const int result = connection.Run();
    const int closed = connection.Close();
    return result == kDataOk && closed == kDataBadData ? kDataBadData : result;
}

}  // namespace

int omReadDirFromFile(FileByteStream* file, omDir& handle, const omObjectIdentifier* format,
                      int flags) {
    if (!file || !file->IsOpen()) return kDataNoFile;
    omFileDataSourceModule source(file, flags);
    omDirDataSinkModule sink(handle, format);
    return RunConnection(source, sink);
}

int omWriteDirToFile(const omDir& handle, FileByteStream* file, const omObjectIdentifier* format,
                     int flags) {
    if (!file || !file->IsOpen()) return kDataNoFile;
    omDirDataSourceModule source(handle, format);
    omFileDataSinkModule sink(file, flags);
    return RunConnection(source, sink);
}

int omWriteDirToPath(const omDir& handle, const fs::path& path, const omObjectIdentifier* format,
                     int* systemError) {
    ReplacingFile replacement;
    int result = kDataOk;
    if (!replacement.Open(path)) {
        result = kDataNoFile;
    } else {
        result = omWriteDirToFile(handle, &replacement.Stream(), format, 0);
        if (result == kDataOk && !replacement.Commit()) result = kDataBadData;
    }
    if (systemError) *systemError = result == kDataOk ? 0 : replacement.LastErrno();
    return result;
}

int omReadDirFromPath(const fs::path& path, omDir& handle, const omObjectIdentifier* format) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return kDataNoFile;
    FileByteStream file;
    if (!file.Open(path, FileByteStream::Mode::Read)) return kDataNoFile;
    return omReadDirFromFile(&file, handle, format, 0);
}
