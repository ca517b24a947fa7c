#pragma once
// Rendered images compared with the reference images checked in under a test
// folder's reference/ (KORVANE_REFERENCE_DIR of the test target), within a
// tolerance that absorbs antialiasing noise but not a moved line, a missing
// text or a wrong colour.
//
// To refresh the references on purpose (after a deliberate change of what is
// drawn), run the test with KORVANE_UPDATE_REFERENCES=1 in the environment:
//     KORVANE_UPDATE_REFERENCES=1 ctest --test-dir build -R ProfileGraphReferenceTest
//     KORVANE_UPDATE_REFERENCES=1 ctest --test-dir build -R RecordGraphReferenceTest
// It writes the rendered images over the references instead of comparing;
// look at them before committing. On a mismatch the test writes the rendered
// image and a diff (differing pixels red on a faded copy) into
// reference-out/ of the test folder in the build (KORVANE_REFERENCE_OUT).
//
// The references are drawn in DejaVu Sans (Debian's fonts-dejavu-core) with
// the Fusion style and English month names; UseReferenceFonts() makes the
// program's font names resolve to it and sets the style and the locale.

#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QLocale>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <cstdlib>
#include <iostream>

namespace korvane::test {

// Every font name the graphs and the windows use, as DejaVu Sans 9 points.
inline void UseReferenceFonts()
{
    const QString family = QStringLiteral("DejaVu Sans");
    for (const char* name : {"ARIAL", "Arial", "MS Sans Serif"})
        QFont::insertSubstitution(QString::fromLatin1(name), family);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(QFont(family, 9));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));   // the page header's date
    for (const char* name : {"ARIAL", "MS Sans Serif"})
        ASSERT_EQ(QFontInfo(QFont(QString::fromLatin1(name))).family(), family)
            << name << ": the references need DejaVu Sans (fonts-dejavu-core) and no font of this name";
}

struct ImageTolerance {
    int channel = 64;            // a pixel differs when a colour channel is off by more
    double differingShare = 0.004;   // the share of differing pixels allowed
};

inline void ExpectMatchesReference(const QImage& rendered, const QString& name, ImageTolerance tolerance = {})
{
    const QString referencePath = QStringLiteral(KORVANE_REFERENCE_DIR "/") + name + QStringLiteral(".png");
    const QImage actual = rendered.convertToFormat(QImage::Format_RGB32);
    if (qEnvironmentVariableIntValue("KORVANE_UPDATE_REFERENCES") == 1) {
        QDir().mkpath(QStringLiteral(KORVANE_REFERENCE_DIR));
        ASSERT_TRUE(actual.save(referencePath)) << referencePath.toStdString();
        std::cout << "reference rewritten: " << referencePath.toStdString() << std::endl;
        return;
    }
    const QImage reference = QImage(referencePath).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(reference.isNull()) << "no reference " << referencePath.toStdString()
                                     << " (KORVANE_UPDATE_REFERENCES=1 writes it)";

    QImage diff = actual.size() == reference.size() ? actual : QImage();
    long differing = 0;
    if (actual.size() == reference.size()) {
        for (int y = 0; y < actual.height(); ++y)
            for (int x = 0; x < actual.width(); ++x) {
                const QRgb a = actual.pixel(x, y);
                const QRgb r = reference.pixel(x, y);
                const bool differs = std::abs(qRed(a) - qRed(r)) > tolerance.channel
                                     || std::abs(qGreen(a) - qGreen(r)) > tolerance.channel
                                     || std::abs(qBlue(a) - qBlue(r)) > tolerance.channel;
                const int faded = 192 + qGray(r) / 4;
                diff.setPixel(x, y, differs ? qRgb(255, 0, 0) : qRgb(faded, faded, faded));
                differing += differs ? 1 : 0;
            }
    }
    const double share = actual.size() == reference.size()
                             ? double(differing) / (double(actual.width()) * actual.height())
                             : 1.0;
    if (share <= tolerance.differingShare)
        return;
    const QString out = QStringLiteral(KORVANE_REFERENCE_OUT "/");
    QDir().mkpath(out);
    actual.save(out + name + QStringLiteral(".png"));
    if (!diff.isNull())
        diff.save(out + name + QStringLiteral("-diff.png"));
    ADD_FAILURE() << name.toStdString() << ": " << differing << " pixels differ (share " << share << ", allowed "
                  << tolerance.differingShare << "); size " << actual.width() << "x" << actual.height()
                  << ", reference " << reference.width() << "x" << reference.height() << ". Rendered image and diff in "
                  << out.toStdString();
}

} // namespace korvane::test
