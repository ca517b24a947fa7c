/*
 * Runs the ini functions on one file in a temporary folder, either writing the raw bytes and
 * reading values back, or the other way round. Reading takes the type of its result from the
 * default, and writing must not depend on the locale.
 */
#include <QLocale>

#include <gtest/gtest.h>

#include "shell/core/ini_values.h"
#include "support/test_environment.h"

namespace korvane::shell {
namespace {

class IniValuesTest : public test::IsolatedTest {
protected:
    // The default locale belongs to the whole process, so the German one set by a test must not
    // reach the next.
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
    QString file = QString::fromStdString((env.root() / "values.ini").string());
};

// A numeric default gives a double, a text default the trimmed text: "12abc" reads as 12.0 or as
// "12abc". The default's value counts only when the key is missing; an empty entry reads as 0, not
// as 5.
TEST_F(IniValuesTest, ReadTakesTheDefaultsType)
{
    test::writeTextFile(env.root() / "values.ini",
                        "[S]\r\nnumber=12abc\r\nempty=\r\ntext=  hello  \r\nhex=&H1F\r\nexp=1.5e3\r\n");
    struct Case {
        const char* key;
        QVariant fallback;
        QVariant expected;
    };
    const Case cases[] = {
        {"missing", 5, 5.0},
        {"missing", QString(""), QString("")},
        {"missing", QString("  padded  "), QString("padded")},
        {"number", 5, 12.0},
        {"number", QString(), QString("12abc")},
        {"empty", 5, 0.0},
        {"empty", QString("d"), QString("")},
        {"text", QString(), QString("hello")},
        {"text", 1, 0.0},
        {"hex", 0, 31.0},
        {"exp", 0, 1500.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReadIniValue("S", c.key, c.fallback, file), c.expected) << c.key;
    EXPECT_EQ(ReadIniValue("S", "number", 7, file + ".missing"), QVariant(7.0));
}

TEST_F(IniValuesTest, WriteTrimsAndUsesAPoint)
{
    // German writes 0.25 with a comma, so a writer that followed the locale would store "0,25".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    WriteIniValue(QString("  text  "), "S", "text", file);
    WriteIniValue(0.25, "S", "factor", file);
    WriteIniValue(-2147483647 - 1, "S", "cob", file);
    WriteIniValue(1e-7, "S", "small", file);
    TouchIniCache();
    EXPECT_EQ(test::readTextFile(env.root() / "values.ini"),
              "[S]\r\ntext=text\r\nfactor=0.25\r\ncob=-2147483648\r\nsmall=1e-07\r\n");
    EXPECT_EQ(ReadIniValue("S", "factor", 0, file), QVariant(0.25));
    EXPECT_EQ(ReadIniValue("S", "small", 0, file), QVariant(1e-7));
    // A failed write is silent.
    WriteIniValue(1, "S", "k", QString::fromStdString((env.root() / "no" / "folder.ini").string()));
}

TEST_F(IniValuesTest, TextThatIsNotUtf8IsReadAsLatin1)
{
    // F6 before "r" is not valid UTF-8 but is ö in Latin-1, and C3 B6 is ö in UTF-8. Both stand in
    // one file, so the encoding cannot be chosen once for the whole file.
    test::writeTextFile(env.root() / "values.ini", "[S]\r\nname=Mot\xf6r\r\nutf=Mot\xc3\xb6r\r\n");
    EXPECT_EQ(ReadIniValue("S", "name", QString(), file), QVariant(QString::fromUtf8("Mot\u00f6r")));
    EXPECT_EQ(ReadIniValue("S", "utf", QString(), file), QVariant(QString::fromUtf8("Mot\u00f6r")));
}

} // namespace
} // namespace korvane::shell
