// Saving an in-memory table to a JSON file: the columns and values of every
// kind, rows the filter hides, closed tables, unposted rows, storage formats
// and files that cannot be written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cmath>
#include <functional>
#include <limits>
#include <unistd.h>

#include "DataTestSupport.h"

using namespace datatest;

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return QByteArray();
    return file.readAll();
}

// ASSERT_TRUE inside a void helper only returns from this helper, so a failed open marks the test
// failed while the caller goes on with no file written.
void writeFile(const QString& path, const QByteArray& content) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// Uses EXPECT instead of ASSERT so it can return a value; on bad JSON it reports the parser
// message and the raw text, then returns an empty object, so later lookups yield undefined values
// instead of stopping the test.
QJsonObject parse(const QByteArray& text) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString() << "\n" << text.data();
    EXPECT_TRUE(document.isObject());
    return document.object();
}

// Runs the action and returns the EFDException message; other exception types propagate. The fixed
// text returned when nothing is thrown cannot match the expected message prefixes, so a missing
// exception shows up as a failed comparison.
std::string messageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EFDException& e) {
        return e.what();
    }
    return "(no exception)";
}

// Hidden entries are included and the list is sorted by name, so a leftover temporary or dot file
// makes a before/after comparison of the folder fail.
QStringList entriesOf(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Values of one column of the saved rows, as JSON values.
QList<QJsonValue> columnValues(const QJsonObject& saved, int column) {
    QList<QJsonValue> values;
    // A row shorter than `column` contributes an undefined value, because QJsonArray::at returns
    // Undefined out of range.
    for (const QJsonValue& row : saved["rows"].toArray()) values << row.toArray().at(column);
    return values;
}

// Each test gets a fresh temporary folder that is removed with the fixture, so saved files never
// leak between tests.
class SaveTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return dir.filePath(name); }

    // The default name has an upper-case JSON suffix, which the automatic format accepts, as the
    // StorageFormat cases check.
    QJsonObject saveAndRead(TFDMemTable& table, const QString& name = QStringLiteral("QZT_SAD.JSON")) {
        table.SaveToFile(path(name));
        return parse(readFile(path(name)));
    }

    QTemporaryDir dir;
};

// --- values of every kind -------------------------------------------------------

struct ColumnCase {
    // Column name, declared type, size (0 where the kind takes no size), the kind text expected in
    // the saved column, and the expected fixedWidth flag.
    const char* name;
    TFieldType type;
    int size;
    const char* kind;
    bool fixedWidth;
};

// The order here is both the declaration order and the position of each value inside a saved row,
// so indexes 0..9 in the tests depend on it.
const ColumnCase kAllKinds[] = {
    {"A_STRING", ftString, 20, "String", false},
    {"A_WIDE", ftWideString, 40, "WideString", false},
    {"A_FIXED", ftFixedChar, 5, "FixedChar", true},
    {"A_FIXEDWIDE", ftFixedWideChar, 14, "FixedWideChar", true},
    {"A_INTEGER", ftInteger, 0, "Integer", false},
    {"A_LARGEINT", ftLargeint, 0, "Largeint", false},
    {"A_AUTOINC", ftAutoInc, 0, "AutoInc", false},
    {"A_SINGLE", ftSingle, 0, "Single", false},
    {"A_FLOAT", ftFloat, 0, "Float", false},
    {"A_BLOB", ftBlob, 0, "Blob", false},
};

// Every byte value from 0 to 255 once, including zero and the high bytes that would break a plain
// text round trip.
QByteArray allBytes() {
    QByteArray bytes;
    for (int b = 0; b < 256; ++b) bytes.append(static_cast<char>(b));
    return bytes;
}

