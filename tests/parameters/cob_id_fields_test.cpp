// The editing rules of the communication-profile fields.
#include "parameters/cob_id_fields.h"

#include <gtest/gtest.h>

namespace korvane::parameters {
namespace {

// The identifier sits in bits 0 to 28 of a field, with bit 29 marking the 29-bit format and two
// further flags in bits 30 and 31. Rows are unsigned so that values such as 0xC0000181 can be
// written in hex; the loop casts them for the call.
struct TypedCobId {
    std::uint32_t before;   // the field before the edit
    const char* typed;
    std::uint32_t field;    // after the change handling
    bool checked;
    bool enabled;
    const char* shown;      // the text after leaving the box
};

TEST(CobIdFieldsTest, TypedTextsKeepTheFlagsAndSetTheFormat)
{
    // "7FF" is the largest 11-bit identifier; "800" is one more, so it sets bit 29 and disables
    // the unticked box. "182" typed over 0x20000181 keeps bit 29, since a short identifier does
    // not switch the format back. Text above 1FFFFFFF leaves identifier 0, and "1abz" is read up
    // to the z as 0x1AB.
    const TypedCobId cases[] = {
        {0x00000000, "7FF", 0x000007FF, true, true, "7FF"},
        {0x00000000, "800", 0x20000800, false, false, "800"},
        {0x00000000, "20000000", 0x20000000, false, true, "0"},
        {0x00000000, "3FFFFFFF", 0x20000000, false, true, "0"},
        {0xC0000181, "FFFFFFFF", 0xC0000000, true, true, "0"},
        {0x80000000, "181", 0x80000181, true, true, "181"},
        {0x20000181, "182", 0x20000182, false, true, "182"},
        {0x40000000, "1abz", 0x400001AB, true, true, "1AB"},
        {0x00000181, "", 0x00000000, true, true, "0"},
        {0x00000000, "123456789", 0x20000000, false, true, "0"},
        {0x00000000, "1FFFFFFF", 0x3FFFFFFF, false, false, "1FFFFFFF"},
    };
    for (const TypedCobId& c : cases) {
        SCOPED_TRACE(c.typed);
        const CobIdTextResult r = CobIdFields::ApplyText(static_cast<std::int32_t>(c.before), QString::fromLatin1(c.typed));
        EXPECT_EQ(static_cast<std::uint32_t>(r.field), c.field);
        EXPECT_EQ(r.bitBoxChecked, c.checked);
        EXPECT_EQ(r.bitBoxEnabled, c.enabled);
        // The shown text is made from the resulting field and not from the typed text, so "1abz"
        // comes back as "1AB" and a number beyond the range as "0".
        EXPECT_EQ(CobIdFields::IdentifierText(r.field), QString::fromLatin1(c.shown));
    }
}

TEST(CobIdFieldsTest, FlagBoxes)
{
    struct Case {
        std::uint32_t before;
        std::uint32_t after;
        // A plain function pointer is enough because the lambdas capture nothing; the box state is
        // fixed inside each lambda.
        std::int32_t (*apply)(std::int32_t);
        const char* what;
    };
    // The valid box is the inverse of bit 31: unticking it turns 0x181 into 0x80000181. Consume
    // sync sets the same bit by being ticked, so that row goes through WithBit and not
    // ApplyValidBox.
    const Case cases[] = {
        {0x00000181, 0x20000181, [](std::int32_t f) { return CobIdFields::ApplyBitBox(f, false); }, "11-bit unticked"},
        {0x20000181, 0x00000181, [](std::int32_t f) { return CobIdFields::ApplyBitBox(f, true); }, "11-bit ticked"},
        {0x20000800, 0x20000800, [](std::int32_t f) { return CobIdFields::ApplyBitBox(f, true); }, "a long identifier stays extended"},
        {0x00000181, 0x80000181, [](std::int32_t f) { return CobIdFields::ApplyValidBox(f, false); }, "valid unticked"},
        {0x80000181, 0x00000181, [](std::int32_t f) { return CobIdFields::ApplyValidBox(f, true); }, "valid ticked"},
        {0x00000085, 0x80000085,
         [](std::int32_t f) { return CobIdFields::WithBit(f, CobIdFields::NotValidBit, true); }, "consume sync ticked"},
        {0x40000085, 0x00000085,
         [](std::int32_t f) { return CobIdFields::WithBit(f, CobIdFields::NoRemoteBit, false); }, "generate sync unticked"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(static_cast<std::uint32_t>(c.apply(static_cast<std::int32_t>(c.before))), c.after);
    }
}

TEST(CobIdFieldsTest, DefaultsForNode5AndWhichBoxesMarkTheWorkspace)
{
    struct Case {
        CobIdField kind;
        int index;
        std::int32_t value;
        bool marks;
    };
    // A default is a base plus the node number, and for PDOs 0x100 more per index: receive PDO 2
    // gives 0x200 + 5 + 0x200 = 0x405, transmit PDO 3 gives 0x180 + 5 + 0x300 = 0x485.
    const Case cases[] = {
        {CobIdField::Emergency, 0, 0x85, false},
        {CobIdField::NodeGuarding, 0, 0x705, true},
        {CobIdField::SdoClientToServer, 0, 0x785, false},
        {CobIdField::SdoServerToClient, 0, 0x685, false},
        {CobIdField::ReceivePdo, 0, 0x205, true},
        {CobIdField::ReceivePdo, 2, 0x405, true},
        {CobIdField::TransmitPdo, 0, 0x185, true},
        {CobIdField::TransmitPdo, 3, 0x485, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind) * 10 + c.index);
        EXPECT_EQ(CobIdFields::DefaultCobId(c.kind, 5, c.index), c.value);
        EXPECT_EQ(CobIdFields::LeavingMarksChanged(c.kind), c.marks);
        // A default has no flags: the 11-bit box comes out ticked.
        EXPECT_TRUE(CobIdFields::ApplyText(0, CobIdFields::IdentifierText(c.value)).bitBoxChecked);
    }
}

TEST(CobIdFieldsTest, FieldsOfTheWorkspaceRecord)
{
    // Each write below uses its own number, so two swapped fields would show. Both SDO kinds lead
    // to entry 1 of the server SDOs although no index is passed.
    shell::CommData comm;
    CobIdFields::field(comm, CobIdField::Emergency) = 1;
    CobIdFields::field(comm, CobIdField::NodeGuarding) = 2;
    CobIdFields::field(comm, CobIdField::SdoClientToServer) = 3;
    CobIdFields::field(comm, CobIdField::SdoServerToClient) = 4;
    CobIdFields::field(comm, CobIdField::ReceivePdo, 3) = 5;
    CobIdFields::field(comm, CobIdField::TransmitPdo, 1) = 6;
    EXPECT_EQ(comm.COBIDEmergencyMes, 1);
    EXPECT_EQ(comm.NodeGuardingID, 2);
    EXPECT_EQ(comm.ServerSdoPar[1].COBIDClientToServer, 3);
    EXPECT_EQ(comm.ServerSdoPar[1].COBIDServertoClient, 4);
    EXPECT_EQ(comm.ServerSdoPar[0].COBIDClientToServer, 0) << "the first server SDO is not edited";
    EXPECT_EQ(comm.ReceivePdo[3].COBIDusedByPDO, 5);
    EXPECT_EQ(comm.TransmitPdo[1].COBIDusedByPDO, 6);
}

TEST(CobIdFieldsTest, NumberBoxesAreClamped)
{
    struct Case {
        NumberField kind;
        const char* typed;
        std::int32_t value;
    };
    // Texts with trailing letters are read in two ways: guard time takes the leading digits, so
    // "12abc" gives 12, while the life time factor rejects the whole text and gives 0. Numbers
    // above 30000, 255 and 65535 are cut to those limits, and a negative guard time becomes 0.
    const Case cases[] = {
        {NumberField::GuardTime, "40000", 30000},
        {NumberField::GuardTime, "1000", 1000},
        {NumberField::GuardTime, "12abc", 12},
        {NumberField::GuardTime, "-7", 0},
        {NumberField::LifeTimeFactor, "300", 255},
        {NumberField::LifeTimeFactor, "3", 3},
        {NumberField::LifeTimeFactor, "12abc", 0},
        {NumberField::LifeTimeFactor, "", 0},
        {NumberField::InhibitTime, "70000", 65535},
        {NumberField::InhibitTime, "500", 500},
        {NumberField::InhibitTime, "x", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(CobIdFields::ParseNumber(c.kind, QString::fromLatin1(c.typed)), c.value);
    }
}

TEST(CobIdFieldsTest, TransmissionTypesOffered)
{
    struct Case {
        bool online;
        std::int32_t profile;
        std::uint32_t cobId;
        std::vector<int> codes;
    };
    // Offline, both rows get the full list whatever the profile and the flags. Online, a set bit
    // 30 forbids remote frames, so 252 and 253, which answer remote requests, drop out of the last
    // row.
    const Case cases[] = {
        {false, 100, 0x40000181, {0, 1, 252, 253, 254, 255}},
        {false, 0, 0, {0, 1, 252, 253, 254, 255}},
        {true, 100, 0x00000181, {253, 254}},
        {true, 101, 0x40000181, {254}},
        {true, 0, 0x00000181, {0, 1, 252, 253, 254, 255}},
        {true, 0, 0x40000181, {0, 1, 254, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cobId + static_cast<std::uint32_t>(c.profile) + (c.online ? 1u : 0u));
        std::vector<int> codes;
        for (const TransmissionType& t : CobIdFields::OfferedTypes(c.online, c.profile, static_cast<std::int32_t>(c.cobId)))
            codes.push_back(t.code);
        EXPECT_EQ(codes, c.codes);
    }
    const auto all = CobIdFields::OfferedTypes(false, 0, 0);
    EXPECT_EQ(all.front().text, QStringLiteral("acyclic, synchronous"));
    EXPECT_EQ(all.back().text, QStringLiteral("asynchronous device spec."));
}

} // namespace
} // namespace korvane::parameters
