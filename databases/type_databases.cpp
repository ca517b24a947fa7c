/*
 * Keeps the motor and the drive table in one static pair that the functions here share. Opening
 * closes the old pair, then builds and opens the new one. The getters open the data folder's pair
 * on first use and test only the motor pointer, since both pointers are set and reset together.
 */
#include "databases/type_databases.h"

#include "databases/data_folder.h"

#include <memory>

namespace korvane::databases {

namespace {

struct Tables {
    QString folder;
    std::unique_ptr<TypeDatabase> motor;
    std::unique_ptr<TypeDatabase> drive;
};

Tables& tables()
{
    static Tables instance;
    return instance;
}

} // namespace

bool openTypeDatabases(const QString& folder)
{
    Tables& t = tables();
    closeTypeDatabases();
    t.folder = folder;
    t.motor = std::make_unique<TypeDatabase>(motorSchema(), folder + QLatin1Char('/') + motorSchema().databaseFile);
    t.drive = std::make_unique<TypeDatabase>(driveSchema(), folder + QLatin1Char('/') + driveSchema().databaseFile);
    const bool motorOpen = t.motor->open();
    // Both opens run before the results are combined, so the drive table is tried even when the
    // motor table fails.
    const bool driveOpen = t.drive->open();
    return motorOpen && driveOpen;
}

void closeTypeDatabases()
{
    Tables& t = tables();
    t.motor.reset();
    t.drive.reset();
    t.folder.clear();
}

QString typeDatabaseFolder()
{
    if (!tables().motor)
        openTypeDatabases(dataFolder());
    return tables().folder;
}

TypeDatabase& typeDatabase(TypeKind kind)
{
    if (!tables().motor)
        openTypeDatabases(dataFolder());
    // The reference ends with the table: closing or reopening the pair destroys the object behind
    // it.
    return kind == TypeKind::Motor ? *tables().motor : *tables().drive;
}

} // namespace korvane::databases