class EveryKind : public SaveTest {
protected:
    // The first row holds awkward values: quotes and a backslash, a character outside the basic
    // plane, a newline, a tab and a control character, an empty fixed text, the smallest int, the
    // largest 64-bit value given as text, and a single near 0.1. The second row sets nothing.
    void SetUp() override {
        table.setName(QStringLiteral("mem_ArquivosXML"));
        for (const ColumnCase& c : kAllKinds) table.FieldDefs().Add(c.name, c.type, c.size);
        table.Open();
        table.Append();
        field("A_STRING").setAsString(QString::fromUtf8("São \"aspas\" \\ barra"));
        field("A_WIDE").setAsString(QString::fromUtf8("日本語 😀 linha\nnova\ttab\x01"));
        field("A_FIXED").setAsString("");
        field("A_FIXEDWIDE").setAsString("11111111000111");
        field("A_INTEGER").setAsInteger(std::numeric_limits<int>::min());
        field("A_LARGEINT").setAsString("9223372036854775807");
        field("A_AUTOINC").setAsInteger(7);
        field("A_SINGLE").setAsFloat(0.1);
        field("A_FLOAT").setAsFloat(1234.5678);
        // fromLatin1 maps each byte to the code point of the same value, so the text carries all
        // 256 byte values.
        field("A_BLOB").setAsString(QString::fromLatin1(allBytes()));
        table.Post();
        table.Append();  // every value null
        // Clearing the only touched field leaves the appended row with every column null when it
        // is posted.
        field("A_STRING").Clear();
        table.Post();
    }

    TField& field(const char* name) { return table.FieldByName(name); }

    TFDMemTable table;
};

// The defaults given to toInt and toBool are chosen so that a missing key makes the comparison
// fail rather than match by accident.
TEST_F(EveryKind, ColumnsAreWrittenInOrderWithNameKindSizeAndFixedWidth) {
    const QJsonObject saved = saveAndRead(table);
    EXPECT_EQ(saved["format"].toString(), QStringLiteral("qzt-memtable"));
    EXPECT_EQ(saved["version"].toInt(), 1);
    EXPECT_EQ(saved["table"].toString(), QStringLiteral("mem_ArquivosXML"));
    EXPECT_TRUE(saved["active"].toBool(false));
    const QJsonArray columns = saved["columns"].toArray();
    ASSERT_EQ(columns.size(), static_cast<qsizetype>(std::size(kAllKinds)));
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const ColumnCase& c = kAllKinds[i];
        const QJsonObject column = columns[i].toObject();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(column["name"].toString(), QLatin1String(c.name));
        EXPECT_EQ(column["kind"].toString(), QLatin1String(c.kind));
        EXPECT_EQ(column["size"].toInt(-1), c.size);
        EXPECT_EQ(column["fixedWidth"].toBool(!c.fixedWidth), c.fixedWidth);
    }
}

TEST_F(EveryKind, ValuesReadBackAsStoredAndNullsAsJsonNull) {
    const QJsonObject saved = saveAndRead(table);
    const QJsonArray rows = saved["rows"].toArray();
    ASSERT_EQ(rows.size(), 2);
    const QJsonArray first = rows[0].toArray();
    ASSERT_EQ(first.size(), 10);
    EXPECT_EQ(first[0].toString(), QString::fromUtf8("São \"aspas\" \\ barra"));
    EXPECT_EQ(first[1].toString(), QString::fromUtf8("日本語 😀 linha\nnova\ttab\x01"));
    // An empty fixed text must be written as "" and not as null; the nulls come only from the
    // second row.
    EXPECT_TRUE(first[2].isString()) << "an empty text is not null";
    EXPECT_EQ(first[2].toString(), QString());
    EXPECT_EQ(first[3].toString(), QStringLiteral("11111111000111"));
    EXPECT_EQ(first[4].toInteger(), std::numeric_limits<int>::min());
    // The largest 64-bit value cannot be held exactly by a double, so this checks that every digit
    // survives as an integer.
    EXPECT_EQ(first[5].toInteger(), std::numeric_limits<qint64>::max());
    EXPECT_EQ(first[6].toInteger(), 7);
    // The single value is compared after narrowing to float, because the single nearest 0.1,
    // widened back to double, is not exactly 0.1.
    EXPECT_EQ(static_cast<float>(first[7].toDouble()), 0.1f);
    EXPECT_EQ(first[8].toDouble(), 1234.5678);
    // With AbortOnBase64DecodingErrors any bad base64 decodes to an empty array, so a malformed
    // blob text fails this comparison.
    EXPECT_EQ(QByteArray::fromBase64(first[9].toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors),
              allBytes());

    const QJsonArray second = rows[1].toArray();
    ASSERT_EQ(second.size(), 10);
    for (qsizetype i = 0; i < second.size(); ++i) EXPECT_TRUE(second[i].isNull()) << kAllKinds[i].name;
}

