// In-memory table: rows with typed columns, a cursor, one index field, a simple
// equality filter, editing with the platform's states, persistent and
// calculated fields, and loading of data sets received from the server.
//
// Reading or writing a field of a closed table raises EFDException, as do a
// missing field name, a field position out of range, and editing without a
// current row; every message begins with the table's Name.
//
// Field objects of a table without persistent fields are made when it opens and
// freed when it closes. Persistent fields (AddField) live as long as the table
// and are bound to the columns of the same name at every opening; a column
// without a field object is then in FieldDefs() but FieldByName does not find it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

#include "DataTypes.h"
#include "EFDException.h"
#include "BlobPool.h"
#include "RowStore.h"
#include "TField.h"
#include "TFieldDefs.h"
#include "wire/DataSet.h"

class TFDMemTable : public QObject {
    Q_OBJECT

public:
    using TDataSetNotifyEvent = std::function<void(TFDMemTable&)>;

    explicit TFDMemTable(QObject* owner = nullptr);
    TFDMemTable(const QString& name, QObject* owner = nullptr);
    ~TFDMemTable() override;

    // Component name used in error messages.
    QString Name() const { return objectName(); }
    void setName(const QString& name) { setObjectName(name); }

    // Settings of the platform's table; they change nothing here.
    TFDFetchOptions FetchOptions;
    TFDResourceOptions ResourceOptions;
    TFDUpdateOptions UpdateOptions;
    bool CachedUpdates = false;

    // Called whenever the current row changes to a row: opening a table that
    // holds rows, First/Next/Prior/Last, Append, a Post or Cancel that leaves
    // the cursor on another row, Locate, Delete.
    TDataSetNotifyEvent AfterScroll;
    // Computes the calculated fields of the row being read (state dsCalcFields).
    TDataSetNotifyEvent OnCalcFields;

    // --- structure -------------------------------------------------------
    // Declared definitions while closed; the definitions in use while open.
    TFieldDefs& FieldDefs() { return active_ ? columns_ : declared_; }
    // Adds a persistent field object (only while closed).
    TField* AddField(const QString& name, TFieldType dataType, int size = 0, TFieldKind kind = fkData);

    TField& FieldByName(const QString& name) const;
    TField* FindField(const QString& name) const;
    TField& Fields(int index) const;
    int FieldCount() const { return static_cast<int>(fields_.size()); }

    // --- opening and loading ----------------------------------------------
    bool Active() const { return active_; }
    TDataSetState State() const { return state_; }
    // Opens with the declared definitions (or those of the persistent fields), without rows.
    void Open();
    // Discards the rows, an unposted row and, for a table that did not declare
    // them, the column definitions.
    void Close();
    // Closed table: takes a copy of the received definitions and rows, opens and
    // stands on the first row. Open table: adds the rows; every received column
    // must match a column of the table by name with a kind of the same family
    // (integer, floating, text, blob); columns not received stay null. A data
    // set that does not fit raises before any row is added. All rows arrive at
    // once here, so endOfData changes nothing.
    void AppendData(const wire::DataSet& dataSet, bool endOfData = true);
    // The same, consuming the data set: each received row is freed as soon as it
    // is converted, so a large data set never exists twice. The data set is left
    // without rows, also when the call raises.
    void AppendData(wire::DataSet&& dataSet, bool endOfData = true);
    // Received blobs equal to a blob that `partner` holds in a blob column of
    // the same name share its bytes instead of holding a copy (two tables
    // loaded with the same documents hold them once). Nothing else changes:
    // a value written later gets bytes of its own. Null: no partner.
    void ShareBlobsWith(TFDMemTable* partner) { blobPartner_ = partner; }
    // Removes every row, also those the filter hides; an unposted row is dropped.
    void EmptyDataSet();

