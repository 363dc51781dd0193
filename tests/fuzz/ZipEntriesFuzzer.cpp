#include <cstddef>
#include <cstdint>
#include <string_view>

#include <QString>

#include "app/ZipEntryCheck.h"
#include "tests/fuzz/FuzzInput.h"

// Input: a downloaded archive, checked as the VST3 SDK download checks it
// before unzip runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::fuzz::ClearScratch();
    const std::string path =
        qv::fuzz::WriteScratch("sdk.zip", std::string_view(reinterpret_cast<const char*>(data), size));
    const auto checked = qv::designer::CheckZipEntries(QString::fromStdString(path));
    // Every refusal says why, as the download shows it to the user.
    if (!checked.ok && checked.error.message.empty()) __builtin_trap();
    return 0;
}
