// The JSON document in which an in-memory table saves itself: its column
// definitions in order and every stored row in table order. The layout is
// described in docs/memtable-json.md.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "RowStore.h"
#include "TFieldDefs.h"

// UTF-8 text of the document. A closed table passes active=false with no
// columns and no rows.
QByteArray memTableJson(const QString& tableName, bool active, const TFieldDefs& columns,
                        const std::vector<std::unique_ptr<Row>>& rows);
