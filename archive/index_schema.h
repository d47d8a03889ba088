// The archive index's schema (archive/index.h): made in a blank database, and recognised
// in a database before it is used.
#pragma once

namespace dl {

class IndexDb;

namespace index_schema {

// Makes every table, index and view of the index, in the caller's transaction.
void create(const IndexDb& db);

// Whether the database holds exactly what create() makes: the same tables, indexes,
// views and triggers (none), with the same SQL, the shadow tables of the full-text index
// and the R*Tree included. A database made or changed by anything else may hold views
// that never end, triggers that run on our writes or values that fill the memory: it is
// not read at all.
bool isOurs(const IndexDb& db);

}  // namespace index_schema
}  // namespace dl
