#pragma once
// The program's type databases in the test's own data folder, installed as
// the program installs them, over a chain to one simulated module whose
// parameters are uploaded and copied into the workspace.

#include "chain_fixture.h"
#include "table_changes.h"

#include "comm/parameter_map.h"
#include "comm/parameter_transfer.h"
#include "databases/data_folder.h"
#include "databases/databases_install.h"
#include "databases/type_databases.h"
#include "shell/core/program_state.h"
#include "shell/ui/scripted_ui.h"

#include <QDir>

namespace korvane::test {

// The device poll is not part of these tests: its stand-in would take the
// connection down on every forced poll.
class IdlePoll final : public shell::MonitorServices {
public:
    void PollDevice(bool) override {}
};

class DatabaseChainTest : public CommChainTest {
protected:
    void SetUp() override
    {
        CommChainTest::SetUp();
        shell::installMonitorServices(&poll);
        databases::installTypeDatabases(shell::model(), shell::shared());
        host.realFileDownloads = true;
        module = &connect();
        comm::UploadAllParameters();
        comm::CopyDeviceToWorkspace();
        ASSERT_NE(shell::shared().DeviceProfile, 0);
        ASSERT_TRUE(errors().empty());
    }
    void TearDown() override
    {
        comm::installTypeFileDownloads({});
        databases::closeTypeDatabases();
        CommChainTest::TearDown();
    }

    QString workFolder() const { return databases::workingFolder(databases::typeDatabaseFolder()); }
    // Replaces a file of the module's file store.
    void setModuleFile(std::uint8_t sub, const std::string& text)
    {
        chain->node().withModule([&](ServoModule& m) { m.dictionary().find(0x2000, sub)->setText(text); });
    }
    // A table of that kind without any record, in a folder of its own.
    std::unique_ptr<databases::TypeDatabase> emptyTable(const databases::TypeSchema& schema)
    {
        const QString file = QString::fromStdString((env.root() / "empty").string()) + u'/' + schema.databaseFile;
        {
            databases::TypeDatabase seeded(schema, file);
            EXPECT_TRUE(seeded.open());
        }
        changeBehindTheProgram(file, QStringLiteral("DELETE FROM VOK"));
        auto table = std::make_unique<databases::TypeDatabase>(schema, file);
        EXPECT_TRUE(table->open());
        return table;
    }
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const shell::MessageRequest& m : ui.messages())
            texts << m.text;
        return texts;
    }

    IdlePoll poll;
    shell::ScriptedUi ui;
    ServoModule* module = nullptr;
};

} // namespace korvane::test