// The last check holds only for valid UTF-8: decoding replaces bad sequences, so encoding again
// would no longer give the same bytes.
TEST_F(EveryKind, TextIsWrittenAsUtf8) {
    table.SaveToFile(path("t.json"));
    const QByteArray raw = readFile(path("t.json"));
    EXPECT_TRUE(raw.contains(QString::fromUtf8("São").toUtf8()));
    EXPECT_TRUE(raw.contains(QString::fromUtf8("日本語 😀").toUtf8()));
    EXPECT_TRUE(QString::fromUtf8(raw).toUtf8() == raw) << "not valid UTF-8";
}

// --- number forms -----------------------------------------------------------------

struct NumberCase {
    TFieldType type;
    double value;
    // The exact row text expected in the file; NaN and infinities are written as quoted strings
    // because JSON has no literal for them.
    const char* text;  // as written in the row
};

class NumberForm : public SaveTest, public ::testing::WithParamInterface<NumberCase> {};

// The table has one column and one row, so the value sits alone in its row array and can be found
// in the raw file as "[" + text + "]".
TEST_P(NumberForm, IsTheShortestTextThatReadsBackAsTheStoredValue) {
    const NumberCase& c = GetParam();
    TFDMemTable table;
    table.FieldDefs().Add("N", c.type);
    table.Open();
    table.Append();
    table.FieldByName("N").setAsFloat(c.value);
    table.Post();

    table.SaveToFile(path("n.json"));
    const QByteArray raw = readFile(path("n.json"));
    EXPECT_TRUE(raw.contains(QByteArray("[") + c.text + "]")) << raw.data();
    const QJsonValue saved = columnValues(parse(raw), 0).value(0);
    // For the quoted cases the string read back is quoted again before the comparison, so it
    // matches the text column of the case.
    if (std::isnan(c.value) || std::isinf(c.value)) {
        EXPECT_EQ(QByteArray("\"") + saved.toString().toLatin1() + "\"", QByteArray(c.text));
    } else if (c.type == ftSingle) {
        EXPECT_EQ(static_cast<float>(saved.toDouble()), static_cast<float>(c.value));
    } else {
        EXPECT_EQ(saved.toDouble(), c.value);
    }
}

const double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    SaveTest, NumberForm,
    ::testing::Values(NumberCase{ftFloat, 0.1, "0.1"}, NumberCase{ftFloat, 3.0, "3"},
                      NumberCase{ftFloat, -2.5, "-2.5"}, NumberCase{ftFloat, 123456.789, "123456.789"},
                      NumberCase{ftFloat, 1e300, "1e+300"}, NumberCase{ftFloat, 5e-324, "5e-324"},
                      NumberCase{ftFloat, 0.1 + 0.2, "0.30000000000000004"},
                      NumberCase{ftSingle, 0.1, "0.1"}, NumberCase{ftSingle, 16777217.0, "16777216"},
                      NumberCase{ftSingle, 3.4e38, "3.4e+38"},
                      NumberCase{ftFloat, std::nan(""), "\"NaN\""}, NumberCase{ftFloat, kInf, "\"Infinity\""},
                      NumberCase{ftSingle, -kInf, "\"-Infinity\""},
                      NumberCase{ftInteger, 2147483647, "2147483647"},
                      NumberCase{ftInteger, -2147483648.0, "-2147483648"},
                      NumberCase{ftLargeint, -9007199254740993.0, "-9007199254740992"},
                      NumberCase{ftAutoInc, 1, "1"}));

// The values are set as text so no double rounding takes place: 9007199254740993 is 2^53 + 1,
// which the NumberForm case above loses through a double, but which keeps every digit here.
TEST_F(SaveTest, LargeintExtremesKeepEveryDigit) {
    TFDMemTable table;
    table.FieldDefs().Add("N", ftLargeint);
    table.Open();
    for (const char* n : {"9223372036854775807", "-9223372036854775808", "9007199254740993"}) {
        table.Append();
        table.FieldByName("N").setAsString(n);
        table.Post();
    }
    table.SaveToFile(path("n.json"));
    const QByteArray raw = readFile(path("n.json"));
    for (const char* n : {"[9223372036854775807]", "[-9223372036854775808]", "[9007199254740993]"})
        EXPECT_TRUE(raw.contains(n)) << n;
}

// --- received data sets, filter and order -----------------------------------------

