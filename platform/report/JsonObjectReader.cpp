/*
 * Wraps one JSON object together with the dotted path to it and the file kind, so every error
 * message names the bad member and the file it came from. The getters share required() for the
 * presence check and fail() for the message. Because fail always throws, code after a failed check
 * never runs. object() and element() hand a longer path down to the reader they return; element 2
 * of "items" inside "page" is reported as "page.items[2]".
 */
#include "JsonObjectReader.h"

#include <QJsonDocument>
#include <QJsonParseError>
#include <cmath>

#include "SysUtils.h"

JsonObjectReader::JsonObjectReader(QJsonObject object, QString path, QString fileKind)
    : object_(std::move(object)), path_(std::move(path)), fileKind_(std::move(fileKind)) {}

JsonObjectReader JsonObjectReader::fromDocument(const QByteArray& bytes, const QString& fileKind) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    // A syntax error reports the parser's message and offset; valid JSON whose top level is not an
    // object is refused next.
    if (error.error != QJsonParseError::NoError)
        throw Exception(QStringLiteral("%1: not valid JSON (%2 at offset %3)")
                            .arg(fileKind, error.errorString())
                            .arg(error.offset));
    if (!document.isObject())
        throw Exception(QStringLiteral("%1: the document is not a JSON object").arg(fileKind));
    // The top object gets an empty path, so its members are named by their key alone.
    return JsonObjectReader(document.object(), QString(), fileKind);
}

void JsonObjectReader::fail(const QString& key, const QString& problem) const {
    // With path "page" and key "title" the member is named "page.title".
    const QString where = path_.isEmpty() ? key : path_ + QLatin1Char('.') + key;
    throw Exception(QStringLiteral("%1: \"%2\" %3").arg(fileKind_, where, problem));
}

QJsonValue JsonObjectReader::required(const QString& key) const {
    const auto it = object_.constFind(key);
    // fail never returns, so the end iterator is never dereferenced.
    if (it == object_.constEnd()) fail(key, QStringLiteral("is missing"));
    return *it;
}

QString JsonObjectReader::text(const QString& key) const {
    const QJsonValue value = required(key);
    if (!value.isString()) fail(key, QStringLiteral("must be a text"));
    return value.toString();
}

QString JsonObjectReader::optionalText(const QString& key, const QString& fallback) const {
    return has(key) ? text(key) : fallback;
}

double JsonObjectReader::number(const QString& key, double min, double max) const {
    const QJsonValue value = required(key);
    if (!value.isDouble()) fail(key, QStringLiteral("must be a number"));
    const double n = value.toDouble();
    // The bounds are inclusive: with min 0 and max 100, both 0 and 100 pass. Infinite values are
    // refused whatever the bounds.
    if (!std::isfinite(n) || n < min || n > max)
        fail(key, QStringLiteral("must lie between %1 and %2").arg(min).arg(max));
    return n;
}

double JsonObjectReader::optionalNumber(const QString& key, double fallback, double min,
                                        double max) const {
    return has(key) ? number(key, min, max) : fallback;
}

int JsonObjectReader::integer(const QString& key, int min, int max) const {
    // The range is checked on the double before the cast, so a huge value fails there and cannot
    // overflow int; 2.5 passes the range and then fails as not whole.
    const double n = number(key, min, max);
    if (n != std::floor(n)) fail(key, QStringLiteral("must be a whole number"));
    return static_cast<int>(n);
}

bool JsonObjectReader::optionalBool(const QString& key, bool fallback) const {
    // A member that is present but null does not count as missing and fails as not true or false;
    // optionalText behaves the same way through text().
    if (!has(key)) return fallback;
    const QJsonValue value = object_.value(key);
    if (!value.isBool()) fail(key, QStringLiteral("must be true or false"));
    return value.toBool();
}

JsonObjectReader JsonObjectReader::object(const QString& key) const {
    const QJsonValue value = required(key);
    if (!value.isObject()) fail(key, QStringLiteral("must be an object"));
    return JsonObjectReader(value.toObject(), path_.isEmpty() ? key : path_ + QLatin1Char('.') + key,
                            fileKind_);
}

QJsonArray JsonObjectReader::array(const QString& key) const {
    const QJsonValue value = required(key);
    if (!value.isArray()) fail(key, QStringLiteral("must be a list"));
    return value.toArray();
}

JsonObjectReader JsonObjectReader::element(const QJsonArray& array, const QString& key,
                                           qsizetype index) const {
    // A key such as "items[3]" names the element in messages and in the path of the returned
    // reader.
    const QString elementKey = QStringLiteral("%1[%2]").arg(key).arg(index);
    const QJsonValue value = array.at(index);
    if (!value.isObject()) fail(elementKey, QStringLiteral("must be an object"));
    return JsonObjectReader(value.toObject(),
                            path_.isEmpty() ? elementKey : path_ + QLatin1Char('.') + elementKey,
                            fileKind_);
}
