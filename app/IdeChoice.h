#pragma once

#include <QString>

namespace qv::designer {

// One IDE row of the exporter page: what the export and the IDE launch read
// of it.
struct IdeChoice {
    QString name;
    QString id;
    // The program or application bundle; empty when not found.
    QString path;
    QString badge;
    bool installed = false;
};

} // namespace qv::designer
