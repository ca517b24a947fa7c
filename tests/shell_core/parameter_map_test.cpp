// The one parameter table behind the upload, the download and both copies:
// each row binds a workspace field to the same field of the device image,
// no field or object is carried twice, and the copies carry exactly the rows
// marked for them.
#include "shell/core/parameter_map.h"
#include "shell/core/program_state.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <set>
#include <vector>

namespace korvane::shell {
namespace {

struct Table {
    const char* name;
    std::vector<ParameterRow> rows;
    const void* workspace;   // the workspace record the rows bind
    const void* device;      // its twin in the device image
    std::size_t size;
};

std::vector<Table> tables()
{
    ModelData& m = model();
    std::vector<Table> all{
        {"communication", CommunicationRows(), &m.WorkspaceComm, &m.DeviceComm, sizeof(CommData)},
        {"module", ModuleRows(), &m.WorkspaceModul, &m.DeviceModul, sizeof(ModulData)},
    };
    for (int a = 0; a < 3; ++a)
        all.push_back({"axis", AxisRows(a), &m.WorkspaceAxes[a], &m.DeviceAxes[a], sizeof(AxisData)});
    return all;
}

std::ptrdiff_t offsetIn(const void* field, const void* record)
{
    return static_cast<const char*>(field) - static_cast<const char*>(record);
}

TEST(ParameterTable, RowsBindTwinFieldsOnceEach)
{
    resetProgramState();
    for (const Table& t : tables()) {
        std::set<const void*> fields;
        std::set<std::int32_t> keys;
        for (const ParameterRow& r : t.rows) {
            SCOPED_TRACE(testing::Message() << t.name << " row 0x" << std::hex << r.key);
            const std::ptrdiff_t at = offsetIn(r.workspace, t.workspace);
            ASSERT_GE(at, 0);
            ASSERT_LT(at, static_cast<std::ptrdiff_t>(t.size));
            EXPECT_EQ(offsetIn(r.device, t.device), at);
            EXPECT_TRUE(fields.insert(r.workspace).second) << "field carried twice";
            if (r.width == Width::Split) {
                EXPECT_EQ(offsetIn(r.deviceLow, t.device), offsetIn(r.workspaceLow, t.workspace));
                EXPECT_TRUE(fields.insert(r.workspaceLow).second) << "field carried twice";
            }
            if (r.key != 0) {
                EXPECT_TRUE(keys.insert(r.key).second) << "object carried twice";
            }
        }
    }
}

TEST(ParameterTable, CopiesCarryExactlyTheirRows)
{
    for (bool toDevice : {true, false}) {
        resetProgramState();
        ModelData& m = model();
        // Distinct values on both sides of every row.
        int n = 1;
        for (const Table& t : tables()) {
            for (const ParameterRow& r : t.rows) {
                for (void* f : {r.workspace, r.device, r.workspaceLow, r.deviceLow}) {
                    if (!f)
                        continue;
                    switch (r.width) {
                    case Width::B: *static_cast<std::uint8_t*>(f) = static_cast<std::uint8_t>(n++); break;
                    case Width::I:
                    case Width::Split: *static_cast<std::int16_t*>(f) = static_cast<std::int16_t>(n++); break;
                    case Width::L: *static_cast<std::int32_t*>(f) = n++; break;
                    case Width::T:
                    case Width::T16: *static_cast<QString*>(f) = QString::number(n++); break;
                    }
                }
            }
        }
        const ModelData before = m;
        toDevice ? CopyWorkspaceToDevice() : CopyDeviceToWorkspace();
        const ModelData after = m;
        // Each row's field compared in the model before and after.
        for (const Table& t : tables()) {
            for (const ParameterRow& r : t.rows) {
                SCOPED_TRACE(testing::Message() << t.name << " row 0x" << std::hex << r.key << " to device " << toDevice);
                const bool carried = (r.use & Copy) || (toDevice && (r.use & CopyToDevice));
                void* from = toDevice ? r.workspace : r.device;
                void* to = toDevice ? r.device : r.workspace;
                auto value = [&](const ModelData& image, void* field) -> QString {
                    const std::ptrdiff_t at = reinterpret_cast<const char*>(field) - reinterpret_cast<const char*>(&m);
                    const void* f = reinterpret_cast<const char*>(&image) + at;
                    switch (r.width) {
                    case Width::B: return QString::number(*static_cast<const std::uint8_t*>(f));
                    case Width::I:
                    case Width::Split: return QString::number(*static_cast<const std::int16_t*>(f));
                    case Width::L: return QString::number(*static_cast<const std::int32_t*>(f));
                    default: return *static_cast<const QString*>(f);
                    }
                };
                EXPECT_EQ(value(after, to), carried ? value(before, from) : value(before, to));
                EXPECT_EQ(value(after, from), value(before, from));
            }
        }
        // The identity's node-ID only ever goes into the device image.
        EXPECT_EQ(after.WorkspaceComm.NodeID, before.WorkspaceComm.NodeID);
    }
}

} // namespace
} // namespace korvane::shell
