#include <cstddef>
#include <cstdint>

#include "project/DesignerController.h"
#include "tests/fuzz/FuzzInput.h"

// Input: a slice manifest, the marker, a slice report. The imported tree is
// then built into widgets and a view model as the designer does after an
// import.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto [manifest, report] = qv::fuzz::SplitInput(data, size);
    qv::fuzz::ClearScratch();
    const std::string manifestPath = qv::fuzz::WriteScratch("UI Generation/Ui Elements/s.manifest.json", manifest);
    const std::string reportPath = qv::fuzz::WriteScratch("out/slice-report.json", report);

    qv::designer::DesignerController controller;
    controller.NewProject("Fuzz");
    auto imported = controller.ImportSliceManifest(qv::Path(manifestPath), qv::Path(reportPath), "Ui/Elements");
    if (!imported.ok) return 0;
    controller.BuildWidgetTree();
    controller.BuildViewModel();
    return 0;
}