TEST_F(SaveTest, ReceivedDataSetIsSavedWithItsColumnsAndRows) {
    std::string blob;
    for (int b = 0; b < 256; ++b) blob.push_back(static_cast<char>(b));
    TFDMemTable table(QStringLiteral("mem_ArquivosXML"));
    // The table had no definitions, so the received columns define it; the expectations below show
    // text columns becoming WideString, the fixed-width flag FixedWideChar, and Int64 Largeint.
    table.AppendData(dataSet({text("AD_NUMERO", 44), text("AD_CNPJ", 14, true), column("AD_XML", wire::ColumnKind::Blob),
                              column("QuantidadeDeRegistros", wire::ColumnKind::Int64)},
                             {{str("CFe35250611111111000111590000000001230000015678"), str("11111111000111"),
                               wire::Value{blob}, num(2)},
                              {str("CFe2"), null(), null(), null()}}));

    const QJsonObject saved = saveAndRead(table);
    const QJsonArray columns = saved["columns"].toArray();
    ASSERT_EQ(columns.size(), 4);
    EXPECT_EQ(columns[0].toObject()["kind"].toString(), QStringLiteral("WideString"));
    EXPECT_EQ(columns[0].toObject()["size"].toInt(), 44);
    EXPECT_EQ(columns[1].toObject()["kind"].toString(), QStringLiteral("FixedWideChar"));
    EXPECT_TRUE(columns[1].toObject()["fixedWidth"].toBool());
    EXPECT_EQ(columns[2].toObject()["kind"].toString(), QStringLiteral("Blob"));
    EXPECT_EQ(columns[3].toObject()["kind"].toString(), QStringLiteral("Largeint"));
    const QJsonArray rows = saved["rows"].toArray();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(QByteArray::fromBase64(rows[0].toArray()[2].toString().toLatin1()),
              QByteArray(blob.data(), static_cast<qsizetype>(blob.size())));
    EXPECT_EQ(rows[0].toArray()[3].toInteger(), 2);
    // Null received values are written as JSON null; a default QJsonValue is Null.
    EXPECT_EQ(rows[1].toArray(), QJsonArray({"CFe2", QJsonValue(), QJsonValue(), QJsonValue()}));
}

TEST_F(SaveTest, FilteredTableSavesEveryRowInIndexOrderAndKeepsCursorAndFilter) {
    TFDMemTable table(QStringLiteral("memTable_Docto"));
    table.FieldDefs().Add("NUM", ftString, 6);
    table.FieldDefs().Add("CNPJ", ftString, 14);
    // The index on NUM makes index order differ from insertion order, so the saved order shows
    // which one the save follows.
    table.setIndexFieldNames("NUM");
    table.Open();
    for (const auto& [num, cnpj] : std::initializer_list<std::pair<const char*, const char*>>{
             {"000004", "A"}, {"000001", "B"}, {"000003", "A"}, {"000002", "B"}, {"000005", "A"}}) {
        table.Append();
        table.FieldByName("NUM").setAsString(num);
        table.FieldByName("CNPJ").setAsString(cnpj);
        table.Post();
    }
    // With the filter, 000003, 000004 and 000005 stay visible in index order; Next moves from
    // 000003 to 000004.
    table.setFilter("CNPJ='A'");
    table.setFiltered(true);
    table.Next();
    ASSERT_EQ(table.FieldByName("NUM").AsString(), QStringLiteral("000004"));

    const QJsonObject saved = saveAndRead(table);
    QStringList numbers;
    for (const QJsonValue& v : columnValues(saved, 0)) numbers << v.toString();
    // All five rows are written in index order, including the two the filter hides.
    EXPECT_EQ(numbers, QStringList({"000001", "000002", "000003", "000004", "000005"}));

    EXPECT_TRUE(table.Filtered());
    EXPECT_EQ(table.Filter(), QStringLiteral("CNPJ='A'"));
    EXPECT_EQ(table.RecordCount(), 3);
    // The cursor is still on the second visible row, so saving neither moved it nor reset the
    // filter.
    EXPECT_EQ(table.RecNo(), 2);
    EXPECT_EQ(table.FieldByName("NUM").AsString(), QStringLiteral("000004"));
    EXPECT_EQ(table.State(), dsBrowse);
}

// --- closed tables, unposted rows, calculated fields --------------------------------

