#pragma once

namespace qv::designer {

// How long the GUI thread works through a long list (cards to make, results
// to apply) before it returns to its event loop, so that the window keeps
// answering while the list is made.
inline constexpr int kGuiStepMs = 25;

} // namespace qv::designer
