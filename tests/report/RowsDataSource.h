// A small table for report tests: rows of named values, walked in order.
#pragma once

#include <map>
#include <vector>

#include "ReportDataSource.h"

// The position starts at 0 and eof holds once it reaches the row count, so a table with no rows is
// at eof from the start.
class RowsDataSource : public ReportDataSource {
public:
    using Row = std::map<QString, ReportValue>;

    // `open` lets a test offer a data set whose isOpen() is false.
    explicit RowsDataSource(std::vector<Row> rows = {}, bool open = true)
        : rows_(std::move(rows)), open_(open) {}

    bool isOpen() const override { return open_; }
    void first() override { position_ = 0; }
    void next() override { ++position_; }
    bool eof() const override { return position_ >= rows_.size(); }
    // No value past the last row or for a name the current row lacks; rows need not hold the same
    // names.
    std::optional<ReportValue> fieldValue(const QString& name) const override {
        if (eof()) return std::nullopt;
        const auto it = rows_[position_].find(name);
        if (it == rows_[position_].end()) return std::nullopt;
        return it->second;
    }

    // Any position may be set, including one past the end, which makes eof() true.
    void moveTo(std::size_t position) { position_ = position; }
    std::size_t position() const { return position_; }

private:
    std::vector<Row> rows_;
    bool open_;
    std::size_t position_ = 0;
};

// Shorthands for report values; nullText and nullNumber give empty values that still carry their
// kind.
inline ReportValue text(const QString& t) { return ReportValue::fromText(t); }
inline ReportValue number(double n) { return ReportValue::fromNumber(n); }
inline ReportValue nullText() { return ReportValue::nullOf(ReportValue::Kind::Text); }
inline ReportValue nullNumber() { return ReportValue::nullOf(ReportValue::Kind::Number); }