TEST_F(SaveTest, ClosedTableWritesAnInactiveDocumentWithoutColumnsAndRows) {
    // Three ways of being inactive: never opened, closed after a load, and definitions declared
    // but never opened.
    TFDMemTable neverOpened(QStringLiteral("mem_ArquivosXML"));
    TFDMemTable closedAfterLoad(QStringLiteral("mem_ArquivosXML"));
    closedAfterLoad.AppendData(dataSet({column("QuantidadeDeRegistros", wire::ColumnKind::Int64)}, {{num(3)}}));
    closedAfterLoad.Close();
    TFDMemTable declaredButClosed(QStringLiteral("mem_ArquivosXML"));
    declaredButClosed.FieldDefs().Add("A", ftInteger);

    for (TFDMemTable* table : {&neverOpened, &closedAfterLoad, &declaredButClosed}) {
        const QJsonObject saved = saveAndRead(*table);
        EXPECT_EQ(saved["format"].toString(), QStringLiteral("qzt-memtable"));
        EXPECT_EQ(saved["table"].toString(), QStringLiteral("mem_ArquivosXML"));
        // Checking isBool first keeps a missing key from passing through the default of toBool.
        EXPECT_TRUE(saved["active"].isBool());
        EXPECT_FALSE(saved["active"].toBool(true));
        EXPECT_TRUE(saved["columns"].isArray());
        EXPECT_TRUE(saved["columns"].toArray().isEmpty());
        EXPECT_TRUE(saved["rows"].isArray());
        EXPECT_TRUE(saved["rows"].toArray().isEmpty());
        EXPECT_FALSE(table->Active());
    }
}

TEST_F(SaveTest, OpenTableWithoutRowsWritesItsColumns) {
    TFDMemTable table;
    table.AppendData(dataSet({text("AD_NUMERO", 44), text("AD_NUMEROCFE", 6)}));
    const QJsonObject saved = saveAndRead(table);
    EXPECT_TRUE(saved["active"].toBool(false));
    // A table constructed without a name writes an empty text as its name.
    EXPECT_EQ(saved["table"].toString(), QString());
    EXPECT_EQ(saved["columns"].toArray().size(), 2);
    EXPECT_TRUE(saved["rows"].isArray());
    EXPECT_TRUE(saved["rows"].toArray().isEmpty());
}

class PendingRow : public SaveTest {
protected:
    void SetUp() override {
        table.FieldDefs().Add("NUM", ftString, 6);
        table.Open();
        table.Append();
        table.FieldByName("NUM").setAsString("000001");
        table.Post();
    }

    // Each call saves again to the same default file, replacing what the previous call wrote.
    QStringList savedNumbers() {
        QStringList numbers;
        for (const QJsonValue& v : columnValues(saveAndRead(table), 0)) numbers << v.toString();
        return numbers;
    }

    TFDMemTable table;
};

TEST_F(PendingRow, AnUnpostedAppendedRowIsNotSavedAndStaysPending) {
    table.Append();
    table.FieldByName("NUM").setAsString("000002");
    EXPECT_EQ(savedNumbers(), QStringList({"000001"}));
    // Saving left the insert pending: the state and the edit buffer are unchanged, and posting
    // afterwards makes the row appear in the next save.
    EXPECT_EQ(table.State(), dsInsert);
    EXPECT_EQ(table.FieldByName("NUM").AsString(), QStringLiteral("000002"));
    table.Post();
    EXPECT_EQ(savedNumbers(), QStringList({"000001", "000002"}));
}

TEST_F(PendingRow, AnUnpostedEditIsNotSavedAndStaysPending) {
    table.Edit();
    table.FieldByName("NUM").setAsString("000009");
    EXPECT_EQ(savedNumbers(), QStringList({"000001"}));
    EXPECT_EQ(table.State(), dsEdit);
    EXPECT_EQ(table.FieldByName("NUM").AsString(), QStringLiteral("000009"));
    // Cancel brings back the posted value, which shows the save did not post the pending edit.
    table.Cancel();
    EXPECT_EQ(table.FieldByName("NUM").AsString(), QStringLiteral("000001"));
}

