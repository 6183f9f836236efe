#include "capture/gui/source_condition_notice.h"

#include <wx/docview.h>

#include <string>

#include "capture/device_info.h"
#include "capture/gui/capture_app_context.h"
#include "capture/gui/capture_doc_base.h"

void TellSourceLost() {
    wxDocManager* documents = wxDocManager::GetDocumentManager();
    if (!documents) return;
    for (wxDocument* document : documents->GetDocumentsVector()) {
        if (auto* capture = dynamic_cast<IF_CaptureDocument*>(document)) capture->OnSourceLost();
    }
}

void TellSourceCondition(const CPacketSourceBase& source, SourceCondition condition) {
    const CDeviceInfo* info = source.GetDeviceInfo();
    CCaptureAppContext* context = GetCaptureAppContext();
    wxDocManager* documents = wxDocManager::GetDocumentManager();
    if (!info || !context || !documents) return;
    std::string names;
    for (wxDocument* document : documents->GetDocumentsVector()) {
        const auto* capture = dynamic_cast<const IF_CaptureDocument*>(document);
        if (!capture || !capture->CollectsFrom(source)) continue;
        if (!names.empty()) names += ", ";
        names += document->GetUserReadableName().utf8_string();
    }
    if (names.empty()) return;
    context->ReportCaptureProblem(
        SourceConditionNote(info->sourceIndex, info->adapterName, condition,
                            source.FailureReason()) +
        "\nCollecting from it: " + names + ".");
}
