#pragma once
// Whole files as bytes, for the suites that check what a transfer or a save wrote.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace korvane::test {

// The file's bytes; "<missing>" when it cannot be read, so that a missing
// file never passes for an expected empty one.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Replaces the file with `bytes`; the test fails when it cannot.
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace korvane::test