TEST_F(SaveTest, CalculatedFieldsAreNotSaved) {
    TFDMemTable table(QStringLiteral("mem_ArquivosXML_Relat"));
    table.AddField("AD_NUMERO", ftWideString, 44);
    // The calculated field has no column behind it; its value comes only from OnCalcFields.
    TField* calculated = table.AddField("virtualData", ftString, 10, fkCalculated);
    table.AddField("X_NUMERO", ftWideString, 6);
    table.OnCalcFields = [calculated](TFDMemTable&) { calculated->setAsString("calc"); };
    table.AppendData(dataSet({text("AD_NUMERO", 44), text("X_NUMERO", 6)}, {{str("CFe1"), str("000001")}}));
    // Confirms the event ran before the save, so the missing column in the output comes from the
    // save skipping calculated fields, not from an empty value.
    ASSERT_EQ(calculated->AsString(), QStringLiteral("calc"));

    const QJsonObject saved = saveAndRead(table);
    QStringList names;
    for (const QJsonValue& c : saved["columns"].toArray()) names << c.toObject()["name"].toString();
    EXPECT_EQ(names, QStringList({"AD_NUMERO", "X_NUMERO"}));
    EXPECT_EQ(saved["rows"].toArray(), QJsonArray({QJsonArray({"CFe1", "000001"})}));
}

// --- storage formats ---------------------------------------------------------------

struct FormatCase {
    // The file name under the test folder, the format passed to SaveToFile, and whether a JSON
    // file is expected.
    const char* file;
    TFDStorageFormat format;
    bool written;
};

class StorageFormat : public SaveTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(StorageFormat, OnlyJsonIsWrittenAndOtherFormatsRaiseWithoutWriting) {
    const FormatCase& c = GetParam();
    TFDMemTable table(QStringLiteral("mem_ArquivosXML"));
    table.AppendData(dataSet({text("A", 5)}, {{str("x")}}));
    const QString file = path(c.file);
    if (c.written) {
        table.SaveToFile(file, c.format);
        EXPECT_EQ(parse(readFile(file))["rows"].toArray(), QJsonArray({QJsonArray({"x"})}));
    } else {
        const std::string message = messageOf([&] { table.SaveToFile(file, c.format); });
        // rfind with start position 0 matches only at the start, so this tests that the message
        // begins with the table name.
        EXPECT_EQ(message.rfind("mem_ArquivosXML: ", 0), 0u) << message;
        EXPECT_NE(message.find("not supported"), std::string::npos) << message;
        // A refused format must leave the folder empty, with no partial or temporary file.
        EXPECT_TRUE(entriesOf(dir.path()).isEmpty());
    }
}

// With sfAuto the suffix decides and is matched without regard to case (.JSON, .Json); only the
// last suffix counts, so "t.json.bak" and a name without a suffix are refused. sfJSON writes JSON
// whatever the suffix ("t.dat"), while sfBinary and sfXML are refused even for a .json name.
INSTANTIATE_TEST_SUITE_P(SaveTest, StorageFormat,
                         ::testing::Values(FormatCase{"QZT_SAD.JSON", sfAuto, true},
                                           FormatCase{"t.json", sfAuto, true}, FormatCase{"t.Json", sfAuto, true},
                                           FormatCase{"t.dat", sfJSON, true}, FormatCase{"t.json", sfJSON, true},
                                           FormatCase{"t.xml", sfAuto, false}, FormatCase{"t.bin", sfAuto, false},
                                           FormatCase{"t", sfAuto, false}, FormatCase{"t.json.bak", sfAuto, false},
                                           FormatCase{"t.json", sfBinary, false},
                                           FormatCase{"t.json", sfXML, false}));

// --- files that cannot be written --------------------------------------------------

TEST_F(SaveTest, AnExistingFileIsReplacedCompletely) {
    const QString file = path("QZT_SAD.JSON");
    // The old content is far longer than the new document, so any tail left after writing would
    // still contain runs of x.
    writeFile(file, QByteArray(10000, 'x'));
    TFDMemTable table;
    table.AppendData(dataSet({text("A", 5)}, {{str("novo")}}));
    table.SaveToFile(file);
    const QByteArray raw = readFile(file);
    EXPECT_FALSE(raw.contains("xxxx")) << raw.data();
    EXPECT_EQ(parse(raw)["rows"].toArray(), QJsonArray({QJsonArray({"novo"})}));
    // The folder holds only the target afterwards, so no temporary file used during the write
    // remains.
    EXPECT_EQ(entriesOf(dir.path()), QStringList({"QZT_SAD.JSON"})) << "no temporary file is left";
}

