/*
 * A dataset-style memory table with several parts: field objects bound to column slots, rows held
 * in a RowStore, a cursor with Bof and Eof flags, an edit buffer for Edit and Append, an order on
 * one column, and a filter of the form Field='value'. Opening goes through openWith. It binds the
 * fields to the columns, loads the rows, then applies order and filter; AppendData can also open a
 * closed table from a received data set. Every move, order change and filter change first calls
 * leaveEditing, so pending edits are posted or dropped before the cursor changes. Bof and Eof can
 * wait in flagsPending_ so that setting them forces no merge or filtering until they are read.
 * Every error is thrown as EFDException, with the table's name in front.
 */
#include "TFDMemTable.h"

#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <limits>

#include "MemTableJson.h"

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {
// Rows from which a consumed data set counts as large.
constexpr size_t kLargeDataSetRows = 1000;

// Kinds whose values are stored alike and may stand for each other.
int typeFamily(TFieldType type) {
    // Family 0 means the kind has no family, and fitsFamily rejects it even against another 0. For
    // example, ftInteger fits ftLargeint, and ftSingle fits ftFloat.
    if (IsIntegerType(type)) return 1;
    if (IsFloatType(type)) return 2;
    if (IsTextType(type)) return 3;
    if (type == ftBlob) return 4;
    return 0;
}

bool fitsFamily(TFieldType expected, TFieldType actual) {
    return typeFamily(expected) != 0 && typeFamily(expected) == typeFamily(actual);
}

TFieldType typeOfColumn(const wire::Column& column) {
    switch (column.kind) {
    case wire::ColumnKind::Int32: return ftInteger;
    case wire::ColumnKind::Int64: return ftLargeint;
    case wire::ColumnKind::AutoInc: return ftAutoInc;
    case wire::ColumnKind::Single: return ftSingle;
    case wire::ColumnKind::Double: return ftFloat;
    // The FixedWidth flag picks the fixed-width text kind; otherwise, text is variable width.
    case wire::ColumnKind::Text: return (column.flags & wire::FixedWidth) ? ftFixedWideChar : ftWideString;
    case wire::ColumnKind::Blob: return ftBlob;
    }
    return ftUnknown;
}

// A received value as the column stores it; an invalid QVariant with ok=false
// when the value does not fit the column's kind.
QVariant storedValue(const wire::Value& value, TFieldType type, bool& ok) {
    // A null (none of the three alternatives) becomes an invalid QVariant with ok left true.
    ok = true;
    if (const auto* n = std::get_if<std::int64_t>(&value)) {
        if (IsFloatType(type)) return static_cast<double>(*n);
        // Integers of every integer kind are stored as qlonglong. Only ftLargeint takes values
        // outside int range, so 3000000000 fits ftLargeint but fails ftInteger.
        const bool fits32 = *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max();
        if (type == ftLargeint || (IsIntegerType(type) && fits32)) return QVariant(static_cast<qlonglong>(*n));
    } else if (const auto* d = std::get_if<double>(&value)) {
        // The double is rounded through float, so the stored value is exactly what a float can
        // hold.
        if (type == ftSingle) return static_cast<double>(static_cast<float>(*d));
        if (type == ftFloat) return *d;
    } else if (const auto* s = std::get_if<std::string>(&value)) {
        if (type == ftBlob) return QByteArray(s->data(), static_cast<qsizetype>(s->size()));
        if (IsTextType(type)) {
            const QString text = QString::fromUtf8(s->data(), static_cast<qsizetype>(s->size()));
            // Texts of ANSI kinds keep only what survives a round trip through Latin-1.
            return IsAnsiTextType(type) ? QString::fromLatin1(text.toLatin1()) : text;
        }
    } else {
        return QVariant();
    }
    // Every other pairing, such as a text received for an integer column, is a mismatch.
    ok = false;
    return QVariant();
}

// A value given to Locate, in the form the field's rows store.
QVariant comparableValue(const QVariant& value, TFieldType type, bool& ok) {
    // The Locate argument is converted to the form stored for the field's kind, so compareValues
    // sees values of the same rank. A failed number conversion sets ok to false, and Locate
    // reports no match.
    ok = true;
    if (!value.isValid()) return QVariant();
    if (IsTextType(type)) return value.toString();
    if (IsIntegerType(type)) return QVariant(value.toLongLong(&ok));
    if (IsFloatType(type)) return QVariant(value.toDouble(&ok));
    return QVariant(value.toByteArray());
}

TFDStorageFormat formatOfFile(const QString& fileName) {
    const QString suffix = QFileInfo(fileName).suffix();
    // The suffix is compared without regard to case; any other suffix, or none, counts as binary.
    if (suffix.compare(QLatin1String("json"), Qt::CaseInsensitive) == 0) return sfJSON;
    if (suffix.compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0) return sfXML;
    return sfBinary;
}

const char* formatName(TFDStorageFormat format) {
    switch (format) {
    case sfJSON: return "JSON";
    case sfXML: return "XML";
    default: return "binary";
    }
}

bool isNameCharacter(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }
}  // namespace

