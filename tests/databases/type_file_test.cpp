/*
 * Builds the motor and drive text files from type records, reads such files back, and compares
 * both with expected lines and numbers. A case usually starts from motorRecord, which fills a
 * complete record and applies the changes of the case; motorLines turns it into lines and hasLine
 * looks for one of them. The build tests fix scaling, rounding, lines left out and the refusal of
 * values that do not fit. The read tests go the other way and fix the defaults for absent keys.
 */
#include "table_fixture.h"
#include "golden_files.h"

#include "databases/drive_file.h"
#include "databases/motor_file.h"

#include <QLocale>

#include <limits>

namespace korvane::test {
namespace {

using databases::TypeFileSection;
using databases::TypeRecord;
using Value = std::optional<double>;

const databases::TypeSchema& motor = databases::motorSchema();

// A motor record of zeros, respol 1, motpol Null and empty PFOC fields,
// with the changes given.
TypeRecord motorRecord(std::initializer_list<std::pair<const char*, Value>> changes)
{
    TypeRecord r;
    r.numbers.assign(motor.numbers.size(), 0.0);
    // These start empty rather than zero because the two build differently: an empty PFOC field
    // leaves its line out, while a zero is a value.
    for (const char* pfoc : {"Pfoc_n1", "Pfoc_M1", "Pfoc_n2", "Pfoc_M2", "Pfoc_I", "Pfoc_s", "Pfoc_Ie", "motpol"})
        r.numbers[static_cast<std::size_t>(motor.numberIndex(pfoc))] = std::nullopt;
    r.numbers[static_cast<std::size_t>(motor.numberIndex("respol"))] = 1.0;
    // The changes come last so that a case can override a default, for instance set respol to 6 or
    // empty it with nullopt.
    for (const auto& [field, value] : changes)
        r.numbers[static_cast<std::size_t>(motor.numberIndex(field))] = value;
    return r;
}

// The lines of a built motor file for one record.
QList<QByteArray> motorLines(const TypeRecord& r, double version = 3.08)
{
    const auto built = databases::BuildMotorFile({{"M", r}}, version);
    EXPECT_FALSE(built.error.has_value());
    return built.text.split('\n');
}

// Compares whole lines: the split at the newline leaves the carriage return in place, so it is
// added here, and kt=62 cannot pass for kt=625.
bool hasLine(const QList<QByteArray>& lines, const char* line)
{
    return lines.contains(QByteArray(line) + '\r');
}

class TypeFileTest : public TypeTableTest {};

TEST_F(TypeFileTest, SeededTypesGiveTheGoldenFiles)
{
    std::vector<TypeFileSection> motors;
    for (const char* name : {"MT-1500", "AM-2200"})
        motors.push_back({name, *motorTable().find(name)});
    const auto motorFile = databases::BuildMotorFile(motors, databases::MotorFileVersion("3.08.0010"));
    ASSERT_FALSE(motorFile.error.has_value());
    EXPECT_EQ(motorFile.text, goldenFile("NerxMot-MT-1500-AM-2200.ini"));

    std::vector<TypeFileSection> drives;
    for (const char* name : {"NX-5", "NX-10", "NX-20"})
        drives.push_back({name, *driveTable().find(name)});
    const auto driveFile = databases::BuildDriveFile(drives);
    ASSERT_FALSE(driveFile.error.has_value());
    EXPECT_EQ(driveFile.text, goldenFile("NerxDrv-NX-5-NX-10-NX-20.ini"));
}

TEST_F(TypeFileTest, MotorValueRules)
{
    struct Case {
        TypeRecord record;
        const char* line;
    };
    // Numbers are scaled first and rounded after: kt 0.0625 becomes 62.5 and then 62, 0.1875
    // becomes 187.5 and then 188. An empty I_nom is worked out as M_nom / kt, 2 / 0.5 = 4, written
    // in tenths as 40; it is 0 when kt is zero or M_nom empty. motres is motpol / respol rounded,
    // so 13 / 6 still gives 2. Pfoc_M1 is also written in tenths but keeps its fraction, while
    // Pfoc_s is not scaled.
    const Case cases[] = {
        {motorRecord({{"kt", 0.0625}}), "kt=62"},   // halves go to the even neighbour
        {motorRecord({{"kt", 0.1875}}), "kt=188"},
        {motorRecord({{"n_nom", -1500.5}}), "n_nom=-1500"},
        {motorRecord({{"I_nom", std::nullopt}, {"M_nom", 2}, {"kt", 0.5}}), "I_nom=40"},
        {motorRecord({{"I_nom", std::nullopt}, {"M_nom", 2}, {"kt", 0}}), "I_nom=0"},
        {motorRecord({{"I_nom", std::nullopt}, {"M_nom", std::nullopt}, {"kt", 0.5}}), "I_nom=0"},
        {motorRecord({{"respol", 6}, {"motpol", 12}}), "motres=2"},
        {motorRecord({{"respol", 6}, {"motpol", 13}}), "motres=2"},
        {motorRecord({{"respol", 6}, {"motpol", std::nullopt}}), "motres=0"},
        {motorRecord({{"respol", 6}, {"motpol", std::nullopt}}), "respol=6"},
        {motorRecord({{"Pfoc_M1", 1.25}}), "Pfoc_M1=12.5"},
        {motorRecord({{"Pfoc_M2", 1.1}}), "Pfoc_M2=11"},
        {motorRecord({{"Pfoc_s", 60}}), "Pfoc_s=60"},
        {motorRecord({{"P_cont", std::nullopt}}), "P_cont=0"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(hasLine(motorLines(c.record), c.line)) << c.line;

    const auto lines = motorLines(motorRecord({{"Pfoc_M1", 1.25}, {"Pfoc_n1", 900}}));
    EXPECT_FALSE(lines.contains("Pfoc_s=0\r")) << "an empty PFOC field leaves its line out";
    EXPECT_TRUE(hasLine(lines, "Pfoc_n1=900"));
}

TEST_F(TypeFileTest, NumbersKeepThePointInAnyLocale)
{
    // A default-constructed QLocale takes the current default, which is put back before the checks
    // so that later tests do not run in German. German writes a decimal comma, so locale-aware
    // formatting would give 12,5.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const auto lines = motorLines(motorRecord({{"Pfoc_M1", 1.25}, {"Pfoc_I", 123456.7}}));
    QLocale::setDefault(before);
    EXPECT_TRUE(hasLine(lines, "Pfoc_M1=12.5"));
    // 123456.7 in tenths has seven digits; formatting with six significant digits would give
    // 1.23457e+06.
    EXPECT_TRUE(hasLine(lines, "Pfoc_I=1234567"));
}

TEST_F(TypeFileTest, TheCurrentLineNeedsSoftwareAbove307)
{
    struct Case {
        const char* version;
        double number;
        bool line;
    };
    // The number comes from the first two parts, but a text without a third part, such as 3.08,
    // gives 0, as do a first part that is no number and an empty text. Zero is below the limit, so
    // such a version leaves the I_nom line out.
    const Case cases[] = {
        {"3.07.0010", 3.07, false}, {"3.08.0000", 3.08, true}, {"3.08", 0, false},
        {" 4.1.2", 4.1, true},      {"x.1.2", 0, false},      {"", 0, false},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(databases::MotorFileVersion(c.version), c.number) << c.version;
        const auto lines = motorLines(motorRecord({{"I_nom", 4}}), databases::MotorFileVersion(c.version));
        EXPECT_EQ(hasLine(lines, "I_nom=40"), c.line) << c.version;
        // hasLine would also be false for an I_nom line with another value; the count shows that
        // the line is really gone and that no other comes or goes with it.
        EXPECT_EQ(lines.size(), c.line ? 24 : 23) << c.version;   // 20 or 21 lines, two empty ones and the end
    }
}

TEST_F(TypeFileTest, SectionsFollowTheListWithoutExactRepeats)
{
    TypeRecord a = motorRecord({{"n_nom", 1}});
    TypeRecord b = motorRecord({{"n_nom", 2}});
    // The second A repeats an earlier entry and is dropped; a differs from A in letter case and
    // keeps its own section, though its record is the same.
    const auto built = databases::BuildMotorFile({{"A", a}, {"B", b}, {"A", a}, {"a", a}}, 3.08);
    ASSERT_FALSE(built.error);
    QList<QByteArray> heads;
    for (const QByteArray& line : built.text.split('\n'))
        if (line.startsWith('['))
            heads << line.trimmed();
    EXPECT_EQ(heads, (QList<QByteArray>{"[A]", "[B]", "[a]"}));

    EXPECT_TRUE(databases::BuildMotorFile({}, 3.08).text.isEmpty());
    EXPECT_TRUE(databases::BuildDriveFile({}).text.isEmpty());
}

TEST_F(TypeFileTest, AMotorFileThatCannotBeBuiltNamesTypeAndField)
{
    struct Case {
        TypeRecord record;
        const char* field;
    };
    // respol is the divisor of motres, so an empty one is refused, and so is 0.4, which is 0 as a
    // whole number. Other cases fail on size after scaling: kt 3e6 would be written as
    // 3,000,000,000 and Pfoc_I 2.2e8 as 2,200,000,000, both above the signed 32-bit limit of
    // 2,147,483,647.
    const Case cases[] = {
        {motorRecord({{"respol", std::nullopt}, {"motpol", 12}}), "respol"},
        {motorRecord({{"respol", 0.4}, {"motpol", 12}}), "respol"},
        {motorRecord({{"kt", 3e6}}), "kt"},
        {motorRecord({{"Mc_M_cutoff", -3e8}}), "Mc_M_cutoff"},
        {motorRecord({{"I_nom", 3e8}}), "I_nom"},
        // Fractions within the device's range only: 1e999 reads as the largest double.
        {motorRecord({{"Pfoc_n1", 1.7976931348623157e308}}), "Pfoc_n1"},
        {motorRecord({{"Pfoc_M1", -1.7976931348623157e308}}), "Pfoc_M1"},
        {motorRecord({{"Pfoc_I", 2.2e8}}), "Pfoc_I"},
        {motorRecord({{"Pfoc_Ie", 3e9}}), "Pfoc_Ie"},
        {motorRecord({{"Pfoc_s", std::numeric_limits<double>::infinity()}}), "Pfoc_s"},
        {motorRecord({{"Pfoc_n2", std::numeric_limits<double>::quiet_NaN()}}), "Pfoc_n2"},
    };
    for (const Case& c : cases) {
        // A good record goes first, so the error has to name the second section, and the empty
        // text shows that no partial file is handed out.
        const auto built = databases::BuildMotorFile({{"OK", motorRecord({})}, {"Bad one", c.record}}, 3.08);
        ASSERT_TRUE(built.error.has_value()) << c.field;
        EXPECT_EQ(built.error->type, "Bad one");
        EXPECT_EQ(built.error->field, c.field);
        EXPECT_TRUE(built.error->reason.contains(c.field)) << built.error->reason.toStdString();
        EXPECT_TRUE(built.text.isEmpty());
    }
    TypeRecord drive;
    drive.numbers = {2.5e8, 1.0};
    const auto built = databases::BuildDriveFile({{"D", drive}});
    ASSERT_TRUE(built.error.has_value());
    EXPECT_EQ(built.error->field, "I_nom");
}

TEST_F(TypeFileTest, DriveValueRules)
{
    TypeRecord r;
    r.numbers = {2.5, 7.25};
    TypeRecord empty;
    empty.numbers = {std::nullopt, std::nullopt};
    const auto built = databases::BuildDriveFile({{"D", r}, {"E", empty}});
    // 7.25 becomes 72.5 and goes to the even 72. Empty drive fields are written as 0, and each
    // section ends with a blank line, the last one too.
    EXPECT_EQ(built.text, QByteArray("[D]\r\nI_nom=25\r\nI_max=72\r\n\r\n[E]\r\nI_nom=0\r\nI_max=0\r\n\r\n"));
}

TEST_F(TypeFileTest, SectionsReadBackFromADeviceFile)
{
    const auto file = platform::IniDocument::parse(
        "[Partial]\r\nn_nom=3000\r\nI_nom=45\r\nkt=625\r\nPfoc_I=0\r\nPfoc_M1=12.5\r\nP_cont=1500\r\n"
        "[WithPoles]\r\nrespol=4\r\nmotres=3\r\n"
        "[DRIVE]\r\nI_nom=25\r\nI_max=80\r\n");
    const TypeRecord partial = databases::ParseMotorSection(file, "Partial");
    struct Case {
        const char* field;
        Value value;
    };
    // Reading undoes the scaling: I_nom 45 / 10 = 4.5, kt 625 / 1000 = 0.625. An absent M_max
    // gives 0, but an absent respol gives 6, and motpol comes out as 6, as with a motres of 1.
    // PFOC fields read as empty both when absent, like Pfoc_s, and when the file holds 0, like
    // Pfoc_I.
    const Case cases[] = {
        {"n_nom", 3000}, {"I_nom", 4.5},  {"kt", 0.625},       {"P_cont", 1.5},    {"respol", 6},
        {"motpol", 6},   {"M_max", 0},    {"Pfoc_I", std::nullopt}, {"Pfoc_M1", 1.25}, {"Pfoc_s", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(partial.number(motor, c.field), c.value) << c.field;
    EXPECT_EQ(partial.type, "Partial");
    EXPECT_TRUE(partial.description.isEmpty());

    EXPECT_EQ(databases::ParseMotorSection(file, "WithPoles").number(motor, "motpol"), 12.0);
    const TypeRecord missing = databases::ParseMotorSection(file, "Absent");
    EXPECT_EQ(missing.number(motor, "respol"), 6.0);
    EXPECT_EQ(missing.number(motor, "motpol"), 6.0);
    EXPECT_EQ(missing.number(motor, "n_nom"), 0.0);
    EXPECT_EQ(missing.number(motor, "Pfoc_n1"), std::nullopt);

    const auto& drive = databases::driveSchema();
    const TypeRecord d = databases::ParseDriveSection(file, "drive");   // section names ignore case
    EXPECT_EQ(d.number(drive, "I_nom"), 2.5);
    EXPECT_EQ(d.number(drive, "I_max"), 8.0);
    EXPECT_EQ(databases::ParseDriveSection(file, "Absent").numbers, (std::vector<Value>{0.0, 0.0}));
}

// A value too large for a double stays too large (it was read as 0), so the
// file built from it is refused as for any value out of range; texts that
// are no numbers read as 0.
TEST_F(TypeFileTest, ADeviceFileValueTooLargeIsNoZero)
{
    // &H marks a hexadecimal number: 1000000000 is 2^36 = 68,719,476,736, which read as tenths is
    // about 6.87e9 and passes the 6e9 below.
    const auto file = platform::IniDocument::parse("[Huge]\r\nn_nom=1e999\r\nI_nom=&H1000000000\r\n"
                                                   "[NoNumbers]\r\nn_nom=nan\r\nI_nom=inf\r\nkt=-inf\r\nP_cont=Infinity\r\n");
    const TypeRecord huge = databases::ParseMotorSection(file, "Huge");
    EXPECT_GT(huge.number(motor, "n_nom").value_or(0), 1e300);
    EXPECT_GT(huge.number(motor, "I_nom").value_or(0), 6e9) << "all 36 bits, not the low 32 (0)";
    const auto built = databases::BuildMotorFile({{"Huge", huge}}, 3.08);
    ASSERT_TRUE(built.error.has_value());
    EXPECT_EQ(built.error->type, "Huge");
    const TypeRecord none = databases::ParseMotorSection(file, "NoNumbers");
    for (const char* field : {"n_nom", "I_nom", "kt", "P_cont"})
        EXPECT_EQ(none.number(motor, field), 0.0) << field;
}

// motpol is motres × respol: two numbers a double holds can give one it does
// not, and such a record is refused rather than stored as an infinity.
TEST_F(TypeFileTest, AMotpolBeyondAnyNumberIsRefused)
{
    // Over gives 1e600, past the largest double of about 1.8e308. In Under, respol alone is
    // already at the limit, and doubling it overflows. Large gives 1e300, which still fits, so a
    // big product alone is no reason to refuse.
    const auto file = platform::IniDocument::parse("[Over]\r\nrespol=1e300\r\nmotres=1e300\r\n"
                                                   "[Under]\r\nrespol=-1e999\r\nmotres=2\r\n"
                                                   "[Large]\r\nrespol=1e150\r\nmotres=1e150\r\n");
    for (const char* type : {"Over", "Under"}) {
        QString refused;
        databases::ParseMotorSection(file, type, &refused);
        EXPECT_TRUE(refused.contains("motpol")) << type << ": " << refused.toStdString();
    }
    QString refused;
    EXPECT_DOUBLE_EQ(databases::ParseMotorSection(file, "Large", &refused).number(motor, "motpol").value_or(0), 1e300);
    EXPECT_TRUE(refused.isEmpty());
}

} // namespace
} // namespace korvane::test
