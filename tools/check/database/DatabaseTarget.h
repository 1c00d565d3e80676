#pragma once

#include <optional>
#include <string>

// Where --db sends the records: a SQLite file, or a PostgreSQL database named
// by a URL, postgresql://USER[:PASSWORD]@HOST[:PORT]/DB (postgres:// too).
// The URL's parts are percent-decoded; a HOST that decodes to an absolute
// path is the folder of the server's Unix socket, as libpq takes it.
struct DatabaseTarget {
    enum class Kind { Sqlite, Postgres };

    Kind kind = Kind::Sqlite;
    std::string path;  // SQLite: the file, absolute and cleaned
    std::string user;  // PostgreSQL from here on
    std::string password;
    std::string host;
    int port = 5432;
    std::string database;

    // The target without its password, the same however it was spelt: the
    // SQLite file's absolute path, or USER@HOST:PORT/DB. Names the pending
    // file and the target in messages.
    std::string Name() const;
};

// Reads --db's value: a postgresql:// or postgres:// URL, or else a SQLite file
// path (relative to the current directory). Nothing for a bad value, and
// `error` says in one line what is wrong and what is allowed.
std::optional<DatabaseTarget> ParseDatabaseTarget(const std::string& text, std::string& error);
