#pragma once

#include <string_view>

#include <QString>

#include "core/Path.h"
#include "core/String.h"
#include "export/ExportBundle.h"

namespace qv::designer {

class ExportHost;
class LaunchPrompt;

// The slicing tool beside the designer, under the name the slice review
// starts it by, or an empty path when it is not there.
qv::Path FindSliceToolPath();

// The export's sub-folder for a plug-in name: "Plugin" when the trimmed name
// is empty, else the name as one file-name element, so no name reaches
// outside the chosen folder.
qv::String ExportFolderName(std::string_view pluginName);

// The export of the open design, with the helpers found on this machine.
qv::ExportRequest BuildExportRequest(ExportHost& host, const qv::Path& outputDir, const QString& ide);

// Writes the open design as a buildable plug-in project: into a sub-folder of
// a folder the user chooses, or into an IDE's project folder.
class ExportRunner {
public:
    ExportRunner(ExportHost& host, LaunchPrompt& prompt) : host(host), prompt(prompt) {}

    // The menu's export: validates, asks for the folder, exports, reports.
    void Export();
    // The folder on success; else an empty path and the error's message.
    qv::Path ExportForIde(const qv::Path& folder, const QString& ide, QString* error);

private:
    // The project's SDK folders go into the build: one inside the project,
    // its library or the export is refused; one this machine did not set is
    // used once the user confirms it. False with the reason otherwise.
    bool AcceptSdkFolders(const qv::Path& output, QString* error);
    // Tells the user of the library's links that the export left out.
    void ReportSkippedLinks(const qv::ExportManifest& manifest);
    // Adds the starter knob to a design without controls.
    void EnsureStarterParameter();

    ExportHost& host;
    LaunchPrompt& prompt;
};

} // namespace qv::designer
