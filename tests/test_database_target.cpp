// --db's value: a SQLite file path or a PostgreSQL URL, and the pending
// file's name that follows from it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <QDir>
#include <string>
#include <tuple>

#include "tools/check/database/DatabaseTarget.h"
#include "tools/check/database/PendingFile.h"

namespace {

// Name() gives the SQLite file's absolute path, or user, host, port and
// database as read, never the password.
TEST(DatabaseTarget, ValuesNameAFileOrADatabaseOnAServer) {
    const std::string here = QDir::currentPath().toStdString();
    // Text, host (none for a SQLite file), password, name.
    const std::tuple<const char*, const char*, const char*, std::string> cases[] = {
        {"results.sqlite", "", "", here + "/results.sqlite"},
        {"./a/../results.db", "", "", here + "/results.db"},
        {"/var/lib/line/results.sqlite", "", "", "/var/lib/line/results.sqlite"},
        {"C:/results.sqlite", "", "", here + "/C:/results.sqlite"},
        {"postgresql://line@db.example:5433/results", "db.example", "",
         "line@db.example:5433/results"},
        {"postgres://line@db.example/results", "db.example", "", "line@db.example:5432/results"},
        {"postgresql://line:s%40cr%3At@10.0.0.5/r", "10.0.0.5", "s@cr:t", "line@10.0.0.5:5432/r"},
        {"postgresql://line@%2Ftmp%2Fpg%20sock:6000/r", "/tmp/pg sock", "",
         "line@/tmp/pg sock:6000/r"},
        {"postgresql://line@[::1]:5440/r", "::1", "", "line@[::1]:5440/r"},
        {"postgresql://li%6Ee@h/d%C3%A9p%C3%B4t", "h", "", "line@h:5432/d\xC3\xA9p\xC3\xB4t"},
    };
    for (const auto& [text, host, password, name] : cases) {
        std::string error;
        const auto target = ParseDatabaseTarget(text, error);
        ASSERT_TRUE(target) << error;
        EXPECT_EQ(target->kind,
                  *host != '\0' ? DatabaseTarget::Kind::Postgres : DatabaseTarget::Kind::Sqlite);
        EXPECT_EQ(target->host, host);
        EXPECT_EQ(target->password, password);
        EXPECT_EQ(target->Name(), name);
    }
}

TEST(DatabaseTarget, BadValuesSayWhatIsWrongAndWhatIsAllowed) {
    const std::pair<const char*, const char*> cases[] = {
        {"", "the value is empty"},
        {"/", "\"/\" is a folder, not a file"},
        {"postgresl://line@host/db", "\"postgresl://\" is not a database this program writes to"},
        {"postgresql://host/db", "\"postgresql://host/db\" names no USER@ before the host"},
        {"postgresql://line@host/db?sslmode=require",
         "\"postgresql://line@host/db?sslmode=require\": only USER, PASSWORD, HOST, PORT and DB "
         "are read"},
        {"postgresql://line@host:54x/db",
         "\"postgresql://line@host:54x/db\" has port \"54x\", "
         "not a number from 1 to 65535"},
        {"postgresql://line:secret@host:70000/db",
         "\"postgresql://line:***@host:70000/db\" has port \"70000\", not a number from 1 to "
         "65535"},
        {"postgresql://l%00@host/db",
         "\"postgresql://l%00@host/db\" has a % not followed by two hex digits (or %00)"},
        {"postgresql://@host/db", "\"postgresql://@host/db\" needs a USER, a HOST and a DB"},
        {"postgresql://line:@host/db",
         "\"postgresql://line:***@host/db\" has a : after the user but no password"},
        {"postgresql://line@[::1/db", "\"postgresql://line@[::1/db\" has a bad [IPv6] host"},
        {"postgresql://li\nne@host",
         "\"postgresql://li\\nne@host\" names no database after the host"},
    };
    for (const auto& [text, what] : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(ParseDatabaseTarget(text, error));
        EXPECT_EQ(error, std::string("--db: ") + what +
                             "; allowed: a SQLite file path, or "
                             "postgresql://USER[:PASSWORD]@HOST[:PORT]/DB (%XX for reserved "
                             "characters)");
    }
}

TEST(DatabaseTarget, PendingFileIsNamedAfterTheTargetWithoutItsPassword) {
    const auto path = [](const char* db) {
        std::string error;
        return PendingFile::PathFor(ParseDatabaseTarget(db, error).value());
    };
    setenv("XDG_STATE_HOME", "/state", 1);
    const std::string postgres = path("postgresql://line:pw@db:5432/r");
    EXPECT_EQ(postgres.rfind("/state/tessaline/pending-postgresql-line_db_5432_r-", 0), 0u)
        << postgres;
    EXPECT_EQ(postgres.find("pw"), std::string::npos);
    EXPECT_EQ(path("postgres://line@db/r"), postgres);
    EXPECT_NE(path("postgres://line@db/r2"), postgres);

    unsetenv("XDG_STATE_HOME");
    const std::string home = getenv("HOME") != nullptr ? getenv("HOME") : "";
    setenv("HOME", "/home/op", 1);
    const std::string sqlite = path("/var/lib/line/results.sqlite");
    EXPECT_EQ(
        sqlite.rfind("/home/op/.local/state/tessaline/pending-sqlite-_var_lib_line_results.sqlite-",
                     0),
        0u)
        << sqlite;
    setenv("HOME", home.c_str(), 1);
}

}  // namespace