TFDMemTable::TFDMemTable(QObject* owner) : QObject(owner) {}

TFDMemTable::TFDMemTable(const QString& name, QObject* owner) : QObject(owner) { setObjectName(name); }

TFDMemTable::~TFDMemTable() = default;

void TFDMemTable::fail(const QString& message) const {
    const QString name = Name();
    // fail always throws, so callers such as FieldByName can dereference right after it.
    throw EFDException(name.isEmpty() ? message : name + QStringLiteral(": ") + message);
}

void TFDMemTable::checkActive() const {
    if (!active_) fail(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

// --- structure -----------------------------------------------------------------

TField* TFDMemTable::AddField(const QString& name, TFieldType dataType, int size, TFieldKind kind) {
    if (active_) fail(QStringLiteral("Cannot perform this operation on an open dataset"));
    if (FindField(name)) fail(QStringLiteral("Duplicate field name '%1'").arg(name));
    // Once a field is added by hand, Open and AppendData bind to these fields by name instead of
    // making one field per column.
    persistentFields_ = true;
    fields_.push_back(std::make_unique<TField>(this, name, dataType, size, kind));
    return fields_.back().get();
}

TField* TFDMemTable::FindField(const QString& name) const {
    // Names match without regard to case, and the first match wins.
    for (const auto& field : fields_)
        if (field->name_.compare(name, Qt::CaseInsensitive) == 0) return field.get();
    return nullptr;
}

TField& TFDMemTable::FieldByName(const QString& name) const {
    TField* field = FindField(name);
    if (!field) fail(QStringLiteral("Field '%1' not found").arg(name));
    return *field;
}

TField& TFDMemTable::Fields(int index) const {
    if (index < 0 || index >= FieldCount()) fail(QStringLiteral("Field index %1 out of range").arg(index));
    return *fields_[static_cast<size_t>(index)];
}

TField& TFDMemTable::dataFieldFor(const QString& name) const {
    TField& field = FieldByName(name);
    if (field.kind_ != fkData) fail(QStringLiteral("Field '%1' is not a data field").arg(name));
    return field;
}

// --- opening and loading -----------------------------------------------------------

void TFDMemTable::Open() {
    if (active_) return;
    // Declared definitions take precedence. Otherwise the columns are the data fields in their
    // order, and calculated fields are skipped.
    TFieldDefs columns = declared_;
    if (columns.Count() == 0)
        for (const auto& field : fields_)
            if (field->kind_ == fkData) columns.Add(field->name_, field->dataType_, field->size_);
    if (columns.Count() == 0) fail(QStringLiteral("Cannot open a dataset without field definitions"));
    openWith(std::move(columns), {});
}

void TFDMemTable::openWith(TFieldDefs columns, std::vector<RowValues> rows) {
    columns_ = std::move(columns);
    // Any throw from here on closes the table again before the error is passed on, so no
    // half-opened state remains.
    try {
        bindFields();
        active_ = true;
        state_ = dsBrowse;
        columns_.setLocked(true);
        store_.clear();
        store_.setOrderColumn(-1);  // rows go in as received; the index sorts them once
        for (RowValues& row : rows) store_.add(std::move(row));
        applyOrderAndFilter();
    } catch (...) {
        closeStructure();
        throw;
    }
    // The cursor is placed and AfterScroll fired only after the open has fully succeeded.
    pendingFirst();
    fireAfterScrollIfRows();
}

void TFDMemTable::bindFields() {
    // Without fields added by hand, one data field is made per column, and its slot is the column
    // index.
    if (!persistentFields_) {
        fields_.clear();
        for (int i = 0; i < columns_.Count(); ++i) {
            const TFieldDef& def = columns_[i];
            fields_.push_back(std::make_unique<TField>(this, def.Name, def.DataType, def.Size, fkData));
            fields_.back()->slot_ = i;
        }
        calcValues_.clear();
        return;
    }
    // With fields added by hand, data fields take their column's index and calculated fields take
    // consecutive places in calcValues_. Take fields A (data), C (calculated), B (data) over
    // columns B, A: A gets slot 1, C gets slot 0 of calcValues_, and B gets slot 0 of the row.
    int calculated = 0;
    for (const auto& field : fields_) {
        if (field->kind_ == fkCalculated) {
            field->slot_ = calculated++;
            continue;
        }
        const int column = columns_.IndexOf(field->name_);
        if (column < 0) fail(QStringLiteral("Field '%1' not found").arg(field->name_));
        const TFieldType actual = columns_[column].DataType;
        if (!fitsFamily(field->dataType_, actual))
            fail(QStringLiteral("Type mismatch for field '%1', expecting: %2 actual: %3")
                     .arg(field->name_, QLatin1String(FieldTypeName(field->dataType_)),
                          QLatin1String(FieldTypeName(actual))));
        field->slot_ = column;
    }
    calcValues_.assign(static_cast<size_t>(calculated), QVariant());
}

void TFDMemTable::closeStructure() {
    active_ = false;
    state_ = dsInactive;
    store_.clear();
    editBuffer_.clear();
    editRow_ = nullptr;
    columns_.setLocked(false);
    columns_.Clear();
    // Fields added by hand stay but are unbound; generated fields are discarded.
    if (persistentFields_) {
        for (const auto& field : fields_) field->slot_ = -1;
    } else {
        fields_.clear();
    }
    bof_ = eof_ = true;
    flagsPending_ = false;
}

void TFDMemTable::Close() {
    if (active_) closeStructure();
}

void TFDMemTable::applyOrderAndFilter() {
    // Both the order field and the predicate are resolved before the store is touched, so a bad
    // name or filter throws with the store unchanged.
    const int orderColumn = indexFieldNames_.isEmpty() ? -1 : dataFieldFor(indexFieldNames_).slot_;
    FilterPredicate predicate = filtered_ ? buildPredicate(filterText_) : FilterPredicate();
    store_.setOrderColumn(orderColumn);
    setStorePredicate(std::move(predicate));
}

BlobPool TFDMemTable::partnerBlobs(const QString& columnName) {
    BlobPool pool;
    TFDMemTable* partner = blobPartner_.data();
    // The pool stays empty when there is no partner, when the partner is this table or closed, or
    // when it lacks a blob column of that name.
    if (partner == nullptr || partner == this || !partner->active_) return pool;
    const int column = partner->columns_.IndexOf(columnName);
    if (column < 0 || partner->columns_[column].DataType != ftBlob) return pool;
    for (const std::unique_ptr<Row>& row : partner->store_.rows()) {
        const QVariant& value = row->values[static_cast<size_t>(column)];
        if (value.typeId() == QMetaType::QByteArray) pool.add(value.toByteArray());
    }
    return pool;
}

std::vector<RowValues> TFDMemTable::convertRows(const wire::DataSet& dataSet, const TFieldDefs& columns,
                                                const std::vector<int>& targetColumns,
                                                std::vector<wire::Row>* consumedRows) {
    // Each received row becomes a row of the table's full width, with received column c at
    // targetColumns[c]; table columns that were not received stay null. A row of the wrong width,
    // or a value that does not fit its column, throws.
    std::vector<RowValues> rows;
    rows.reserve(dataSet.rows.size());
    const size_t width = dataSet.columns.size();
    // Per received blob column, the partner's blobs it may share.
    std::vector<BlobPool> shared(width);
    for (size_t c = 0; c < width; ++c)
        if (columns[targetColumns[c]].DataType == ftBlob) shared[c] = partnerBlobs(columns[targetColumns[c]].Name);
    // Per text column, the last text received and its stored value: a text
    // equal to the one above it (one company's CNPJ, one month, one series)
    // shares that value instead of being converted and held again.
    struct LastText {
        bool known = false;
        std::string received;
        QVariant stored;
    };
    std::vector<LastText> last(width);
    for (size_t r = 0; r < dataSet.rows.size(); ++r) {
        const wire::Row& received = dataSet.rows[r];
        if (received.size() != width)
            fail(QStringLiteral("Row %1 of the received data has %2 values for %3 columns")
                     .arg(r + 1)
                     .arg(received.size())
                     .arg(width));
        RowValues values(static_cast<size_t>(columns.Count()));
        for (size_t c = 0; c < width; ++c) {
            const int target = targetColumns[c];
            if (!shared[c].empty()) {
                if (const auto* bytes = std::get_if<std::string>(&received[c])) {
                    // A received blob whose bytes the partner already holds takes the partner's
                    // value instead of being converted.
                    if (const QByteArray* held = shared[c].find(*bytes)) {
                        values[static_cast<size_t>(target)] = *held;
                        continue;
                    }
                }
            }
            const auto* text = IsTextType(columns[target].DataType) ? std::get_if<std::string>(&received[c]) : nullptr;
            // Nulls do not reset last[c]. So the texts "SP", null, "SP", "RJ" are converted only
            // twice: the second "SP" reuses the first one's stored value.
            if (text && last[c].known && last[c].received == *text) {
                values[static_cast<size_t>(target)] = last[c].stored;
                continue;
            }
            bool ok = false;
            values[static_cast<size_t>(target)] = storedValue(received[c], columns[target].DataType, ok);
            if (!ok)
                fail(QStringLiteral("Value of column '%1' in row %2 does not fit its kind %3")
                         .arg(columns[target].Name)
                         .arg(r + 1)
                         .arg(QLatin1String(FieldTypeName(columns[target].DataType))));
            if (text) {
                last[c].known = true;
                last[c].received.assign(*text);
                last[c].stored = values[static_cast<size_t>(target)];
            }
        }
        rows.push_back(std::move(values));
        // Emptying each received row as soon as it is converted frees its memory during the loop,
        // not only after the last row.
        if (consumedRows) wire::Row().swap((*consumedRows)[r]);  // its values now live in the table's row
    }
    return rows;
}

// Only the rvalue overload passes its rows to be consumed; endOfData is ignored by both overloads.
void TFDMemTable::AppendData(const wire::DataSet& dataSet, bool /*endOfData*/) { appendData(dataSet, nullptr); }

void TFDMemTable::AppendData(wire::DataSet&& dataSet, bool /*endOfData*/) { appendData(dataSet, &dataSet.rows); }

void TFDMemTable::appendData(const wire::DataSet& dataSet, std::vector<wire::Row>* consumedRows) {
    // Whatever happens, rows handed over to be consumed do not outlive the call.
    // The memory of a large data set, freed row by row among the table's new
    // values, is handed back to the system: it lies in holes that the next
    // large allocations could not use.
    struct Release {
        std::vector<wire::Row>* rows;
        // The destructor runs on return and on a throw alike.
        ~Release() {
            if (!rows) return;
            const bool large = rows->size() >= kLargeDataSetRows;
            std::vector<wire::Row>().swap(*rows);
#ifdef __GLIBC__
            if (large) malloc_trim(0);
#endif
        }
    } release{consumedRows};
    // Received definitions, with a repeated name made unique as name_1, name_2, ...
    TFieldDefs received;
    for (const wire::Column& column : dataSet.columns) {
        const TFieldType type = typeOfColumn(column);
        QString name = QString::fromUtf8(column.name.data(), static_cast<qsizetype>(column.name.size()));
        if (type == ftUnknown) fail(QStringLiteral("Column '%1' has an unknown kind").arg(name));
        const QString base = name;
        // Repeated names get a suffix, so three columns named Id become Id, Id_1 and Id_2.
        for (int n = 1; received.IndexOf(name) >= 0; ++n) name = base + QStringLiteral("_%1").arg(n);
        // A size is kept only for the two wide text kinds; every other kind gets 0.
        received.Add(name, type, type == ftWideString || type == ftFixedWideChar ? static_cast<int>(column.size) : 0);
    }

    std::vector<int> targets(static_cast<size_t>(received.Count()));
    // A closed table is opened with the received structure, each received column at its own index.
    if (!active_) {
        for (int i = 0; i < received.Count(); ++i) targets[static_cast<size_t>(i)] = i;
        openWith(received, convertRows(dataSet, received, targets, consumedRows));
        return;
    }

    // An open table takes received columns by name, in any order. Each must exist and be of the
    // same family as the table's column.
    for (int i = 0; i < received.Count(); ++i) {
        const TFieldDef& def = received[i];
        const int column = columns_.IndexOf(def.Name);
        if (column < 0) fail(QStringLiteral("Column '%1' of the received data is not in the table").arg(def.Name));
        if (!fitsFamily(columns_[column].DataType, def.DataType))
            fail(QStringLiteral("Type mismatch for column '%1', expecting: %2 actual: %3")
                     .arg(def.Name, QLatin1String(FieldTypeName(columns_[column].DataType)),
                          QLatin1String(FieldTypeName(def.DataType))));
        targets[static_cast<size_t>(i)] = column;
    }
    // Converting before leaveEditing and before any row is added means a bad row throws with the
    // table unchanged.
    std::vector<RowValues> rows = convertRows(dataSet, columns_, targets, consumedRows);
    leaveEditing();
    // The cursor moves to the first row, and AfterScroll fires, only when nothing was visible
    // before. Otherwise the added rows leave the cursor where it was.
    const bool hadRow = store_.visibleCount() > 0;
    for (RowValues& row : rows) store_.add(std::move(row));
    if (!hadRow) {
        pendingFirst();
        fireAfterScrollIfRows();
    }
}

void TFDMemTable::EmptyDataSet() {
    if (!active_) return;
    // Pending edits are dropped, not posted, so an appended row is never stored just before the
    // table is emptied.
    if (state_ != dsBrowse) dropEditing();
    store_.removeAll();
    bof_ = eof_ = true;
    flagsPending_ = false;
}

// --- saving ---------------------------------------------------------------------------

void TFDMemTable::SaveToFile(const QString& fileName, TFDStorageFormat format) {
    // With sfAuto, the format comes from the extension, so "x.xml" is rejected with XML named in
    // the message. A closed table is saved with active set to false and empty lists.
    const TFDStorageFormat chosen = format == sfAuto ? formatOfFile(fileName) : format;
    if (chosen != sfJSON)
        fail(QStringLiteral("Cannot save to \"%1\": the %2 storage format is not supported, only JSON")
                 .arg(fileName, QLatin1String(formatName(chosen))));
    // rows() merges rows added but not yet merged and ignores the filter, so every stored row is
    // saved in table order.
    const QByteArray document = active_ ? memTableJson(Name(), true, columns_, store_.rows())
                                        : memTableJson(Name(), false, TFieldDefs(), {});
    // Written to a temporary file that replaces the target only when complete.
    QSaveFile file(fileName);
    // A short write counts as a failure just like a failed open or commit.
    if (!file.open(QIODevice::WriteOnly) || file.write(document) != document.size() || !file.commit())
        throw EFDException(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
}

// --- navigation ---------------------------------------------------------------------

void TFDMemTable::fireAfterScroll() {
    if (AfterScroll) AfterScroll(*this);
}

void TFDMemTable::fireAfterScrollIfRows() {
    // When the view is empty there is no row to scroll to, so AfterScroll is not fired.
    if (AfterScroll && store_.visibleCount() > 0) AfterScroll(*this);
}

// Bof is set and Eof cleared without counting the view. resolveFlags sets Eof later, only if the
// view turns out to be empty.
void TFDMemTable::pendingFirst() {
    store_.anchorAtFirst();
    bof_ = true;
    eof_ = false;
    flagsPending_ = true;
}

void TFDMemTable::resolveFlags() {
    if (!flagsPending_) return;
    flagsPending_ = false;
    // Counting here can cost a merge and a filter pass, so it is done only once, when a flag is
    // first read.
    if (store_.visibleCount() == 0) bof_ = eof_ = true;
}

void TFDMemTable::First() {
    checkActive();
    leaveEditing();
    const int count = store_.visibleCount();
    // Unlike the pending form, both flags are final here: on an empty view, both end up true.
    if (count > 0) store_.moveTo(0);
    bof_ = true;
    eof_ = count == 0;
    flagsPending_ = false;
    if (count > 0) fireAfterScroll();
}

void TFDMemTable::Last() {
    checkActive();
    leaveEditing();
    const int count = store_.visibleCount();
    if (count > 0) store_.moveTo(count - 1);
    bof_ = count == 0;
    eof_ = true;
    flagsPending_ = false;
    if (count > 0) fireAfterScroll();
}

void TFDMemTable::Next() {
    checkActive();
    leaveEditing();
    resolveFlags();
    if (eof_) return;
    const int index = store_.currentIndex();
    // On the last visible row, Next only sets Eof, and fires no AfterScroll. With 3 rows and the
    // cursor at 2, the cursor stays at 2.
    if (index + 1 < store_.visibleCount()) {
        store_.moveTo(index + 1);
        bof_ = false;
        fireAfterScroll();
    } else {
        eof_ = true;
    }
}

void TFDMemTable::Prior() {
    checkActive();
    leaveEditing();
    resolveFlags();
    if (bof_) return;
    const int index = store_.currentIndex();
    // On the first row, Prior only sets Bof, and the cursor stays.
    if (index > 0) {
        store_.moveTo(index - 1);
        eof_ = false;
        fireAfterScroll();
    } else {
        bof_ = true;
    }
}

bool TFDMemTable::Eof() {
    if (!active_) return true;
    resolveFlags();
    return eof_;
}

bool TFDMemTable::Bof() {
    if (!active_) return true;
    resolveFlags();
    return bof_;
}

int TFDMemTable::RecordCount() { return active_ ? store_.visibleCount() : 0; }

int TFDMemTable::RecNo() {
    if (!active_ || state_ == dsInsert) return 0;
    // The number is 1-based. An empty view gives a currentIndex of -1, so RecNo is 0, the same as
    // while inserting, when the new row has no place yet.
    return store_.currentIndex() + 1;
}

bool TFDMemTable::IsEmpty() {
    if (!active_) return true;
    // A row being inserted makes the table not empty, even when nothing is stored.
    return state_ != dsInsert && store_.visibleCount() == 0;
}

bool TFDMemTable::Locate(const QString& fieldName, const QVariant& value) {
    checkActive();
    // The field is resolved before pending edits are posted, so an unknown field throws without
    // posting.
    const TField& field = dataFieldFor(fieldName);
    leaveEditing();
    bool ok = false;
    const QVariant wanted = comparableValue(value, field.dataType_, ok);
    if (!ok) return false;
    const int count = store_.visibleCount();
    const size_t column = static_cast<size_t>(field.slot_);
    // This is a linear scan of the visible rows, and the first match wins. When nothing matches,
    // the cursor stays and false is returned.
    for (int i = 0; i < count; ++i) {
        const QVariant& stored = store_.visibleRow(i)->values[column];
        // A null and a non-null value never match; a null wanted value finds the first null.
        if (stored.isValid() != wanted.isValid()) continue;
        if (RowStore::compareValues(stored, wanted) == 0) {
            store_.moveTo(i);
            bof_ = eof_ = false;
            flagsPending_ = false;
            fireAfterScroll();
            return true;
        }
    }
    return false;
}

// --- editing --------------------------------------------------------------------------

void TFDMemTable::Append() {
    checkActive();
    leaveEditing();
    // Kept unresolved: resolving them would filter the whole table at every append.
    insertBof_ = bof_;
    insertEof_ = eof_;
    insertFlagsPending_ = flagsPending_;
    // The blank row is the cursor's row until it is posted or dropped, so AfterScroll fires for
    // it.
    flagsPending_ = false;
    editBuffer_.assign(static_cast<size_t>(columns_.Count()), QVariant());
    editRow_ = nullptr;
    state_ = dsInsert;
    bof_ = eof_ = false;
    fireAfterScroll();
}

void TFDMemTable::Edit() {
    checkActive();
    // Calling Edit while already editing or inserting keeps the current buffer.
    if (state_ == dsEdit || state_ == dsInsert) return;
    Row* row = store_.current();
    if (!row) fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    editRow_ = row;
    editBuffer_ = row->values;
    state_ = dsEdit;
}

Row* TFDMemTable::postEditing() {
    Row* row = nullptr;
    if (state_ == dsInsert) {
        // An inserted row waits in the store's pending list; it is put in order when the store is
        // next read.
        row = store_.add(std::move(editBuffer_));
    } else {
        row = editRow_;
        store_.update(row, std::move(editBuffer_));
    }
    editBuffer_.clear();
    editRow_ = nullptr;
    state_ = dsBrowse;
    // The cursor stays on the posted row, or on its neighbour when the filter hides it.
    store_.anchorAt(row);
    bof_ = eof_ = false;
    // Pending flags become true only if the view ends up empty, for example when the filter hides
    // the only row.
    flagsPending_ = true;
    return row;
}

void TFDMemTable::Post() {
    checkActive();
    if (state_ != dsEdit && state_ != dsInsert) fail(QStringLiteral("Dataset not in edit or insert mode"));
    Row* row = postEditing();
    // AfterScroll fires only when the cursor lands on another row, which happens when the filter
    // hides the posted row.
    if (AfterScroll && store_.current() != row && store_.current() != nullptr) fireAfterScroll();
}

void TFDMemTable::dropEditing() {
    // Only an insert restores the flags captured in Append; dropping an edit leaves the flags as
    // they are.
    if (state_ == dsInsert) {
        bof_ = insertBof_;
        eof_ = insertEof_;
        flagsPending_ = insertFlagsPending_;
    }
    editBuffer_.clear();
    editRow_ = nullptr;
    state_ = dsBrowse;
}

void TFDMemTable::Cancel() {
    if (!active_ || state_ == dsBrowse) return;
    const bool wasInsert = state_ == dsInsert;
    dropEditing();
    // Back from an appended row to the row the cursor stood on before.
    if (wasInsert && store_.current() != nullptr) fireAfterScroll();
}

void TFDMemTable::leaveEditing() {
    if (state_ == dsInsert) {
        // An appended row whose values are all null is dropped, not stored, so Append followed by
        // a move with no field set adds nothing. An edit is always posted, even when nothing
        // changed.
        const bool holdsValue =
            std::any_of(editBuffer_.begin(), editBuffer_.end(), [](const QVariant& v) { return v.isValid(); });
        if (holdsValue)
            postEditing();
        else
            dropEditing();
    } else if (state_ == dsEdit) {
        postEditing();
    }
}

void TFDMemTable::Delete() {
    checkActive();
    if (state_ == dsInsert) {
        Cancel();
        return;
    }
    // Changes made in edit mode are discarded, not posted, before the row is removed.
    if (state_ == dsEdit) dropEditing();
    const int count = store_.visibleCount();
    if (count == 0) fail(QStringLiteral("Cannot perform this operation on an empty dataset"));
    // Take 3 rows with the cursor at 2. After the delete, the cursor is on the new last row, 1,
    // and Eof is true.
    const bool wasLast = store_.currentIndex() == count - 1;
    store_.removeCurrent();
    flagsPending_ = false;
    if (count == 1) {
        bof_ = eof_ = true;
        return;
    }
    bof_ = false;
    eof_ = wasLast;  // deleting the last row ends a "while not Eof do Delete" loop
    fireAfterScroll();
}

// --- order and filter ------------------------------------------------------------------

void TFDMemTable::setIndexFieldNames(const QString& fieldNames) {
    // Only one field name is accepted; an empty name means insertion order.
    const QString name = fieldNames.trimmed();
    if (name.contains(QLatin1Char(';')))
        fail(QStringLiteral("Only one index field is supported: '%1'").arg(fieldNames));
    if (active_) {
        // The field is resolved before editing is left, so a bad name throws without posting. A
        // closed table only records the name, and Open applies it.
        const int column = name.isEmpty() ? -1 : dataFieldFor(name).slot_;
        leaveEditing();
        store_.setOrderColumn(column);
    }
    indexFieldNames_ = name;
}

TFDMemTable::FilterCondition TFDMemTable::parseFilter(const QString& text, bool& ok) {
    FilterCondition condition;
    const QString trimmed = text.trimmed();
    // An empty or blank text is accepted as no filter.
    ok = trimmed.isEmpty();
    if (ok) return condition;

    const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
    // A position of 0 or below means there is no '=' or no name before it.
    if (equals <= 0) return condition;
    const QString name = trimmed.left(equals).trimmed();
    const QString literal = trimmed.mid(equals + 1).trimmed();
    if (name.isEmpty() || !std::all_of(name.begin(), name.end(), isNameCharacter)) return condition;
    if (literal.size() < 2 || !literal.startsWith(QLatin1Char('\'')) || !literal.endsWith(QLatin1Char('\'')))
        return condition;

    QString value;
    // Only a quoted value is accepted, and a doubled quote stands for one: Code='a''b' gives a'b,
    // while Code='a'b' is rejected.
    const qsizetype end = literal.size() - 1;  // the closing quote
    for (qsizetype i = 1; i < end; ++i) {
        const QChar c = literal.at(i);
        if (c == QLatin1Char('\'')) {
            // A quote just before the closing quote cannot be doubled, so it is rejected.
            if (i + 1 >= end || literal.at(i + 1) != QLatin1Char('\'')) return condition;
            ++i;  // a doubled quote stands for one
        }
        value += c;
    }
    condition.fieldName = name;
    condition.value = value;
    ok = true;
    return condition;
}

TFDMemTable::FilterPredicate TFDMemTable::buildPredicate(const QString& text) const {
    bool ok = false;
    const FilterCondition condition = parseFilter(text, ok);
    if (!ok) fail(QStringLiteral("Filter expression \"%1\" is not supported; use Field='value'").arg(text));
    FilterPredicate result;
    // An empty filter yields an empty predicate, which shows every row.
    if (condition.fieldName.isEmpty()) return result;
    const TField& field = dataFieldFor(condition.fieldName);
    const size_t column = static_cast<size_t>(field.slot_);
    const TFieldType type = field.dataType_;
    // Texts are compared as stored. Other kinds are compared by the text TField::valueToText gives
    // for the value. Nulls never match.
    result.predicate = [column, type, wanted = condition.value](const RowValues& values) {
        const QVariant& v = values[column];
        if (v.typeId() == QMetaType::QString) return *static_cast<const QString*>(v.constData()) == wanted;
        return v.isValid() && TField::valueToText(v, type) == wanted;
    };
    // A text column holds texts or nulls, so its index answers the same.
    if (IsTextType(type)) result.textColumn = field.slot_;
    result.value = condition.value;
    return result;
}

void TFDMemTable::setStorePredicate(FilterPredicate predicate) {
    // Only text columns take the indexed path; every other kind is filtered by scanning.
    if (predicate.textColumn >= 0)
        store_.setTextEqualsPredicate(std::move(predicate.predicate), predicate.textColumn, predicate.value);
    else
        store_.setPredicate(std::move(predicate.predicate));
}

void TFDMemTable::setFilter(const QString& text) {
    bool ok = false;
    // The syntax is checked even while the table is closed or unfiltered; the field name is
    // resolved only once the filter applies.
    parseFilter(text, ok);
    if (!ok) fail(QStringLiteral("Filter expression \"%1\" is not supported; use Field='value'").arg(text));
    if (active_ && filtered_) {
        FilterPredicate predicate = buildPredicate(text);
        leaveEditing();
        filterText_ = text;
        setStorePredicate(std::move(predicate));
        // Changing the filter puts the cursor on the first visible row.
        pendingFirst();
        fireAfterScrollIfRows();
    } else {
        filterText_ = text;
    }
}

void TFDMemTable::setFiltered(bool filtered) {
    if (filtered == filtered_) return;
    // A closed table only records the flag; openWith applies it through applyOrderAndFilter.
    if (!active_) {
        filtered_ = filtered;
        return;
    }
    FilterPredicate predicate = filtered ? buildPredicate(filterText_) : FilterPredicate();
    leaveEditing();
    filtered_ = filtered;
    setStorePredicate(std::move(predicate));
    pendingFirst();
    fireAfterScrollIfRows();
}

// --- field values ------------------------------------------------------------------------

const RowValues* TFDMemTable::currentValues() {
    // While editing or inserting, reads see the unposted buffer. Inside OnCalcFields they see the
    // row being calculated. Otherwise they see the current row, or nothing when the view is empty.
    switch (state_) {
    case dsEdit:
    case dsInsert: return &editBuffer_;
    case dsCalcFields: return calcSource_;
    default: {
        const Row* row = store_.current();
        return row ? &row->values : nullptr;
    }
    }
}

void TFDMemTable::calculateFields() {
    // The previous row's calculated values are cleared, so any field the handler leaves unset
    // reads as null.
    std::fill(calcValues_.begin(), calcValues_.end(), QVariant());
    const RowValues* source = currentValues();
    if (!source || !OnCalcFields) return;  // no row: the calculated values are null
    const TDataSetState saved = state_;
    // In the dsCalcFields state, setFieldValue may write calculated fields, and fieldValue does
    // not start a nested calculation.
    state_ = dsCalcFields;
    calcSource_ = source;
    try {
        OnCalcFields(*this);
    } catch (...) {
        // The state is restored on a throw too, or the table would stay in dsCalcFields.
        state_ = saved;
        calcSource_ = nullptr;
        throw;
    }
    state_ = saved;
    calcSource_ = nullptr;
}

QVariant TFDMemTable::fieldValue(const TField& field) {
    checkActive();
    if (field.kind_ == fkCalculated) {
        // Outside the handler, every read of a calculated field runs OnCalcFields again, so
        // reading two calculated fields runs it twice.
        if (state_ != dsCalcFields) calculateFields();
        return calcValues_[static_cast<size_t>(field.slot_)];
    }
    const RowValues* values = currentValues();
    return values ? (*values)[static_cast<size_t>(field.slot_)] : QVariant();
}

void TFDMemTable::setFieldValue(const TField& field, const QVariant& value) {
    checkActive();
    if (field.kind_ == fkCalculated) {
        if (state_ != dsCalcFields) fail(QStringLiteral("Field '%1' cannot be modified").arg(field.name_));
        calcValues_[static_cast<size_t>(field.slot_)] = value;
        return;
    }
    if (state_ != dsEdit && state_ != dsInsert) fail(QStringLiteral("Dataset not in edit or insert mode"));
    // Only the edit buffer changes, with no conversion to the column's kind; the stored row
    // changes when the buffer is posted.
    editBuffer_[static_cast<size_t>(field.slot_)] = value;
}
