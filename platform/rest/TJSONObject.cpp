/*
 * Wraps an ordered JSON value that is kept an object: the default is empty and any other input is
 * refused.
 */
#include "TJSONObject.h"

#include "SysUtils.h"

TJSONObject::TJSONObject() : object_(nlohmann::ordered_json::object()) {}

TJSONObject::TJSONObject(nlohmann::ordered_json object) : object_(std::move(object)) {
    if (!object_.is_object()) throw Exception(QStringLiteral("A JSON object was expected"));
}

TJSONObject& TJSONObject::AddPair(const QString& name, const QString& value) {
    // operator[] replaces a member of the same name, so a repeated name keeps one member holding
    // the last value.
    object_[name.toStdString()] = value.toStdString();
    return *this;
}

QString TJSONObject::ToJSON() const {
    return QString::fromStdString(object_.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
}
