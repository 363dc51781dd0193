#include "app/GuiSteps.h"

#include <QTimer>

namespace qv::designer {

QDeadlineTimer GuiStepDeadline() {
    static bool turnBegun = false;
    static QDeadlineTimer deadline;
    if (!turnBegun) {
        turnBegun = true;
        deadline = QDeadlineTimer(kGuiStepMs);
        // Queued ahead of the next steps, so the next turn begins anew.
        QTimer::singleShot(0, [] { turnBegun = false; });
    }
    return deadline;
}

} // namespace qv::designer
