// A temporary folder with small SQLite databases of the cloud schema for the
// server's own tests.
#pragma once

#include "RowSink.h"
#include "SqliteConnection.h"

#include <string>

namespace servertest {

class TemporaryFolder {
public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Creates `path` with the cloud schema and these rows:
//   M00: ("Padaria Pão Quente", "11222333000181"), ("Bar do Zé", "11222333000262")
//   QZT_SAD: three documents of 11222333000181 in month "2503", numbers 120, 118, 119,
//            the second one with an XML holding CR LF and a NUL byte
void createSmallCloudDatabase(const std::string& path);

// A sink that keeps the rows of a query as a data set.
class CollectingSink : public server::RowSink {
public:
    void start(const std::vector<wire::Column>& columns) override {
        ++starts;
        result.columns = columns;
    }
    void row(const wire::Row& row) override { result.rows.push_back(row); }

    wire::DataSet result;
    int starts = 0;
};

// Adds `count` NFC-e rows of company 99888777000166 in month "2502".
void addFillerDocuments(const std::string& path, int count);

}  // namespace servertest
