#pragma once

#include "server/ScoreStore.h"

#include <memory>
#include <string>

// Whether the --db argument names a PostgreSQL database rather than an SQLite file.
bool IsPostgresUri(const std::string& where);

// Scores and tokens in a PostgreSQL database that any number of servers share: a libpq
// connection URI, e.g. "postgresql://scores@db.example/dravelo". Throws std::runtime_error.
std::unique_ptr<TScoreStore> OpenPostgresScoreStore(const std::string& uri, int64_t maxTokens);
