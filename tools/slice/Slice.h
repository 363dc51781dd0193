#pragma once

namespace qv::slice {

// Cuts the sheet into one PNG per control of the manifest and writes
// "slice-report.json" into `outDir`. Returns the exit status.
int RunSlice(const char* imagePath, const char* manifestPath, const char* outDir);

} // namespace qv::slice
