/*
 * Tests reading a version stamp out of an ELF file and comparing versions of up to four parts. The
 * good input is the library that holds readFileVersion itself, located at run time. The fixture
 * loads that library into memory for each test, and the tests write altered or shortened copies to
 * disk and read those back. A refused file must give no version and, when the caller passes a
 * string, a text that tells why.
 */
#include "platform/user/file_version.h"

#include "support/test_environment.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <cstring>

using namespace korvane::platform;
using korvane::test::readTextFile;
using korvane::test::writeTextFile;
namespace fs = std::filesystem;

namespace {

// dladdr maps the address of readFileVersion to the loaded object that contains it. An empty path
// means the lookup failed.
fs::path stampedLibrary()
{
    Dl_info info{};
    if (!::dladdr(reinterpret_cast<void*>(&readFileVersion), &info) || !info.dli_fname)
        return {};
    return info.dli_fname;
}

TEST(FileVersion, ParsesAndOrdersPartByPart)
{
    const struct {
        const char* a;
        const char* b;
        std::strong_ordering order;
    } cases[] = {
        {"1.4.1.0", "1.4.1.0", std::strong_ordering::equal},
        {"1.4", "1.4.0.0", std::strong_ordering::equal},
        {"1.10", "1.9", std::strong_ordering::greater},      // not a decimal fraction
        {"1.4.1.2", "1.4.2", std::strong_ordering::less},
        {"2", "1.65535.65535.65535", std::strong_ordering::greater},
        {"0.0.0.1", "0", std::strong_ordering::greater},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        const auto a = FileVersion::parse(c.a);
        const auto b = FileVersion::parse(c.b);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(*a <=> *b, c.order);
    }
    EXPECT_EQ(FileVersion::parse("1.4.1.7")->text(), "1.4.1.7");
    EXPECT_EQ(FileVersion::parse("65535")->major, 65535);

    // A part may be 65535 but not 65536, and blanks, signs, empty parts or a fifth part make the
    // whole text invalid.
    for (const char* bad : {"", ".", "1.", ".1", "1..2", "1.2.3.4.5", "65536", "1.x", "-1", " 1", "1.4 "})
        EXPECT_FALSE(FileVersion::parse(bad)) << '"' << bad << '"';
}

TEST(FileVersion, ReadsTheBuildsStampFromAShippedLibrary)
{
    const auto library = stampedLibrary();
    ASSERT_FALSE(library.empty());
    std::string error;
    const auto version = readFileVersion(library, &error);
    ASSERT_TRUE(version) << error;
    EXPECT_EQ(version->text(), KORVANE_FILE_VERSION);
}

class FileVersionFileTest : public korvane::test::IsolatedTest {
protected:
    void SetUp() override
    {
        image = readTextFile(stampedLibrary());
        // header() and withHeader() copy a full ELF header from or into the image without a size
        // check, so this must hold first.
        ASSERT_GT(image.size(), sizeof(Elf64_Ehdr));
    }

    fs::path write(const std::string& name, const std::string& bytes) const
    {
        const auto path = env.root() / name;
        writeTextFile(path, bytes);
        return path;
    }

    Elf64_Ehdr header() const
    {
        Elf64_Ehdr h;
        std::memcpy(&h, image.data(), sizeof h);
        return h;
    }

    std::string withHeader(const Elf64_Ehdr& h) const
    {
        std::string copy = image;
        std::memcpy(copy.data(), &h, sizeof h);
        return copy;
    }

    std::string image;
};

TEST_F(FileVersionFileTest, DamagedOrForeignFilesGiveNoVersionAndACause)
{
    // The two literals join into one search text, so only a stamp with the expected version
    // matches. The damaged copies then change one byte each: the first character of the version,
    // or the first of the prefix.
    auto stamp = image.find("KORVANE-FILE-VERSION:" KORVANE_FILE_VERSION);
    ASSERT_NE(stamp, std::string::npos);
    std::string badStamp = image;
    badStamp[stamp + std::strlen("KORVANE-FILE-VERSION:")] = 'x';
    std::string noPrefix = image;
    noPrefix[stamp] = 'X';

    auto farSections = header();
    // This offset is 2^64 - 9, so adding the table's size to it wraps round to a small number that
    // could pass a naive bounds check.
    farSections.e_shoff = ~0ull - 8;
    auto badNames = header();
    badNames.e_shstrndx = 0xFFF0;
    auto tinyEntries = header();
    // Four bytes cannot hold a 64-bit section header, which takes 64.
    tinyEntries.e_shentsize = 4;
    auto bigEndian = header();
    bigEndian.e_ident[EI_DATA] = ELFDATA2MSB;

    // The magic bytes are written as two literals because the E of ELF would otherwise be read as
    // a hex digit of the escape. Dropping just the last byte damages the section headers only
    // while their table ends the library.
    const struct {
        const char* name;
        std::string bytes;
        const char* cause;
    } cases[] = {
        {"empty", "", "not an ELF file"},
        {"text", "[A]\nk=1\n", "not an ELF file"},
        {"elfMagicOnly", "\x7f" "ELF", "not an ELF file"},
        {"headerCut", image.substr(0, 40), "truncated ELF header"},
        {"sectionHeadersCut", image.substr(0, image.size() - 1), "truncated section headers"},
        {"sectionsFarAway", withHeader(farSections), "truncated section headers"},
        {"nameTableIndexWrong", withHeader(badNames), "damaged section name table"},
        {"sectionEntriesTooSmall", withHeader(tinyEntries), "no section headers"},
        {"bigEndian", withHeader(bigEndian), "little-endian"},
        {"stampTextDamaged", badStamp, "damaged version stamp"},
        {"stampPrefixDamaged", noPrefix, "damaged version stamp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = write(c.name, c.bytes);
        std::string error;
        EXPECT_FALSE(readFileVersion(path, &error));
        EXPECT_NE(error.find(c.cause), std::string::npos) << error;
        EXPECT_NE(error.find(path.string()), std::string::npos) << error;
    }
}

TEST_F(FileVersionFileTest, MissingFilesFoldersAndUnstampedBinaries)
{
    std::string error;
    EXPECT_FALSE(readFileVersion(env.root() / "missing.so", &error));
    EXPECT_NE(error.find("No such file"), std::string::npos) << error;
    EXPECT_FALSE(readFileVersion(env.root(), &error));
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
    // The test program itself is an ELF file that carries no stamp.
    EXPECT_FALSE(readFileVersion("/proc/self/exe", &error));
    EXPECT_NE(error.find("no version stamp"), std::string::npos) << error;
    EXPECT_FALSE(readFileVersion(env.root() / "missing.so")) << "the cause is optional";
}

TEST_F(FileVersionFileTest, EveryTruncationIsRefusedWithoutCrash)
{
    // Cut the library at many places, including inside every header.
    const auto path = env.root() / "cut.so";
    // The first 128 lengths are tried one by one, which covers the whole 64-byte ELF header; after
    // that about 97 steps span the file. The minimum of 1 keeps the loop moving for a tiny image.
    std::size_t step = std::max<std::size_t>(1, image.size() / 97);
    for (std::size_t length = 0; length < image.size(); length += (length < 128 ? 1 : step)) {
        writeTextFile(path, image.substr(0, length));
        std::string error;
        const auto version = readFileVersion(path, &error);
        if (version) // a cut after everything the reader needs still gives the stamp
            EXPECT_EQ(version->text(), KORVANE_FILE_VERSION);
        else
            EXPECT_FALSE(error.empty());
    }
}

} // namespace
