// Adding and deleting user values: the new entry lands behind the current
// row, the deleted one is the current row's, and the device image's twin list
// moves with the read-writeable list index for index.
#include "monitor/user_value_lists.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace korvane::test {
namespace {

using monitor::AddUserValue;
using monitor::DeleteUserValue;
using shell::UserPar;
using shell::UserParList;

// Entries named by the letters of `names`; the device twin of entry X holds the text "dev X".
void fill(UserParList& list, UserParList& device, const QString& names)
{
    list.renew(static_cast<int>(names.size()));
    device.renew(static_cast<int>(names.size()));
    for (int i = 0; i < names.size(); ++i) {
        list[i].Name = names[i];
        list[i].Index = 0x200000 + i;
        device[i].Value = QStringLiteral("dev ") + names[i];
    }
}

// The names of the entries, "+" for a new one; the device list must pair with them.
QString namesOf(const UserParList& list, const UserParList& device)
{
    EXPECT_EQ(device.count(), list.count()) << "device list sized like the list";
    QString names;
    for (int i = 0; i < list.count(); ++i) {
        if (list[i].Name.isEmpty()) {
            names += u'+';
            EXPECT_EQ(list[i], monitor::NewUserValue()) << "entry " << i;
            EXPECT_EQ(device[i].Value, QVariant(0.0)) << "entry " << i;
            continue;
        }
        names += list[i].Name;
        EXPECT_EQ(device[i].Value.toString(), QStringLiteral("dev ") + list[i].Name) << "entry " << i;
    }
    return names;
}

TEST(UserValueListsTest, AddingPutsTheNewEntryBehindTheCurrentRowAndKeepsTheDeviceTwinAligned)
{
    struct Case {
        const char* before;
        int currentRow;
        const char* after;
        int newRow;
    };
    const Case cases[] = {
        {"", 0, "+", 1},          // empty list
        {"ABC", 0, "+ABC", 1},    // no current row: at the top
        {"ABC", 1, "A+BC", 2},    // behind the first
        {"ABC", 2, "AB+C", 3},    // middle
        {"ABC", 3, "ABC+", 4},    // behind the last: appended
        {"ABC", 9, "ABC+", 4},    // a row beyond the list counts as the last
    };
    for (const Case& c : cases) {
        UserParList list;
        UserParList device;
        fill(list, device, QString::fromLatin1(c.before));
        const int row = AddUserValue(list, &device, c.currentRow);
        EXPECT_EQ(namesOf(list, device), QString::fromLatin1(c.after)) << c.before << " row " << c.currentRow;
        EXPECT_EQ(row, c.newRow) << c.before << " row " << c.currentRow;
        EXPECT_EQ(list.elementCount(), list.count() + 1) << "the spare stays";
    }
}

TEST(UserValueListsTest, DeletingRemovesTheCurrentRowsEntryAndItsDeviceTwin)
{
    struct Case {
        const char* before;
        int currentRow;
        const char* after;
        bool removed;
    };
    const Case cases[] = {
        {"ABC", 1, "BC", true},   // start
        {"ABC", 2, "AC", true},   // middle
        {"ABC", 3, "AB", true},   // end
        {"A", 1, "", true},       // the only entry: the spare alone is left
        {"", 0, "", false},       // nothing to delete
        {"ABC", 0, "ABC", false}, // no current row: nothing goes
        {"ABC", 4, "ABC", false},
    };
    for (const Case& c : cases) {
        UserParList list;
        UserParList device;
        fill(list, device, QString::fromLatin1(c.before));
        EXPECT_EQ(DeleteUserValue(list, &device, c.currentRow), c.removed) << c.before << " row " << c.currentRow;
        EXPECT_EQ(namesOf(list, device), QString::fromLatin1(c.after)) << c.before << " row " << c.currentRow;
        EXPECT_EQ(list.elementCount(), list.count() + 1);
    }
}

TEST(UserValueListsTest, TheActualListHasNoDeviceTwinAndAShortTwinGrowsWithTheList)
{
    UserParList actual;
    UserParList unused;
    fill(actual, unused, QStringLiteral("XY"));
    EXPECT_EQ(AddUserValue(actual, nullptr, 1), 2);
    ASSERT_EQ(actual.count(), 3);
    EXPECT_EQ(actual[0].Name, "X");
    EXPECT_EQ(actual[1], monitor::NewUserValue());
    EXPECT_EQ(actual[2].Name, "Y");
    EXPECT_TRUE(DeleteUserValue(actual, nullptr, 1));
    EXPECT_EQ(actual[0], monitor::NewUserValue());

    // A device list that fell short of the list grows with it.
    UserParList list;
    UserParList device;
    fill(list, device, QStringLiteral("AB"));
    device.resize(1);
    AddUserValue(list, &device, 1);
    ASSERT_EQ(device.count(), 3);
    EXPECT_EQ(device[0].Value.toString(), "dev A");
    EXPECT_EQ(device[1].Value, QVariant(0.0));
}

TEST(UserValueListsTest, ANewEntryHasTheDefaults)
{
    const UserPar e = monitor::NewUserValue();
    EXPECT_EQ(e.Name, "");
    EXPECT_EQ(e.Unit, "");
    EXPECT_EQ(e.Value, QVariant(0.0));
    EXPECT_EQ(e.Index, 0x100000);
    EXPECT_EQ(e.Type, 0);
    EXPECT_EQ(e.Safety, 0);
    EXPECT_EQ(e.Factor, 1.0);
    EXPECT_EQ(e.Format, "0");
}

} // namespace
} // namespace korvane::test
