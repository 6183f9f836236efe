#pragma once

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/values/dir_handle.h"
#include "platform/descriptor.h"
#include "stats/reports/report_info.h"
#include "stats/reports/report_writer.h"
#include "stats/reports/schedule_object.h"

class CStatDataSrc;
class ReplacingFile;

// The report content a report page writes: the section "repcont" describes
// module 1; its subsections "sl1" to "sl4" modules 2 to 5 when their "enable"
// is TRUE. Each holds "module" (a statistics type key) and "cols" (report
// column entries).
inline constexpr const char* kReportContentSection = "repcont";
inline constexpr const char* kReportSlotFormat = "sl%d";
inline constexpr const char* kReportSlotEnable = "enable";
inline constexpr int kMaxReportColumns = 25;

// The directories of the content's module slots in order: the section itself,
// then every enabled subsection (missing or disabled ones are skipped).
std::vector<omDir> ReportContentSlots(const omDir& content);

// One scheduled report run: its own copy of the report settings, the
// statistics modules it feeds while it runs and the report files it writes
// when it has ended.
//
// The report files are written when the run has ended. Their contents go to
// temporary files in the output folder, made when the run starts (so a
// folder that cannot be written fails the start), and take their names only
// as a whole, under the first name that no file has yet (the base name, then
// with " (2)", " (3)"... added): no report ever stands half written under its
// name, and none takes another's place. A run that is killed leaves only its
// temporary files, which platform::RemoveStaleTemporaryFiles takes away.
class omReportObject : public omScheduleObject, public omReportWriter {
  public:
    static constexpr const char* kOpenFailedText = "Failed to open report file";

    // `settings` is copied.
    omReportObject(const omReportInfo& settings, omScheduleOwner* owner);
    // Cancels the run, frees its modules and its chart holder and drops the
    // temporary files it has not written.
    ~omReportObject() override;

    const omReportInfo& ReportSettings() const { return *reportSettings_; }

    // Builds the output path and makes the temporary text and HTML files the
    // flags ask for (text when they ask for none), copying the HTML's style
    // sheet and sort images into the output folder first. False, with the
    // error text kOpenFailedText and OutputErrno (or SupportFileProblem)
    // telling why, when the folder, a file or a copy cannot be made.
    bool OpenReportFiles();
    // Writes every module into the temporary files and gives them their
    // report names in the folder they were made in (held since the start,
    // whatever its path names by now); a folder removed during the period is
    // made again, with new temporary files, as at the start (the report is
    // in memory). False when a file could not be made, written or placed,
    // with WriteErrno (or SupportFileProblem) telling why.
    bool WriteReport();
    int WriteErrno() const { return writeErrno_; }
    // Who is told, on the thread that writes the report, why it could not be
    // written.
    using FailureListener = std::function<void(const std::string& why)>;
    void SetWriteFailureListener(FailureListener listener) { writeFailed_ = std::move(listener); }
    const FailureListener& WriteFailureListener() const { return writeFailed_; }

    // Makes `collector` (owned by the run from now on) the run's next module,
    // with a data source showing the slot's "cols" and sorted by the last
    // column marked for sorting. Null, with the collector deleted, when five
    // modules exist already or the data source cannot be made.
    CStatDataSrc* AddModuleFrom(const omDir& slot, CStatCollectorBase* collector);

    // Where the support files of the HTML report are read from: the
    // program's folder when empty (as the build and the install put them).
    void SetSupportFolder(std::string folder) { supportFolder_ = std::move(folder); }
    // Why the last open or write failed on a support file of the program's
    // (naming it, with the system's reason); empty when none did.
    const std::string& SupportFileProblem() const { return supportProblem_; }

    // The HTML report's support files, copied into the output folder.
    static constexpr const char* kSupportFiles[] = {"vexa.css", "ascend.png", "descend.png"};

  private:
    // Each support file the held output folder lacks, or holds only a cut
    // copy of (a full disk), is written whole; one that differs otherwise (the
    // user's own style sheet) is left as it is. Returns why a program's file
    // could not be read; empty when all could.
    std::string CopySupportFiles() const;
    // Whether the held output folder has been removed.
    bool FolderRemoved() const;
    // Makes the output folder, holds it open and makes the temporary files
    // asked for in it (support files first for HTML); 0, or the system's
    // error with nothing held (SupportFileProblem telling of a support file).
    int MakeReportFiles(bool text, bool html);
    // The lowest name number from which on no report file of the run's base
    // name exists in the held folder (1: the base name itself).
    int FirstFreeNumber() const;
    // Writes the contents into the temporary files and gives them the first
    // free name from number `first` on; false with WriteErrno set.
    bool PlaceReport(int first, const std::string& text, const std::string& html);

    omReportInfo* reportSettings_;  // owned by the schedule base
    std::unique_ptr<ReplacingFile> textFile_;
    std::unique_ptr<ReplacingFile> htmlFile_;
    // The output folder the temporary files were made in, held from their
    // making to their placing.
    platform::Descriptor folder_;
    std::string supportFolder_;
    std::string supportProblem_;
    int writeErrno_ = 0;
    FailureListener writeFailed_;
};

// The version text of the program, as the report's footer and generator name
// give it ("0.1").
std::string ReportVersionText();
// The computer's name; empty when it cannot be read.
std::string ReportComputerName();
