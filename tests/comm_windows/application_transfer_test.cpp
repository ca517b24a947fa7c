/*
 * Runs whole file transfers between local folders and a simulated module, in both directions, and
 * checks the result texts, the bytes that arrived and the error ring. A download sends each listed
 * file to the subindex given by its number; a backup first reads the project list from subindex 1
 * and then fetches the files it names. Faults set on single subindexes show that one failing file
 * does not stop the others, whereas the shared TransferStop flag ends the loop. The last tests
 * need no module and cover file names, project lists and entry texts.
 */
#include "chain_fixture.h"
#include "support/file_bytes.h"

#include "comm/application_transfer.h"
#include "comm/project_list.h"
#include "comm/sdo_procedures.h"
#include "comm/tavlink_api.h"
#include "platform/user/clock.h"
#include "sim/module/sdo_server.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <stdexcept>
#include <utility>

namespace korvane::test {
namespace {

using comm::ApplicationTransfer;
using namespace std::chrono_literals;

// Builds test data in which lost or shifted parts show up. The step of 7 is odd, so the bytes
// repeat only after 256 positions; seed 1 starts 1, 8, 15. A different seed gives a different
// file, so mixed-up files are noticed too.
QByteArray pattern(int size, int seed)
{
    QByteArray data(size, '\0');
    for (int i = 0; i < size; ++i)
        data[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    return data;
}

class ApplicationTransferTest : public CommChainTest {
protected:
    void SetUp() override
    {
        CommChainTest::SetUp();
        connect();
        project = root.filePath(QStringLiteral("project"));
        backup = root.filePath(QStringLiteral("backup"));
        QDir().mkpath(project);
        QDir().mkpath(backup);
        // The order matters: the file at position i goes to subindex i + 1, and the numbers in
        // project.prj must agree with it. The list is itself file 1, which is where a later backup
        // looks for it.
        files = {{"project.prj", QByteArray("[ApplicationFiles]\r\n1=project.prj\r\n2=a.bin\r\n3=b.txt\r\n4=c.dat\r\n")},
                 {"a.bin", pattern(2000, 1)},
                 {"b.txt", QByteArray("motion program\r\n")},
                 {"c.dat", pattern(700, 3)}};
        for (const auto& [name, data] : files)
            writeBytes(QDir(project).filePath(QString::fromLatin1(name)), data);
        // The flag is shared by all tests in the process; one left true by an earlier test would
        // end the download loop early.
        shell::shared().TransferStop = false;
    }
    ApplicationTransfer downloadAll()
    {
        // An entry's text starts as the bare name, and a result is added only once the file was
        // tried. Tests use that to recognise files that were missing or never started.
        ApplicationTransfer t;
        int n = 1;
        for (const auto& [name, data] : files) {
            const QString s = QString::fromLatin1(name);
            t.entries.push_back({s, n++, s});
        }
        // Must be set before DownloadFiles, which reports missing files while it runs.
        t.fileMissing = [this](const QString& path) { missing << path; };
        t.DownloadFiles(project);
        return t;
    }
    // Puts a file into a subindex the plain way.
    void store(int sub, const QByteArray& data)
    {
        const QString path = root.filePath(QStringLiteral("store.tmp"));
        writeBytes(path, data);
        // The subindex goes into the free low byte of the key, so 3 gives 0x1F5003. ASSERT leaves
        // only this helper on failure; the calling test goes on.
        ASSERT_EQ(comm::WriteSdoFile(comm::ApplicationFilesKey | sub, path, 5.0f), 0);
    }
    QByteArray device(int sub)
    {
        const QString path = root.filePath(QStringLiteral("fetch.tmp"));
        // Without the removal, a failed read could hand back the bytes of the file fetched before.
        // The check after it is an EXPECT because ASSERT cannot be used in a function that returns
        // a value.
        QFile::remove(path);
        EXPECT_EQ(comm::ReadSdoFile(comm::ApplicationFilesKey | sub, path, 5.0f), 0);
        return fileBytes(path);
    }
    static QStringList texts(const ApplicationTransfer& t)
    {
        QStringList out;
        for (const auto& e : t.entries)
            out << e.text;
        return out;
    }

    // Holds both folders and the helper files, and removes them all when the fixture is destroyed.
    QTemporaryDir root;
    QString project;
    QString backup;
    std::vector<std::pair<const char*, QByteArray>> files;
    QStringList missing;
};

TEST_F(ApplicationTransferTest, DownloadThenBackupOfSeveralFiles)
{
    ApplicationTransfer down = downloadAll();
    EXPECT_TRUE(down.DownloadOk);
    // Names are padded so that the results line up in a column.
    EXPECT_EQ(texts(down), (QStringList{"project.prj          written successfully",
                                        "a.bin                written successfully",
                                        "b.txt                written successfully",
                                        "c.dat                written successfully"}));
    // The texts alone do not prove what was stored, so each subindex is fetched again and compared
    // byte for byte.
    for (int sub = 1; sub <= 4; ++sub)
        EXPECT_EQ(device(sub), files[static_cast<std::size_t>(sub - 1)].second) << sub;

    // The previous copy of a.bin is replaced by the device's.
    writeBytes(QDir(backup).filePath("a.bin"), "old copy");
    ApplicationTransfer up;
    // The entries come from the list stored on the device, so this works only after the download
    // has put project.prj there.
    ASSERT_EQ(up.ReadDeviceList(), 0);
    ASSERT_EQ(up.entries.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(up.entries[static_cast<std::size_t>(i)].fileNumber, i + 1);
        EXPECT_EQ(up.entries[static_cast<std::size_t>(i)].name, QString::fromLatin1(files[static_cast<std::size_t>(i)].first));
    }
    up.BackupFiles(backup);
    EXPECT_TRUE(up.BackupOk);
    for (const auto& [name, data] : files)
        EXPECT_EQ(fileBytes(QDir(backup).filePath(QString::fromLatin1(name))), data) << name;
    EXPECT_EQ(texts(up).filter(QStringLiteral("  read successfully")).size(), 4);
    // Nothing else is left in the backup folder, no TEMP.PRJ either.
    EXPECT_EQ(QDir(backup).entryList(QDir::Files | QDir::Hidden).size(), 4);
    EXPECT_TRUE(errors().empty());
}

TEST_F(ApplicationTransferTest, MissingFileIsReportedAndSkipped)
{
    QFile::remove(QDir(project).filePath("b.txt"));
    ApplicationTransfer t = downloadAll();
    EXPECT_FALSE(t.DownloadOk);
    EXPECT_EQ(missing, QStringList{QDir(project).filePath("b.txt")});
    // A skipped file gets no result text, only the callback.
    EXPECT_EQ(t.entries[2].text, QStringLiteral("b.txt"));
    EXPECT_TRUE(t.entries[3].text.endsWith(QStringLiteral("  written successfully")));
    // c.dat keeps subindex 4: a missing file leaves its number unused and does not move the later
    // ones up.
    EXPECT_EQ(device(4), files[3].second);
}

TEST_F(ApplicationTransferTest, StalledFileTimesOutAndTheOthersGoOn)
{
    // Subindex 3 is b.txt. The stall of 20 s outlasts the file's time-out, and c.dat can follow
    // only if the channel is free again afterwards.
    setFault(0x1F50, 3, {sim::vok::SdoFault::Kind::Stall, 20s});
    ApplicationTransfer t = downloadAll();
    EXPECT_FALSE(t.DownloadOk);
    EXPECT_EQ(t.entries[2].text, QStringLiteral("b.txt                time out"));
    EXPECT_TRUE(t.entries[1].text.endsWith(QStringLiteral("  written successfully")));
    EXPECT_TRUE(t.entries[3].text.endsWith(QStringLiteral("  written successfully")));
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].Kind, shell::SdoErrorWrite);
    EXPECT_EQ(errors()[0].ObjectKey, 0x1F5003);
    EXPECT_EQ(errors()[0].Code, comm::SdoTimeout);
}

TEST_F(ApplicationTransferTest, StopAbortsTheFileInTransferAndEndsTheLoop)
{
    // Slows a.bin down enough to be stopped midway: 2000 bytes at 7 per segment are 286 segments,
    // over 14 s at 50 ms each.
    setFault(0x1F50, 2, {sim::vok::SdoFault::Kind::SegmentInterval, 50ms});
    ApplicationTransfer t;
    // Called as each file begins. Only while a.bin is current does an event pass raise the stop,
    // so project.prj is already complete and the stop falls inside a transfer, not between two.
    t.currentFile = [&](const QString& name) {
        host.onEvents = name == QLatin1String("a.bin") ? std::function<void()>([] { shell::shared().TransferStop = true; })
                                                       : std::function<void()>();
    };
    int n = 1;
    for (const auto& [name, data] : files)
        t.entries.push_back({QString::fromLatin1(name), n++, QString::fromLatin1(name)});
    t.DownloadFiles(project);
    // The host keeps the hook after the transfer; if left in place, the next event pass would set
    // TransferStop again.
    host.onEvents = nullptr;
    // A stop shows the same text as a real time-out. The empty error ring is what tells them
    // apart.
    EXPECT_EQ(t.entries[1].text, QStringLiteral("a.bin                time out"));
    EXPECT_EQ(t.entries[2].text, QStringLiteral("b.txt"));   // never started
    EXPECT_FALSE(t.DownloadOk);
    EXPECT_TRUE(errors().empty());   // a stop is not a failure
    EXPECT_GT(chain->sentCount(0x601, 0x80), 0u);   // the abort went out
}

// A channel that another transfer left busy is waited for, with window
// events running, up to the file's time-out only, then the file gives up.
TEST_F(ApplicationTransferTest, AChannelLeftBusyIsGivenUpAtTheTimeOut)
{
    const comm::TavlinkApi& api = *comm::tavlink();
    setFault(0x1008, 0, {sim::vok::SdoFault::Kind::Silence});
    // This and the buffer live until the end of the test, so they outlast the pending upload that
    // is given their addresses.
    std::int32_t cap = 255;
    QByteArray buffer(255, ' ');
    // Starts an upload by hand and does not drive it further. The 0 means it was accepted, and
    // with the module silent the channel stays busy.
    ASSERT_EQ(api.SDOclientHandler(1, 0x100800, SDO_UPLOAD_BUFFER, &cap, buffer.data(), nullptr), 0);
    const double start = platform::clockSeconds();
    const int passesBefore = host.eventPasses;
    EXPECT_EQ(comm::WriteSDOfilesafety_(comm::ApplicationFilesKey | 2, QDir(project).filePath("a.bin"), 0.5f, {}),
              comm::SdoChannelBusy);
    const double took = platform::clockSeconds() - start;
    // The two bounds together say that the full 0.5 s is waited out, but no more than 50 ms beyond
    // it.
    EXPECT_GT(took, 0.5);
    EXPECT_LT(took, 0.55);
    EXPECT_GT(host.eventPasses, passesBefore);
    // Ends the upload started by hand, so the channel is not left busy for what follows.
    api.SDOabortHandler(1, 0x100800, 0x08000000);
}

// A file transfer that an exception leaves (thrown by what runs between its
// steps) gives its channel up on the way out, so the next transfer runs.
TEST_F(ApplicationTransferTest, AFileLeftByAnExceptionGivesItsChannelUp)
{
    // Slow segments make sure events run between the steps, where the hook can throw.
    setFault(0x1F50, 2, {sim::vok::SdoFault::Kind::SegmentInterval, 50ms});
    bool armed = true;
    host.onEvents = [&armed] {
        // The exchange lets the hook throw once only. If clean-up ran events again, a second
        // exception leaving a destructor during unwinding would end the program.
        if (std::exchange(armed, false))
            throw std::runtime_error("raised between a transfer's steps");
    };
    EXPECT_THROW(comm::WriteSDOfilesafety_(comm::ApplicationFilesKey | 2, QDir(project).filePath("a.bin"), 5.0f, {}),
                 std::runtime_error);
    host.onEvents = nullptr;
    EXPECT_EQ(comm::tavlink()->StatusSDOchannel(1, nullptr), 0) << "the channel is free";
    EXPECT_GT(chain->sentCount(0x601, 0x80), 0u) << "the abort went out";
    // Gives the chain time to carry the abort to the module before the next transfer begins.
    chain->step(100ms);
    store(3, files[2].second);
    EXPECT_EQ(device(3), files[2].second) << "the next transfer runs";
}

TEST_F(ApplicationTransferTest, FailedBackupKeepsThePreviousCopy)
{
    downloadAll();
    writeBytes(QDir(backup).filePath("a.bin"), "previous");
    // Set after the download, which would otherwise be refused at the same subindex.
    setFault(0x1F50, 2, {sim::vok::SdoFault::Kind::Abort, 0ms, 0x08000020});
    ApplicationTransfer up;
    ASSERT_EQ(up.ReadDeviceList(), 0);
    up.BackupFiles(backup);
    EXPECT_FALSE(up.BackupOk);
    EXPECT_EQ(up.entries[1].text, QStringLiteral("a.bin                sdo abort msg received"));
    // The old copy may be replaced only once the new one has arrived whole; writing straight into
    // it would have destroyed it here.
    EXPECT_EQ(fileBytes(QDir(backup).filePath("a.bin")), QByteArray("previous"));
    EXPECT_EQ(fileBytes(QDir(backup).filePath("c.dat")), files[3].second);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].Kind, shell::SdoErrorRead);
    EXPECT_EQ(errors()[0].Value, 0x08000020);
    // Three files fetched plus the kept a.bin make four, so the failed transfer left no partial
    // file behind.
    EXPECT_EQ(QDir(backup).entryList(QDir::Files | QDir::Hidden).size(), 4);
}