struct UnwritableCase {
    const char* label;
    // `prepare` builds the obstacle inside the temporary folder before the save is tried.
    const char* target;              // relative to the test folder
    std::function<void(const QTemporaryDir&)> prepare;
};

class UnwritablePath : public SaveTest, public ::testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritablePath, RaisesTheFileCreationErrorAndCreatesNothing) {
    const UnwritableCase& c = GetParam();
    c.prepare(dir);
    // The folder listing and the target's content are taken before the save so the test can show
    // that nothing changed; readFile gives an empty array when the target is missing or is a
    // folder.
    const QStringList before = entriesOf(dir.path());
    const QByteArray earlier = readFile(path(c.target));
    TFDMemTable table(QStringLiteral("mem_ArquivosXML"));
    table.AppendData(dataSet({text("A", 5)}, {{str("x")}}));

    const QString target = path(c.target);
    const std::string message = messageOf([&] { table.SaveToFile(target); });
    // The expected message is Cannot create file, the quoted full path, a full stop and a space;
    // the system's reason must follow.
    const std::string prefix = "Cannot create file \"" + target.toStdString() + "\". ";
    EXPECT_EQ(message.rfind(prefix, 0), 0u) << message;
    EXPECT_GT(message.size(), prefix.size()) << "the system's reason follows";

    EXPECT_EQ(entriesOf(dir.path()), before);
    // Only the MissingFolder case names the QZT folder; it must not have been created by the save.
    EXPECT_FALSE(QDir(path("QZT")).exists()) << "the folder is not created";
    EXPECT_EQ(readFile(path(c.target)), earlier);
    // A failed write leaves the table open.
    EXPECT_TRUE(table.Active());
}

// No preparation: the QZT subfolder simply does not exist.
void nothing(const QTemporaryDir&) {}

INSTANTIATE_TEST_SUITE_P(
    SaveTest, UnwritablePath,
    ::testing::Values(UnwritableCase{"MissingFolder", "QZT/QZT_SAD.JSON", nothing},
                      UnwritableCase{"TargetIsAFolder", "QZT_SAD.JSON",
                                     [](const QTemporaryDir& d) { QDir(d.path()).mkdir("QZT_SAD.JSON"); }},
                      UnwritableCase{"ParentIsAFile", "plain.txt/QZT_SAD.JSON",
                                     [](const QTemporaryDir& d) {
                                         // Opening for writing creates an empty file, which is
                                         // closed when `f` goes out of scope; the ASSERT only
                                         // returns from this lambda.
                                         QFile f(d.filePath("plain.txt"));
                                         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                                     }}),
    [](const ::testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.label); });

TEST_F(SaveTest, AReadOnlyFileIsLeftAsItWas) {
    // The superuser is not bound by file permissions, so the refusal could not happen.
    if (geteuid() == 0) GTEST_SKIP() << "the superuser may write any file";
    const QString file = path("QZT_SAD.JSON");
    writeFile(file, "earlier");
    // Only read rights are left on the file, so opening it for writing fails.
    QFile::setPermissions(file, QFile::ReadOwner | QFile::ReadUser);
    TFDMemTable table;
    table.AppendData(dataSet({text("A", 5)}, {{str("x")}}));
    const std::string message = messageOf([&] { table.SaveToFile(file); });
    EXPECT_EQ(message.rfind("Cannot create file \"" + file.toStdString() + "\". ", 0), 0u) << message;
    EXPECT_EQ(readFile(file), QByteArray("earlier"));
    QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(SaveTest, AFolderWithoutWriteRightIsRefused) {
    if (geteuid() == 0) GTEST_SKIP() << "the superuser may write anywhere";
    const QString locked = path("locked");
    ASSERT_TRUE(QDir(dir.path()).mkdir("locked"));
    // Read and execute only: the folder can be listed and entered, but no new entry can be made in
    // it.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::ExeOwner);
    TFDMemTable table;
    table.AppendData(dataSet({text("A", 5)}, {{str("x")}}));
    const QString file = locked + "/QZT_SAD.JSON";
    const std::string message = messageOf([&] { table.SaveToFile(file); });
    EXPECT_EQ(message.rfind("Cannot create file \"" + file.toStdString() + "\". ", 0), 0u) << message;
    // The refused save must not have left any file inside the locked folder.
    EXPECT_TRUE(entriesOf(locked).isEmpty());
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

}  // namespace
