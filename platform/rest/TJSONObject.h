// A JSON object handed to the server as a method argument.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>

class TJSONObject {
public:
    TJSONObject();
    // Takes a JSON value; anything but an object is refused with an Exception.
    explicit TJSONObject(nlohmann::ordered_json object);

    // Adds a member whose value is a text; returns this object.
    TJSONObject& AddPair(const QString& name, const QString& value);
    QString ToJSON() const;
    const nlohmann::ordered_json& Json() const { return object_; }

private:
    nlohmann::ordered_json object_;
};