TEST_F(ApplicationTransferTest, UnreadableDeviceListGivesNoEntries)
{
    setFault(0x1F50, 1, {sim::vok::SdoFault::Kind::Abort, 0ms, 0x08000022});
    ApplicationTransfer up;
    // 4 is the result whose text is "sdo abort msg received". The caller gets the transfer's own
    // code and an empty list, not a partial one.
    EXPECT_EQ(up.ReadDeviceList(), 4);
    EXPECT_TRUE(up.entries.empty());
}

TEST_F(ApplicationTransferTest, HostileNamesTouchNothingOutsideTheFolder)
{
    // A device whose list names files outside the backup folder.
    store(1, "[ApplicationFiles]\r\n1=../x\r\n2=/etc/passwd\r\n3=\\@bad\\nname\r\n4=..\r\n5=c.dat\r\n");
    store(5, files[3].second);
    const QString outside = root.filePath("x");
    // The file exists beforehand, so overwriting it would show. It is also what "../x" names when
    // seen from either folder.
    writeBytes(outside, "keep");
    ApplicationTransfer up;
    ASSERT_EQ(up.ReadDeviceList(), 0);
    ASSERT_EQ(up.entries.size(), 5u);
    // The list reader decodes the escapes, so the name really contains a line break. The name
    // check must therefore look at the decoded name.
    EXPECT_EQ(up.entries[2].name, QStringLiteral("bad\nname"));
    // Cleared after the list was read, so that its upload of subindex 1 is not counted below.
    chain->clearWire();
    up.BackupFiles(backup);
    EXPECT_FALSE(up.BackupOk);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(up.entries[static_cast<std::size_t>(i)].text.endsWith(comm::RejectedNameText)) << i;
    EXPECT_EQ(fileBytes(outside), QByteArray("keep"));
    EXPECT_EQ(QDir(backup).entryList(QDir::Files | QDir::Hidden), QStringList{"c.dat"});
    // Only c.dat was asked for.
    int uploads = 0;
    for (const WireEntry& f : chain->wire()) {
        // The top three bits of the first byte give the SDO command, and 0x40 starts an upload;
        // requests for further segments use 0x60 and are left out. In such a start frame byte 3 is
        // the subindex, which identifies the file.
        if (f.fromAdapter && f.frame.id == 0x601 && (f.frame.data[0] & 0xE0) == 0x40) {
            ++uploads;
            EXPECT_EQ(f.frame.data[3], 5);
        }
    }
    EXPECT_EQ(uploads, 1);

    // The same names in a local project send nothing from outside it.
    ApplicationTransfer down;
    // The first two fail by name. c.dat is a plain name, but 300 does not fit into the one-byte
    // subindex and would spill into the index part of the key, so it is rejected as well.
    down.entries = {{"../x", 2, "../x"}, {"/etc/passwd", 3, "/etc/passwd"}, {"c.dat", 300, "c.dat"}};
    chain->clearWire();
    down.DownloadFiles(project);
    EXPECT_FALSE(down.DownloadOk);
    EXPECT_EQ(chain->sentCount(0x601), 0u);
    for (const auto& e : down.entries)
        EXPECT_TRUE(e.text.endsWith(comm::RejectedNameText)) << e.name.toStdString();
}

