/*
 * Gives designer tests short names for the shared file helpers and builds paths under
 * QV_DESIGNER_TEST_DATA.
 */
#pragma once

#include <string>

#include "tests/support/TestFiles.h"

namespace qv::designer::testing {

using TestFolder = qv::test::TempFolder;
using qv::test::ReadFile;

inline std::string DataFile(const std::string& name) { return std::string(QV_DESIGNER_TEST_DATA) + "/" + name; }

} // namespace qv::designer::testing
