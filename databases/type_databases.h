#pragma once
// The program's two type tables and the folder they live in. The editors,
// the file exchange and the download of all parameters all work on these.

#include "databases/type_database.h"

namespace korvane::databases {

// Opens both tables in `folder`, creating files and tables that are missing;
// false when one of them cannot be used (its lastError() says why). Tables
// opened before are closed first.
bool openTypeDatabases(const QString& folder);
void closeTypeDatabases();

// The folder given to openTypeDatabases; the first use without it opens
// the tables in the user's data folder.
QString typeDatabaseFolder();
TypeDatabase& typeDatabase(TypeKind kind);
inline TypeDatabase& motorDatabase() { return typeDatabase(TypeKind::Motor); }
inline TypeDatabase& driveDatabase() { return typeDatabase(TypeKind::Drive); }

} // namespace korvane::databases
