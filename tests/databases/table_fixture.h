#pragma once
// A type table of each kind in a fresh SQLite file of the test's own folder,
// seeded as the program seeds a new one.

#include "databases/type_database.h"
#include "support/test_environment.h"

#include <QString>

#include <memory>

namespace korvane::test {

class TypeTableTest : public IsolatedTest {
protected:
    QString tablePath(const databases::TypeSchema& schema) const
    {
        return QString::fromStdString((env.root() / "tables").string()) + u'/' + schema.databaseFile;
    }
    databases::TypeDatabase& open(const databases::TypeSchema& schema)
    {
        auto& slot = schema.kind == databases::TypeKind::Motor ? motors : drives;
        slot = std::make_unique<databases::TypeDatabase>(schema, tablePath(schema));
        EXPECT_TRUE(slot->open()) << slot->lastError().toStdString();
        return *slot;
    }
    databases::TypeDatabase& motorTable() { return motors ? *motors : open(databases::motorSchema()); }
    databases::TypeDatabase& driveTable() { return drives ? *drives : open(databases::driveSchema()); }

    // A field of the record of that name, as stored.
    std::optional<double> stored(databases::TypeDatabase& db, const QString& type, const QString& field)
    {
        const auto r = db.find(type);
        EXPECT_TRUE(r.has_value()) << type.toStdString();
        return r ? r->number(db.schema(), field) : std::nullopt;
    }

    std::unique_ptr<databases::TypeDatabase> motors;
    std::unique_ptr<databases::TypeDatabase> drives;
};

} // namespace korvane::test
