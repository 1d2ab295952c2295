#pragma once

#include "store/SqlDialect.h"

#include <optional>
#include <QString>

namespace server {

// Where the store keeps its data: a SQLite file beside one server, or a PostgreSQL database that several
// server instances share, written postgresql://USER[:PASSWORD]@HOST[:PORT]/DBNAME. A password left out
// comes from libpq's usual places (PGPASSWORD, ~/.pgpass), so it need not show in the process list.
struct DatabaseLocation {
    sql::Backend backend = sql::Backend::Sqlite;
    QString file; // SQLite
    QString host;
    int port = 5432;
    QString user;
    QString password;
    QString name;
};

Result<DatabaseLocation> readDatabaseLocation(const QString& text);

// The location as given, with any password taken out, for messages.
QString locationForDisplay(const QString& text);

} // namespace server
