#pragma once
// Runs a test on each database engine the server supports: SQLite (a file in the test's
// folder) and PostgreSQL (a fresh database on the test server, skipped with the reason
// when no PostgreSQL server can start on this machine).
#include "store/DatabaseUrl.h"

#include "PostgresTestServer.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace crtest {

using Engine = cr::DatabaseUrl::Engine;

inline std::optional<cr::DatabaseUrl> FreshStore(Engine engine, const QString &folder, QString *why)
{
    if (engine == Engine::Sqlite)
        return cr::DatabaseUrl::SqliteFile(folder + QStringLiteral("/cardroom.db"));
    return cr::test::PostgresTestServer::Instance().FreshDatabase(why);
}

inline std::string EngineName(const ::testing::TestParamInfo<Engine> &info)
{
    return info.param == Engine::Sqlite ? "SQLite" : "PostgreSQL";
}

inline auto BothEngines()
{
    return ::testing::Values(Engine::Sqlite, Engine::Postgres);
}

} // namespace crtest

// In a test body or SetUp: a fresh store for the test's engine, or a skip saying why not.
#define CR_FRESH_STORE(url, engine, folder)                                                                  \
    std::optional<cr::DatabaseUrl> url;                                                                      \
    {                                                                                                        \
        QString why_;                                                                                        \
        url = crtest::FreshStore(engine, folder, &why_);                                                     \
        if (!url)                                                                                            \
            GTEST_SKIP() << "PostgreSQL cannot start here, so this runs on SQLite only: "                    \
                         << why_.toStdString();                                                              \
    }