TEST(ApplicationFileNames, PlainNamesOnly)
{
    struct Case {
        QString name;
        bool plain;
    };
    // Separators and the colon are refused on every platform, since the names come from a device.
    // Only the exact names "." and ".." are barred, so "..hidden" passes, and the longest accepted
    // name has 127 characters.
    const Case cases[] = {
        {"a.bin", true},         {"Motion 1.txt", true},   {"..", false},          {".", false},
        {"../x", false},         {"/etc/passwd", false},   {"a\\b", false},        {"C:x", false},
        {"a\nb", false},         {"tab\tname", false},     {"", false},            {QString(127, 'n'), true},
        {QString(128, 'n'), false}, {"..hidden", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(comm::IsPlainFileName(c.name), c.plain) << c.name.toStdString();
}

TEST(ApplicationFileNames, ProjectListStopsAtTheFirstGapAndTheBound)
{
    QTemporaryDir dir;
    const QString prj = dir.filePath("p.prj");
    writeBytes(prj, "[ApplicationFiles]\r\n1=one\r\n2= two \r\n4=four\r\n");
    // Blanks around a name are trimmed. Number 3 is absent, so reading ends there and "four" is
    // not taken although its line exists.
    EXPECT_EQ(comm::ReadProjectFileNames(prj, comm::MaxProjectFiles), (QStringList{"one", "two"}));
    QByteArray many("[ApplicationFiles]\r\n");
    for (int n = 1; n <= 300; ++n)
        many += QByteArray::number(n) + "=f" + QByteArray::number(n) + "\r\n";
    writeBytes(prj, many);
    const QStringList names = comm::ReadProjectFileNames(prj, comm::MaxDeviceFiles);
    // Files take subindexes 1 to 254, so of the 300 lines only the first 254 are kept.
    ASSERT_EQ(names.size(), 254);
    EXPECT_EQ(names.back(), QStringLiteral("f254"));
    // A list that does not exist yields no names and no error.
    EXPECT_TRUE(comm::ReadProjectFileNames(dir.filePath("none.prj"), 100).isEmpty());
}

// Project files written by older tools hold Latin-1 names; they are read as
// workspace files are (UTF-8, else Latin-1), so the file on disk is found.
TEST(ApplicationFileNames, ProjectListReadsNamesAsWorkspaceFilesDo)
{
    QTemporaryDir dir;
    const QString latin1Name = QStringLiteral("M\u00FCller.bin");
    const QString utf8Name = QStringLiteral("Gr\u00FC\u00DFe.bin");
    for (const QString& name : {latin1Name, utf8Name})
        writeBytes(dir.filePath(name), "x");
    const QString prj = dir.filePath("p.prj");
    // Both encodings stand in one file, so the choice has to be made name by name. The Latin-1
    // byte 0xFC is not valid UTF-8, and a test over the whole file would turn the second name into
    // wrong characters.
    writeBytes(prj, "[ApplicationFiles]\r\n1=" + latin1Name.toLatin1() + "\r\n2=" + utf8Name.toUtf8()
                       + "\r\n3=missing.bin\r\n");

    EXPECT_EQ(comm::ReadProjectFileNames(prj, comm::MaxProjectFiles), (QStringList{latin1Name, utf8Name, "missing.bin"}));
    comm::ProjectList list;
    list.ActualizeData(prj);
    ASSERT_EQ(list.ProjectFileNum(), 3);
    EXPECT_TRUE(list.entries[0].usable) << list.entries[0].text.toStdString();
    EXPECT_TRUE(list.entries[1].usable) << list.entries[1].text.toStdString();
    // A file absent from the folder stays in the list and is only marked unusable, so numbers and
    // positions still agree.
    EXPECT_FALSE(list.entries[2].usable);
    EXPECT_EQ(list.entries[0].text, comm::ProjectListEntry(latin1Name, true));
}

TEST(ApplicationFileNames, EntryTexts)
{
    EXPECT_EQ(comm::ProjectListEntry("a.bin", true).size(), 37);
    EXPECT_EQ(comm::ProjectListEntry("a.bin", false), QStringLiteral("a.bin                       not found"));
    const QString forty(40, 'x');
    // A name wider than the column is kept whole and the text follows directly; nothing is cut.
    EXPECT_EQ(comm::ProjectListEntry(forty, true), forty + " exist");
    const QString long25(25, 'y');
    EXPECT_EQ(comm::TransferEntryText(long25, "  time out"), long25 + "  time out");
    // The two leading blanks belong to the result text, so even a name that fills the column stays
    // separated from it.
    const std::pair<int, const char*> results[] = {
        {-3, "  can installation error"}, {1, "  sdo access mode wrong"},  {2, "  sdo toggle bit error"},
        {3, "  sdo wrong cs response"},   {4, "  sdo abort msg received"}, {5, "  sdo wrong idx response"},
        {6, "  file access error"},       {7, "  file disk space too smale"}, {10, "  time out"},
    };
    for (const auto& [code, text] : results)
        EXPECT_EQ(comm::TransferResultText(code, true), QString::fromLatin1(text));
    // The second argument gives the direction: false is reading, which shows in the success text.
    EXPECT_EQ(comm::TransferResultText(0, false), QStringLiteral("  read successfully"));
}

} // namespace
} // namespace korvane::test
