// Strict reading of one JSON object of a report file: every getter checks the
// member's presence, type and range and raises Exception naming the member.
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class JsonObjectReader {
public:
    JsonObjectReader(QJsonObject object, QString path, QString fileKind);

    // Parses a whole document whose top level must be an object.
    static JsonObjectReader fromDocument(const QByteArray& bytes, const QString& fileKind);

    bool has(const QString& key) const { return object_.contains(key); }
    QString text(const QString& key) const;
    QString optionalText(const QString& key, const QString& fallback) const;
    double number(const QString& key, double min, double max) const;
    double optionalNumber(const QString& key, double fallback, double min, double max) const;
    int integer(const QString& key, int min, int max) const;
    bool optionalBool(const QString& key, bool fallback) const;
    JsonObjectReader object(const QString& key) const;
    QJsonArray array(const QString& key) const;
    // The index-th element of an array member, which must be an object.
    JsonObjectReader element(const QJsonArray& array, const QString& key, qsizetype index) const;

    [[noreturn]] void fail(const QString& key, const QString& problem) const;

private:
    QJsonValue required(const QString& key) const;

    QJsonObject object_;
    QString path_;
    QString fileKind_;
};
