#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

class CAddrDatabase;
class wxWindow;

// What the export and import commands ask of the user. The program's file
// dialogs and message boxes by default (CAddrDbFileDialogs); tests answer
// for the user.
class IF_AddrDbFileUi {
  public:
    struct ImportChoice {
        std::filesystem::path path;
        uint32_t mergeFlags = 0;
    };

    // The save dialog; nothing when cancelled.
    virtual std::optional<std::filesystem::path> ChooseExportFile(wxWindow* parent) = 0;
    // The import dialog with its options; nothing when cancelled.
    virtual std::optional<ImportChoice> ChooseImportFile(wxWindow* parent) = 0;
    // A message of the string table, with the line `detail` under it (when
    // not empty) and the information or warning icon.
    virtual void ShowMessage(wxWindow* parent, uint32_t messageId, const std::string& detail,
                             bool information) = 0;

  protected:
    ~IF_AddrDbFileUi() = default;
};

class CAddrDbFileDialogs : public IF_AddrDbFileUi {
  public:
    std::optional<std::filesystem::path> ChooseExportFile(wxWindow* parent) override;
    std::optional<ImportChoice> ChooseImportFile(wxWindow* parent) override;
    void ShowMessage(wxWindow* parent, uint32_t messageId, const std::string& detail,
                     bool information) override;
};

// Command 32795: writes the persistent entries of the database to the file
// the user chooses. True when a file was written.
bool ExportAddressDb(wxWindow* parent, const CAddrDatabase& db, IF_AddrDbFileUi& ui);

// Command 32796: merges the file the user chooses with the chosen options and
// tells every view that names changed. True when a file was merged.
bool ImportAddressDb(wxWindow* parent, CAddrDatabase& db, IF_AddrDbFileUi& ui);
