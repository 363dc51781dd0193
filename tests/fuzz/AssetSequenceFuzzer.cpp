#include <cstddef>
#include <cstdint>
#include <string>

#include <QString>

#include "app/library/AssetsPage.h"
#include "core/File.h"
#include "core/Json.h"
#include "tests/fuzz/FuzzApplication.h"
#include "tests/fuzz/FuzzInput.h"

// Input: a PNG sequence's "sequence.json", the marker, the bytes of its frame
// "frame-1.png". The assets page loads its custom elements, builds their
// cards and writes the asset index, as it does whenever the folder changes.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qv::fuzz::StartOffscreenApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto [manifest, frame] = qv::fuzz::SplitInput(data, size);
    qv::fuzz::ClearScratch();
    qv::fuzz::WriteScratch("UI Generation/Custom Ui Elements/Spin/sequence.json", manifest);
    qv::fuzz::WriteScratch("UI Generation/Custom Ui Elements/Spin/frame-1.png", frame);

    // One page for the whole run, like the application it belongs to.
    static auto* page = new qv::designer::AssetsPage;
    page->SetProjectContext(qv::Path(), "Fuzz", qv::Path(qv::fuzz::ScratchFolder().string()));
    page->LoadCustomElements();
    qv::fuzz::DeleteLaterNow();

    // The index is read by the exported project's tools: it must stay JSON.
    const qv::Path index((qv::fuzz::ScratchFolder() / "UI Generation/assets-index.json").string());
    auto text = qv::File::ReadAllText(index);
    if (!text.ok || !qv::Json::Parse(text.value).ok) __builtin_trap();
    return 0;
}
