// Writes the demo data into a new SQLite file with the cloud schema, or into a
// PostgreSQL database (PostgresDemoWriter.h).
#pragma once

#include "DemoGenerator.h"

#include <cstddef>
#include <string>

namespace server::demo {

struct DemoDatabaseSummary {
    std::size_t companies = 0;  // rows of M00
    std::size_t users = 0;      // rows of QZT_SADu
    std::size_t documents = 0;  // rows of QZT_SAD
};

// Creates `path` (which must not exist yet: nothing is overwritten). The file
// appears only when complete: it is written under a temporary name first.
// A PostgreSQL connection URI (postgresql://...) instead of a path goes to
// writePostgresDemoDatabase.
// Throws std::runtime_error (DatabaseError for database failures).
DemoDatabaseSummary writeDemoDatabase(const std::string& path, const DemoOptions& options);

}  // namespace server::demo
