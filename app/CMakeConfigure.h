#pragma once

#include <QString>

namespace qv::designer {

// The CMake program, first hit wins: "tools/cmake/bin/cmake" in the
// application folder or one of its five nearest ancestors, "cmake" on the
// search path, then the environment's fixed places. Empty when none is there.
QString FindCMake();

// The line of CMake's output that a failed configure is reported by: the
// first that mentions an error in any letter case, else the first that is
// not blank, else "CMake configure failed".
QString CMakeFailureLine(const QString& output);

// Runs "cmake --preset <preset>" in the folder and waits for it, without
// processing events. On failure the error text says why and, when CMake ran,
// the output holds everything it printed, standard error first.
bool RunCMakeConfigure(const QString& folder, const QString& preset, QString* error,
                       QString* output = nullptr);

} // namespace qv::designer
