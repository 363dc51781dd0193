#pragma once

#include <QDeadlineTimer>

namespace qv::designer {

// How long the GUI thread works through a long list (cards to make, results
// to apply) before it returns to its event loop, so that the window keeps
// answering while the list is made.
inline constexpr int kGuiStepMs = 25;

// When the present step ends. Steps of different lists that run in the same
// turn of the event loop share one step's time, so that together they hold
// the window up no longer than one would.
QDeadlineTimer GuiStepDeadline();

} // namespace qv::designer
