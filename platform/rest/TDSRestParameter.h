// One parameter of a REST command and its value. A value is null, a text, a
// Boolean or any JSON value; it is kept as JSON, JSON null meaning null.
#pragma once

#include "DecodedDataSets.h"
#include "TDSRestParameterMetaData.h"

#include <QString>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

class TJSONObject;

class TDSRestParameter {
public:
    TDSRestParameter(const TDSRestParameterMetaData& metaData, int ordinal);
    ~TDSRestParameter();
    TDSRestParameter(TDSRestParameter&&) noexcept;
    TDSRestParameter& operator=(TDSRestParameter&&) noexcept;

    QString Name() const { return name_; }
    int Direction() const { return direction_; }
    int DBXType() const { return dbxType_; }
    QString TypeName() const { return typeName_; }
    int Ordinal() const { return ordinal_; }

    // Inputs travel in the request; outputs and the return value are fed by the reply.
    bool IsInput() const;
    bool IsOutput() const;
    // Whether the value travels as JSON (in a POST body, from the first such input on).
    bool IsJSONValued() const;

    bool IsNull() const { return value_.is_null(); }
    void SetNull();
    void SetWideString(const QString& value);
    // The text; a null value reads as an empty text, a non-text value as its JSON text.
    QString GetWideString() const;
    void SetBoolean(bool value);
    // JSON true/false, or the texts "true"/"false" in any case; null reads as false.
    // Anything else raises EConvertError.
    bool GetBoolean() const;
    void SetJSONValue(nlohmann::ordered_json value);
    // A value from a reply whose data-set payloads were decoded on arrival: the
    // JSON holds references into `decoded` in place of the payload strings.
    void SetJSONValue(nlohmann::ordered_json value, std::shared_ptr<rest::DecodedDataSets> decoded);
    // The decoded data sets beside the value; nullptr when its payloads, if any, are still text.
    rest::DecodedDataSets* DecodedDataSets() const { return decoded_.get(); }
    // Takes the object's JSON (a nil object sets null). With `owns` the parameter
    // frees the object when its value changes or the parameter goes.
    void SetJSONValue(TJSONObject* object, bool owns);
    const nlohmann::ordered_json& GetJSONValue() const { return value_; }

    // How the value is written into the URL path before percent-encoding:
    // a text as itself, null as "null", any other value as its JSON text.
    std::string pathText() const;

private:
    QString name_;
    int direction_;
    int dbxType_;
    QString typeName_;
    int ordinal_;
    nlohmann::ordered_json value_;
    std::unique_ptr<TJSONObject> ownedObject_;
    std::shared_ptr<rest::DecodedDataSets> decoded_;
};
