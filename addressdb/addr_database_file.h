#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "foundation/values/dir_handle.h"

class CAddrDatabase;

// Address database files (".omadb"): the persistent entries of the address
// database as one stored tree under the database's format identifier, its
// "addr_db" holding one list per family that has persistent entries.

// What an export or import came to; every failure names the message the
// user is told (AddrDbFileMessageId).
enum class AddrDbFileResult {
    kOk,
    kNothingPersistent,  // nothing to export: no file is written
    kOpenForWriteFailed,
    kWriteFailed,
    kOpenForReadFailed,
    kWrongType,  // a stored tree of another kind (settings, packet list)
    kReadFailed,
};

// The string id of the message for a result (0 for kOk).
uint32_t AddrDbFileMessageId(AddrDbFileResult result);
// The line told under that message: the file and why it failed (the
// system's reason, `writeError` for a write; what the file is not, or that it
// breaks before its end). Empty for kOk and kNothingPersistent.
std::string AddrDbFileFailureDetail(AddrDbFileResult result, const std::filesystem::path& path,
                                    int writeError);

// The merge flags of an import: add the missing entries, plus update the
// existing ones ("Overwrite existing data"), plus flag every merged entry
// persistent ("Import persistent").
uint32_t AddrDbImportFlags(bool overwriteExisting, bool importPersistent);

// A fresh tree holding the database's persistent entries, and their number
// (0: nothing is persistent and there is nothing to export).
uint32_t CollectAddrDbExport(const CAddrDatabase& db, omDir& tree);

// Writes a collected tree to the path: into a new file beside it that is
// renamed into place once complete, so a failed write leaves the old file.
// `systemError` (when given) receives the system's reason of a failure.
AddrDbFileResult WriteAddrDbFile(const omDir& tree, const std::filesystem::path& path,
                                 int* systemError = nullptr);

// Collects and writes in one go; kNothingPersistent without touching the path.
AddrDbFileResult ExportAddrDbFile(const CAddrDatabase& db, const std::filesystem::path& path);

// Reads the whole file first and merges it with the flags only when it was
// read completely, so a damaged or foreign file changes nothing.
AddrDbFileResult ImportAddrDbFile(CAddrDatabase& db, const std::filesystem::path& path,
                                  uint32_t flags);
