// Stand-in for wire::PayloadReader until the wire library carries its own:
// it keeps the text and decodes it whole at finish(). Built only when
// wire/PayloadReader.cpp does not exist.
#include "PayloadReader.h"

#include <string>

namespace wire {

class PayloadReader::Impl {
public:
    PayloadLimits limits;
    RowSink onRow;
    std::string text;
    std::uint64_t rows = 0;
};

PayloadReader::PayloadReader(PayloadLimits limits) : PayloadReader(limits, nullptr) {}

PayloadReader::PayloadReader(PayloadLimits limits, RowSink onRow) : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
    impl_->onRow = std::move(onRow);
}

PayloadReader::~PayloadReader() = default;

void PayloadReader::feed(std::string_view base64Text) { impl_->text.append(base64Text); }

DataSet PayloadReader::finish() {
    DataSet dataSet = decodePayload(impl_->text);
    impl_->text.clear();
    impl_->rows = dataSet.rows.size();
    if (impl_->onRow) {
        for (Row& row : dataSet.rows) impl_->onRow(dataSet.columns, std::move(row));
        dataSet.rows.clear();
    }
    return dataSet;
}

bool PayloadReader::started() const { return !impl_->text.empty(); }
std::uint64_t PayloadReader::rowCount() const { return impl_->rows; }
std::uint64_t PayloadReader::binaryBytes() const { return 0; }

}  // namespace wire
