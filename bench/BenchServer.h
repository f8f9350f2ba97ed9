#pragma once

// What the benchmark programs share: the test server they measure on (the KORVALDE_TEST_*
// variables of scripts/test-server), medians, and building large schemas in batches.

#include "platform/pg/PgConnection.h"

#include <QByteArray>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <vector>

inline QString env(const char* name, const QString& fallback = {})
{
    const QByteArray v = qgetenv(name);
    return v.isEmpty() ? fallback : QString::fromLocal8Bit(v);
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// The superuser on the test server, on database.
inline PgConnectionParams serverParams(const QString& database)
{
    PgConnectionParams p;
    p.host = env("KORVALDE_TEST_HOST");
    p.port = env("KORVALDE_TEST_PORT").toInt();
    p.user = env("KORVALDE_TEST_SUPERUSER");
    p.password = env("KORVALDE_TEST_SUPERPASSWORD");
    p.database = database;
    return p;
}

// Runs one block per batch, each in its own transaction, so that no transaction holds the
// locks of thousands of new relations.
inline void batches(PgConnection& c, const char* what, int count, int batch, const QString& body)
{
    for (int from = 1; from <= count; from += batch) {
        const int to = std::min(count, from + batch - 1);
        c.exec(QStringLiteral("do $bench$ begin for i in %1..%2 loop %3 end loop; end $bench$").arg(from).arg(to).arg(body),
               {}, PgConnection::Mode::Raw);
        std::fprintf(stderr, "\r  %s: %d of %d", what, to, count);
    }
    std::fprintf(stderr, "\n");
}
