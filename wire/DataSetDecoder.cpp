/*
 * Decodes a binary data set incrementally as a state machine. step_ names the field being read and
 * need_ its byte count. feed gathers exactly that many bytes, and handle reads them and calls
 * expect to set the next field. The order is the prefix, then a name length and a column for each
 * column, then row blocks (row count, length, rows) until a zero row count, then the total. Rows
 * go to onRow_ when it is set and into dataSet_ otherwise. Any throw marks the decoder failed, and
 * finish returns the data set only after the end marker.
 */
#include "DataSetDecoder.h"

#include "BinaryFormat.h"
#include "Utf8.h"

#include <algorithm>
#include <bit>

namespace wire {

namespace {

// The prefix is 10 bytes.
constexpr std::size_t kPrefixBytes = 4 + 2 + 4;  // magic, version, column count

const char* stepName(int step) {
    // finish indexes this list by static_cast<int>(step_), so each entry must sit at its Step's
    // value.
    static const char* const names[] = {"header",       "column name length", "column name and attributes",
                                        "row block row count", "row block length", "row block",
                                        "total row count", "nothing"};
    return names[step];
}

}  // namespace

DataSetDecoder::DataSetDecoder(PayloadLimits limits, PayloadReader::RowSink onRow)
    : limits_(limits), onRow_(std::move(onRow)) {
    expect(Step::Prefix, kPrefixBytes);
}

void DataSetDecoder::expect(Step step, std::size_t bytes) {
    step_ = step;
    need_ = bytes;
}

std::size_t DataSetDecoder::bytesLeft() const {
    // What remains of the maxBinaryBytes budget after the current field, or 0 once it is reached.
    // For example, a limit of 1000, an offset of 10 and need_ 2 leave 988.
    const std::uint64_t end = offset_ + need_;
    return end >= limits_.maxBinaryBytes ? 0 : static_cast<std::size_t>(limits_.maxBinaryBytes - end);
}

void DataSetDecoder::feed(std::string_view bytes) {
    // After any earlier throw the decoder refuses further input instead of resuming mid-field.
    if (failed_) throw WireError("data set decoder: used after an error");
    try {
        while (!bytes.empty()) {
            if (step_ == Step::Done)
                fail(offset_, std::to_string(bytes.size()) + " bytes of trailing garbage after the end marker");
            const std::optional<std::string_view> field = gather(bytes);
            // The field is incomplete; its bytes wait in pending_ for the next feed.
            if (!field) return;
            const std::size_t size = field->size();
            handle(*field);
            // offset_ advances only after handle, so handle's messages give the field's start
            // offset.
            offset_ += size;
            // The field may be a view into pending_, so pending_ is cleared only after handle is
            // done with it.
            releasePending();
        }
    } catch (...) {
        failed_ = true;
        throw;
    }
}

// The current field's bytes once all have arrived: straight from the input
// when it holds them whole, else gathered across pieces.
std::optional<std::string_view> DataSetDecoder::gather(std::string_view& input) {
    // When the input holds the whole field and nothing is pending, the field is read without a
    // copy.
    if (pending_.empty() && input.size() >= need_) {
        const std::string_view field = input.substr(0, need_);
        input.remove_prefix(need_);
        return field;
    }
    // Only bytes up to the field's end are taken; the rest of the input stays for the following
    // fields.
    const std::size_t take = std::min(need_ - pending_.size(), input.size());
    reservePending(pending_.size() + take);
    pending_.append(input.data(), take);
    input.remove_prefix(take);
    if (pending_.size() < need_) return std::nullopt;
    return std::string_view(pending_);
}

// Grows geometrically but never past the field, whose size was checked.
void DataSetDecoder::reservePending(std::size_t size) {
    if (size <= pending_.capacity()) return;
    // For example, with need_ 1000, a capacity of 100 and a size of 150, this reserves min(1000,
    // max(150, 200)) = 200.
    pending_.reserve(std::min(need_, std::max(size, 2 * pending_.capacity())));
}

void DataSetDecoder::releasePending() {
    // A buffer grown past 512 KiB by a large block is dropped; a smaller one is kept for reuse.
    if (pending_.capacity() > 2 * format::kBlockTargetBytes)
        std::string().swap(pending_);
    else
        pending_.clear();
}

void DataSetDecoder::handle(std::string_view bytes) {
    switch (step_) {
        case Step::Prefix: readPrefix(bytes); break;
        case Step::NameLength:
            nameLength_ = static_cast<std::uint16_t>(ByteReader(bytes, offset_).u16("column name length"));
            // The column needs its name plus kind (1), size (4) and flags (1): kMinColumnBytes
            // minus the 2-byte length already read.
            expect(Step::Column, nameLength_ + format::kMinColumnBytes - 2);
            break;
        case Step::Column: readColumn(bytes); break;
        case Step::BlockRowCount: readBlockRowCount(bytes); break;
        case Step::BlockLength: readBlockLength(bytes); break;
        case Step::BlockRows: readBlockRows(bytes); break;
        case Step::Total: readTotal(bytes); break;
        case Step::Done: break;
    }
}

void DataSetDecoder::readPrefix(std::string_view bytes) {
    ByteReader in(bytes, offset_);
    if (in.take(format::kMagic.size(), "magic number") != format::kMagic) fail(offset_, "bad magic number");
    const std::uint16_t version = in.u16("format version");
    if (version != format::kVersion) fail(offset_ + 4, "unsupported format version " + std::to_string(version));
    columnCount_ = in.u32("column count");
    if (columnCount_ > kMaxColumns)
        fail(offset_ + 6, "column count " + std::to_string(columnCount_) + " exceeds " + std::to_string(kMaxColumns));
    // Each column takes at least 8 bytes, so a count that cannot fit in the remaining budget is
    // refused before reserve allocates for it.
    if (std::size_t{columnCount_} * format::kMinColumnBytes > bytesLeft())
        fail(offset_ + 6, "column count " + std::to_string(columnCount_) + " exceeds what the remaining " +
                              std::to_string(bytesLeft()) + " bytes can hold");
    dataSet_.columns.reserve(columnCount_);
    afterColumns();
}

void DataSetDecoder::afterColumns() {
    // Loops back to NameLength until columnCount_ columns are read; zero columns go straight to
    // the rows.
    if (dataSet_.columns.size() < columnCount_)
        expect(Step::NameLength, 2);
    else
        expect(Step::BlockRowCount, 4);
}

void DataSetDecoder::readColumn(std::string_view bytes) {
    ByteReader in(bytes, offset_);
    const std::size_t index = dataSet_.columns.size();
    Column column;
    column.name = std::string(in.take(nameLength_, "column name"));
    const std::uint8_t kind = in.u8("column kind");
    if (!format::isKnownKind(kind))
        fail(in.offset() - 1, format::describeColumn(column, index) + ": unknown kind " + std::to_string(kind));
    column.kind = static_cast<ColumnKind>(kind);
    column.size = in.u32("column size");
    column.flags = in.u8("column flags");
    try {
        format::checkColumn(column, index);
    } catch (const WireError& e) {
        // Rethrown with this decoder's offset in the message.
        fail(offset_, e.what());
    }
    dataSet_.columns.push_back(std::move(column));
    afterColumns();
}

void DataSetDecoder::readBlockRowCount(std::string_view bytes) {
    blockRows_ = ByteReader(bytes, offset_).u32("row block row count");
    // A zero row count is the end marker; the 8-byte total row count follows.
    if (blockRows_ == 0) {
        expect(Step::Total, 8);
        return;
    }
    try {
        // The running total including this block is checked before the block's bytes are buffered.
        format::checkShape(columnCount_, rowCount_ + blockRows_, limits_.maxCells);
    } catch (const WireError& e) {
        fail(offset_, e.what());
    }
    expect(Step::BlockLength, 4);
}

void DataSetDecoder::readBlockLength(std::string_view bytes) {
    const std::uint32_t length = ByteReader(bytes, offset_).u32("row block length");
    const std::string block = "row block of " + std::to_string(blockRows_) + " rows: ";
    if (length == 0) fail(offset_, block + "length 0");
    if (length > format::kMaxBlockBytes)
        fail(offset_, block + "length " + std::to_string(length) + " exceeds " + std::to_string(format::kMaxBlockBytes));
    if (std::size_t{length} > bytesLeft())
        fail(offset_, block + "length " + std::to_string(length) + " exceeds what the remaining " +
                          std::to_string(bytesLeft()) + " bytes can hold");
    // Every row takes at least its null bitmap and at least one byte.
    const std::size_t minRowBytes = std::max<std::size_t>(1, format::nullBitmapBytes(columnCount_));
    // For example, 20 columns need a 3-byte bitmap, so a 30-byte block can hold at most 10 rows.
    if (std::size_t{blockRows_} > length / minRowBytes)
        fail(offset_, block + "row count exceeds what its " + std::to_string(length) + " bytes can hold");
    expect(Step::BlockRows, length);
}

void DataSetDecoder::readBlockRows(std::string_view bytes) {
    ByteReader in(bytes, offset_, "row block");
    if (!onRow_) {
        auto& rows = dataSet_.rows;
        if (rows.capacity() < rows.size() + blockRows_)
            rows.reserve(std::max<std::size_t>(rows.size() + blockRows_, 2 * rows.capacity()));
    }
    for (std::uint32_t r = 0; r < blockRows_; ++r) {
        Row row = readRow(in);
        ++rowCount_;
        if (onRow_)
            onRow_(dataSet_.columns, std::move(row));
        else
            dataSet_.rows.push_back(std::move(row));
    }
    // The rows must use exactly the block's bytes.
    if (in.remaining() != 0)
        fail(in.offset(), "row block of " + std::to_string(blockRows_) + " rows leaves " +
                              std::to_string(in.remaining()) + " of its " + std::to_string(bytes.size()) +
                              " bytes unread");
    expect(Step::BlockRowCount, 4);
}

Row DataSetDecoder::readRow(ByteReader& in) {
    const std::size_t columnCount = dataSet_.columns.size();
    const std::string_view bitmap = in.take(format::nullBitmapBytes(columnCount), "null bitmap");
    // Bits past the last column must be clear; anything else is a garbled row.
    if (columnCount % 8 != 0 && (static_cast<unsigned char>(bitmap.back()) >> (columnCount % 8)) != 0)
        fail(in.offset() - 1, "row " + std::to_string(rowCount_) + ": null bitmap has bits set past the last column");
    Row row(columnCount);
    for (std::size_t c = 0; c < columnCount; ++c) {
        // Bit c % 8 of byte c / 8 set means null; a null cell keeps the monostate that
        // Row(columnCount) put there.
        const bool null = ((static_cast<unsigned char>(bitmap[c / 8]) >> (c % 8)) & 1) != 0;
        if (!null) row[c] = readValue(in, c);
    }
    return row;
}

Value DataSetDecoder::readValue(ByteReader& in, std::size_t columnIndex) {
    const Column& column = dataSet_.columns[columnIndex];
    switch (column.kind) {
        case ColumnKind::Int32:
        // The 32 bits are sign-extended: 0xFFFFFFFF reads as -1.
        case ColumnKind::AutoInc: return std::int64_t{static_cast<std::int32_t>(in.u32("32-bit integer"))};
        case ColumnKind::Int64: return static_cast<std::int64_t>(in.u64("64-bit integer"));
        // The bits are reinterpreted as a float, then widened to double.
        case ColumnKind::Single: return double{std::bit_cast<float>(in.u32("single-precision value"))};
        case ColumnKind::Double: return std::bit_cast<double>(in.u64("double-precision value"));
        case ColumnKind::Text:
        case ColumnKind::Blob: break;
    }
    // Text and Blob values are a 4-byte length followed by that many bytes.
    const std::uint32_t length = in.u32("value length");
    const std::string_view bytes = in.take(length, "value bytes");
    if (column.kind == ColumnKind::Text && !isValidUtf8(bytes))
        fail(in.offset() - length, "row " + std::to_string(rowCount_) + ", " +
                                       format::describeColumn(column, columnIndex) + ": text is not valid UTF-8");
    return std::string(bytes);
}

void DataSetDecoder::readTotal(std::string_view bytes) {
    const std::uint64_t total = ByteReader(bytes, offset_).u64("total row count");
    // The end marker's total must equal the rows actually read.
    if (total != rowCount_)
        fail(offset_, "total row count " + std::to_string(total) + " does not match the " +
                          std::to_string(rowCount_) + " rows read");
    // need_ of 0 at Done; feed refuses any bytes that follow.
    expect(Step::Done, 0);
}

DataSet DataSetDecoder::finish() {
    if (failed_) throw WireError("data set decoder: used after an error");
    // Set before the checks, so after finish returns or throws the decoder can no longer be used,
    // including its moved-from data set.
    failed_ = true;  // whatever happens, the decoder is spent
    if (step_ == Step::Done) return std::move(dataSet_);
    // Stopped cleanly between blocks: reported as a missing end marker rather than a cut field.
    if (step_ == Step::BlockRowCount && pending_.empty())
        throw WireError("data set has no end marker: it ends at offset " + std::to_string(offset_) + " after " +
                        std::to_string(rowCount_) + " rows");
    // Otherwise a field was cut short; pending_.size() is how much of it arrived.
    throw WireError("data set truncated: " + std::string(stepName(static_cast<int>(step_))) + " needs " +
                    std::to_string(need_) + " bytes at offset " + std::to_string(offset_) + ", " +
                    std::to_string(pending_.size()) + " left");
}

void DataSetDecoder::fail(std::size_t offset, const std::string& why) const {
    throw WireError("bad data set at offset " + std::to_string(offset) + ": " + why);
}

}  // namespace wire
