/*
 * Feeds each input to a generation session as its history file and traps when the loaded ids
 * contradict each other. A rejected file ends the run; selecting, saving and removing must merely
 * not crash.
 */
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ai/GenerationSession.h"
#include "tests/ai/TestDoubles.h"
#include "tests/fuzz/FuzzInput.h"

// Reads a history file, then exercises what a loaded history offers: lookups,
// selection, removal and saving it again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qv::ai::testing::CountingProvider provider;
    qv::ai::testing::FixedTreeDecomposer decomposer;
    qv::ai::AiPipeline pipeline{provider, decomposer, qv::ai::DecomposeHint{16, true}};
    qv::ai::GenerationSession session{pipeline};

    qv::fuzz::ClearScratch();
    const std::string path =
        qv::fuzz::WriteScratch("history.json", std::string_view(reinterpret_cast<const char*>(data), size));
    if (!session.Load(qv::Path(path)).ok) return 0;
    // The id NextId() reports must not resolve to a loaded variation, or the next one would share
    // it.
    if (session.Find(session.NextId()) != nullptr) __builtin_trap();
    for (const auto& variation : session.Variations()) {
        if (session.Find(variation.id) == nullptr) __builtin_trap();
    }
    if (!session.Variations().empty()) {
        const uint32_t first = session.Variations().front().id;
        session.Select(first);
        (void)session.Selected();
    }
    (void)session.Save(qv::Path((qv::fuzz::ScratchFolder() / "saved.json").string()));
    // Removing after Save() leaves the saved file with the full list. With a single variation this
    // removes the selected one, so Selected() must cope with that.
    if (!session.Variations().empty()) session.Remove(session.Variations().back().id);
    (void)session.Selected();
    return 0;
}
