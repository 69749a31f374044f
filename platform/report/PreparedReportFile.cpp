/*
 * Converts prepared pages to and from a compact JSON document and keeps it in a file. toJson
 * writes a root with the format name, version 1 and a pages array, each page holding its size and
 * its objects as written by objectToJson. fromJson walks the same shape through JsonObjectReader,
 * checking each key and range, and rebuilds the objects with objectFromJson. save writes through
 * QSaveFile, and load refuses oversized files before handing the bytes to fromJson; both turn file
 * errors into Exception naming the file.
 */
#include "PreparedReportFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include "JsonObjectReader.h"
#include "ReportJsonFields.h"
#include "SysUtils.h"

namespace {
// Names the file kind in load's size error and in JsonObjectReader::fromDocument.
const QString kFileKind = QStringLiteral("Prepared report");
// Written as the root's format and required to match exactly on reading, so JSON of another kind
// is refused.
const QString kFormat = QStringLiteral("qzt-prepared-report");
// A prepared report of this size would hold millions of rows; anything larger is
// not one of ours and is refused before it is read into memory.
constexpr qint64 kMaxFileBytes = 256ll * 1024 * 1024;

QJsonObject objectToJson(const PreparedObject& object) {
    QJsonObject json{{QStringLiteral("kind"), object.kind == PreparedObject::Kind::Line ? QStringLiteral("line")
                                                                                       : QStringLiteral("text")},
                     {QStringLiteral("name"), object.name},
                     {QStringLiteral("left"), object.box.left()},
                     {QStringLiteral("top"), object.box.top()},
                     {QStringLiteral("width"), object.box.width()}};
    // A line stops after its width: its height is always 0 and paintLine draws only from its box,
    // so text, font, alignment and flags are not written.
    if (object.kind == PreparedObject::Kind::Line) return json;
    json.insert(QStringLiteral("height"), object.box.height());
    json.insert(QStringLiteral("text"), object.text);
    json.insert(QStringLiteral("font"), fontToJson(object.font));
    json.insert(QStringLiteral("alignment"), alignmentName(object.alignment));
    json.insert(QStringLiteral("wordWrap"), object.wordWrap);
    json.insert(QStringLiteral("clipped"), object.clipped);
    return json;
}

PreparedObject objectFromJson(const JsonObjectReader& json) {
    PreparedObject object;
    const QString kind = json.text(QStringLiteral("kind"));
    // Only the two kind names objectToJson writes are accepted; any other goes to json.fail.
    if (kind != QLatin1String("text") && kind != QLatin1String("line"))
        json.fail(QStringLiteral("kind"), QStringLiteral("must be \"text\" or \"line\""));
    object.kind = kind == QLatin1String("line") ? PreparedObject::Kind::Line : PreparedObject::Kind::Text;
    object.name = json.text(QStringLiteral("name"));
    // Each length must lie between 0 and kMaxLengthMm, so a negative left or a width over ten
    // metres is refused.
    const double left = json.number(QStringLiteral("left"), 0, kMaxLengthMm);
    const double top = json.number(QStringLiteral("top"), 0, kMaxLengthMm);
    const double width = json.number(QStringLiteral("width"), 0, kMaxLengthMm);
    if (object.kind == PreparedObject::Kind::Line) {
        // The height is set to 0 and any text keys on a line are not read, matching what
        // objectToJson writes.
        object.box = QRectF(left, top, width, 0);
        return object;
    }
    object.box = QRectF(left, top, width, json.number(QStringLiteral("height"), 0, kMaxLengthMm));
    object.text = json.text(QStringLiteral("text"));
    object.font = readFont(json.object(QStringLiteral("font")));
    object.alignment = readAlignment(json, QStringLiteral("alignment"));
    // Both flags default to true when absent, as in PreparedObject.
    object.wordWrap = json.optionalBool(QStringLiteral("wordWrap"), true);
    object.clipped = json.optionalBool(QStringLiteral("clipped"), true);
    return object;
}
}  // namespace

QString PreparedReportFile::fileFilter() {
    return QStringLiteral("Relatório preparado (*.qzr)");
}

QByteArray PreparedReportFile::toJson(const PreparedPages& pages) {
    QJsonArray pageArray;
    for (const PreparedPage& page : pages) {
        QJsonArray objects;
        for (const PreparedObject& object : page.objects) objects.append(objectToJson(object));
        pageArray.append(QJsonObject{{QStringLiteral("width"), page.size.width()},
                                     {QStringLiteral("height"), page.size.height()},
                                     {QStringLiteral("objects"), objects}});
    }
    const QJsonObject root{{QStringLiteral("format"), kFormat},
                           {QStringLiteral("version"), 1},
                           {QStringLiteral("pages"), pageArray}};
    // Compact output, with no indentation, keeps the file of a long report smaller.
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

PreparedPages PreparedReportFile::fromJson(const QByteArray& json) {
    const JsonObjectReader root = JsonObjectReader::fromDocument(json, kFileKind);
    if (root.text(QStringLiteral("format")) != kFormat)
        root.fail(QStringLiteral("format"), QStringLiteral("must be \"%1\"").arg(kFormat));
    // Only version 1, the one toJson writes, is accepted.
    root.integer(QStringLiteral("version"), 1, 1);
    const QJsonArray pageArray = root.array(QStringLiteral("pages"));
    if (pageArray.isEmpty()) root.fail(QStringLiteral("pages"), QStringLiteral("must hold at least one page"));
    PreparedPages pages;
    for (qsizetype i = 0; i < pageArray.size(); ++i) {
        const JsonObjectReader pageJson = root.element(pageArray, QStringLiteral("pages"), i);
        PreparedPage page;
        // Page sides must be at least 1 mm, while object lengths may be 0.
        page.size = QSizeF(pageJson.number(QStringLiteral("width"), 1, kMaxLengthMm),
                           pageJson.number(QStringLiteral("height"), 1, kMaxLengthMm));
        const QJsonArray objects = pageJson.array(QStringLiteral("objects"));
        for (qsizetype j = 0; j < objects.size(); ++j)
            page.objects.push_back(objectFromJson(pageJson.element(objects, QStringLiteral("objects"), j)));
        pages.push_back(std::move(page));
    }
    return pages;
}

void PreparedReportFile::save(const PreparedPages& pages, const QString& fileName) {
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    const QByteArray bytes = toJson(pages);
    // A short write counts as a failure too; commit is then not called and QSaveFile discards the
    // temporary file when destroyed.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, file.errorString()));
}

PreparedPages PreparedReportFile::load(const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    // Checked before readAll, so an oversized file is never read into memory.
    if (file.size() > kMaxFileBytes)
        throw Exception(QStringLiteral("%1: the file \"%2\" is too large").arg(kFileKind, fileName));
    return fromJson(file.readAll());
}
