/*
 * Runs the address database's export and import commands and supplies their default user
 * interface. ExportAddressDb and ImportAddressDb do all their asking through IF_AddrDbFileUi, so
 * CAddrDbFileDialogs can be swapped for a scripted interface. Export collects the persistent
 * entries first and asks for a file only when there is something to write. Import merges first
 * and, on success, tells every open document's views that address names changed.
 */
#include "addressdb/gui/addr_db_file_commands.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

#include <string>

#include "addressdb/addr_database_file.h"
#include "addressdb/gui/addr_info_ctx_cmd_target.h"
#include "addressdb/gui/address_app_context.h"
#include "addressdb/gui/dlg_file_import.h"
#include "foundation/ui/gui/file_name_text.h"
#include "foundation/values/dir_handle.h"
#include "resources/command_ids.h"
#include "resources/string_table.h"
#include "resources/view_hints.h"

namespace fs = std::filesystem;

std::optional<fs::path> CAddrDbFileDialogs::ChooseExportFile(wxWindow* parent) {
    const std::string_view title = LoadResCommandName(appcmd::kCmdExportAddressDb);
    CFileDialogResize dialog(parent, wxString::FromUTF8(title.data(), title.size()), wxEmptyString,
                             wxEmptyString, kAddrDbFileFilter, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    // FileNameBytes turns the dialog's path into the bytes the filesystem path is built from;
    // overwriting an existing file was already confirmed by wxFD_OVERWRITE_PROMPT.
    return fs::path(FileNameBytes(dialog.GetPath()));
}

std::optional<IF_AddrDbFileUi::ImportChoice> CAddrDbFileDialogs::ChooseImportFile(
    wxWindow* parent) {
    CDlgFileImport dialog(parent);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    return ImportChoice{fs::path(FileNameBytes(dialog.GetPath())), dialog.MergeFlags()};
}

void CAddrDbFileDialogs::ShowMessage(wxWindow* parent, uint32_t messageId,
                                     const std::string& detail, bool information) {
    std::string text(LoadResString(messageId));
    if (!detail.empty()) text += "\n" + detail;
    // Without a running wx application there is no display name, so a fixed title is used.
    const wxString title = wxTheApp ? wxTheApp->GetAppDisplayName() : wxString("vexa");
    wxMessageBox(ShownText(text), title,
                 wxOK | (information ? wxICON_INFORMATION : wxICON_EXCLAMATION), parent);
}

bool ExportAddressDb(wxWindow* parent, const CAddrDatabase& db, IF_AddrDbFileUi& ui) {
    omDir tree;
    // A database without persistent entries gives an information message and returns before any
    // file dialog opens.
    if (CollectAddrDbExport(db, tree) == 0) {
        ui.ShowMessage(parent, AddrDbFileMessageId(AddrDbFileResult::kNothingPersistent), {}, true);
        return false;
    }
    const std::optional<fs::path> path = ui.ChooseExportFile(parent);
    if (!path) return false;
    int error = 0;
    // The system error code filled in here goes into the failure detail shown to the user.
    const AddrDbFileResult result = WriteAddrDbFile(tree, *path, &error);
    if (result == AddrDbFileResult::kOk) return true;
    ui.ShowMessage(parent, AddrDbFileMessageId(result),
                   AddrDbFileFailureDetail(result, *path, error), false);
    return false;
}

bool ImportAddressDb(wxWindow* parent, CAddrDatabase& db, IF_AddrDbFileUi& ui) {
    const std::optional<IF_AddrDbFileUi::ImportChoice> choice = ui.ChooseImportFile(parent);
    if (!choice) return false;
    const AddrDbFileResult result = ImportAddrDbFile(db, choice->path, choice->mergeFlags);
    if (result != AddrDbFileResult::kOk) {
        // The import reports no system error code, so the detail is built with 0.
        ui.ShowMessage(parent, AddrDbFileMessageId(result),
                       AddrDbFileFailureDetail(result, choice->path, 0), false);
        return false;
    }
    if (CAddressAppContext* context = GetAddressAppContext()) {
        context->UpdateAllDocumentViews(nullptr, viewhint::kAddressNamesChanged, nullptr);
    }
    return true;
}
