#pragma once
// The motor and drive files expected for the seeded types, kept beside the tests.

#include "support/test_environment.h"

#include <QByteArray>

namespace korvane::test {

inline QByteArray goldenFile(const char* name)
{
    return QByteArray::fromStdString(readTextFile(std::filesystem::path(KORVANE_GOLDEN_DIR) / name));
}

} // namespace korvane::test
