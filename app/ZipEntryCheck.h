#pragma once

#include <cstdint>

#include <QString>

#include "core/Result.h"

namespace qv::designer {

// Reads the central directory of a zip archive and refuses it when any entry
// could land outside the folder it is unpacked into: an absolute name, a ".."
// step, or a symbolic link; or when its entries together unpack to more than
// maxUnpackedBytes. Downloaded archives are checked before unzip sees them.
qv::Result<void> CheckZipEntries(const QString& archivePath, uint64_t maxUnpackedBytes = UINT64_MAX);

} // namespace qv::designer