    // --- saving -------------------------------------------------------------
    // Writes the table to the file in UTF-8, replacing a file of that name, in
    // the JSON layout of docs/memtable-json.md: the column definitions and every
    // posted row in table order, the filter not applied; calculated fields are
    // not columns and are not written. An unposted appended or edited row is
    // not written and stays pending; cursor, state and filter are untouched. A
    // closed table writes a document marked inactive, without columns and rows.
    // sfAuto takes JSON for a ".json" name (any case). Other formats raise
    // EFDException. The folder is not created: a file that cannot be written
    // raises EFDException "Cannot create file "<name>". <reason>" and leaves
    // any earlier file of that name as it was.
    void SaveToFile(const QString& fileName, TFDStorageFormat format = sfAuto);

    // --- navigation -------------------------------------------------------
    void First();
    void Next();
    void Prior();
    void Last();
    bool Eof();
    bool Bof();
    int RecordCount();  // rows visible under the filter; 0 when closed
    int RecNo();        // 1-based position of the current row; 0 when there is none
    bool IsEmpty();
    // First row in table order whose field equals the value exactly.
    bool Locate(const QString& fieldName, const QVariant& value);

    // --- editing ----------------------------------------------------------
    // An unposted appended row is posted when another Append or a move comes,
    // if it holds any value, and dropped if it holds none; an edited row is posted.
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();

    // --- order and filter -------------------------------------------------
    // One field name, or empty for insertion order.
    QString IndexFieldNames() const { return indexFieldNames_; }
    void setIndexFieldNames(const QString& fieldNames);
    // Only the form Name='value' (single quotes inside doubled), or empty.
    QString Filter() const { return filterText_; }
    void setFilter(const QString& text);
    bool Filtered() const { return filtered_; }
    void setFiltered(bool filtered);

private:
    friend class TField;

    struct FilterCondition {
        QString fieldName;
        QString value;
    };

    [[noreturn]] void fail(const QString& message) const;
    void checkActive() const;
    static FilterCondition parseFilter(const QString& text, bool& ok);
    // The filter as the store runs it: the predicate, and for a text column
    // the column and value, which the store answers from its index.
    struct FilterPredicate {
        RowStore::Predicate predicate;
        int textColumn = -1;
        QString value;
    };
    FilterPredicate buildPredicate(const QString& text) const;
    void setStorePredicate(FilterPredicate predicate);

    // Field values of the current row for TField.
    QVariant fieldValue(const TField& field);
    void setFieldValue(const TField& field, const QVariant& value);
    const RowValues* currentValues();
    void calculateFields();

    void openWith(TFieldDefs columns, std::vector<RowValues> rows);
    void bindFields();
    void closeStructure();
    void applyOrderAndFilter();
    TField& dataFieldFor(const QString& name) const;
    void appendData(const wire::DataSet& dataSet, std::vector<wire::Row>* consumedRows);
    // With consumedRows (the data set's own rows) each row is freed once converted.
    std::vector<RowValues> convertRows(const wire::DataSet& dataSet, const TFieldDefs& columns,
                                       const std::vector<int>& targetColumns,
                                       std::vector<wire::Row>* consumedRows);
    // The partner's blobs of the column named so, or an empty pool.
    BlobPool partnerBlobs(const QString& columnName);

    void leaveEditing();
    Row* postEditing();
    void dropEditing();
    void fireAfterScroll();
    void resolveFlags();
    void pendingFirst();
    void fireAfterScrollIfRows();

    bool active_ = false;
    TDataSetState state_ = dsInactive;
    TFieldDefs declared_;
    TFieldDefs columns_;
    std::vector<std::unique_ptr<TField>> fields_;
    bool persistentFields_ = false;
    RowStore store_;
    QPointer<TFDMemTable> blobPartner_;

    bool bof_ = true;
    bool eof_ = true;
    bool flagsPending_ = false;  // Bof/Eof wait for the view: both true when it is empty

    RowValues editBuffer_;
    Row* editRow_ = nullptr;      // the row being edited (dsEdit)
    bool insertBof_ = true;       // flags to restore when an Append is cancelled
    bool insertEof_ = true;
    bool insertFlagsPending_ = false;

    // Calculated values of the row being read, computed at every read.
    RowValues calcValues_;
    const RowValues* calcSource_ = nullptr;

    QString indexFieldNames_;
    QString filterText_;
    bool filtered_ = false;
};
