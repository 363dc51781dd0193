#pragma once

// The offscreen application the targets that build the shell's widgets
// need; they are built and laid out, never shown. The application lives to
// the end of the process: destroyed among the exit handlers it would tear
// down Qt's input devices after their registry.

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>

namespace qv::fuzz {

inline void StartOffscreenApplication() {
    static int argc = 1;
    static char name[] = "qv_fuzz";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* application = new QApplication(argc, argv);
    (void)application;
}

// Deletes what deleteLater() left for the event loop, so that one input's
// widgets do not pile up under the next.
inline void DeleteLaterNow() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace qv::fuzz
