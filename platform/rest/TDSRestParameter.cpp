/*
 * Implements a command parameter: metadata copied from the proxy record, direction tests, and
 * typed accessors that all store and read one JSON value. Every setter ends up in
 * SetJSONValue(json), which drops any owned TJSONObject and decoded data sets, so neither outlives
 * the value it came with. The other two SetJSONValue overloads call it first and then attach their
 * extra state.
 */
#include "TDSRestParameter.h"

#include "SysUtils.h"
#include "TJSONObject.h"

namespace {
// A string_view need not be null-terminated, so its explicit size is passed.
QString fromView(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

std::string jsonText(const nlohmann::ordered_json& value) {
    // Compact output; invalid UTF-8 inside strings is replaced instead of making dump throw.
    return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}
}  // namespace

TDSRestParameter::TDSRestParameter(const TDSRestParameterMetaData& metaData, int ordinal)
    : name_(fromView(metaData.Name)),
      direction_(metaData.Direction),
      dbxType_(metaData.DBXType),
      typeName_(fromView(metaData.TypeName)),
      ordinal_(ordinal) {}

TDSRestParameter::~TDSRestParameter() = default;
TDSRestParameter::TDSRestParameter(TDSRestParameter&&) noexcept = default;
TDSRestParameter& TDSRestParameter::operator=(TDSRestParameter&&) noexcept = default;

bool TDSRestParameter::IsInput() const {
    // A return parameter counts only as output, never as input.
    return direction_ == TDBXParameterDirections::InParameter || direction_ == TDBXParameterDirections::InOutParameter;
}

bool TDSRestParameter::IsOutput() const {
    return direction_ == TDBXParameterDirections::OutParameter ||
           direction_ == TDBXParameterDirections::InOutParameter ||
           direction_ == TDBXParameterDirections::ReturnParameter;
}

bool TDSRestParameter::IsJSONValued() const { return dbxType_ == TDBXDataTypes::JsonValueType; }

void TDSRestParameter::SetNull() { SetJSONValue(nlohmann::ordered_json()); }

void TDSRestParameter::SetWideString(const QString& value) { SetJSONValue(nlohmann::ordered_json(value.toStdString())); }

QString TDSRestParameter::GetWideString() const {
    if (value_.is_null()) return QString();
    // Other values come back as their JSON text: 42 gives "42", true gives "true".
    if (value_.is_string()) return QString::fromStdString(value_.get_ref<const std::string&>());
    return QString::fromStdString(jsonText(value_));
}

void TDSRestParameter::SetBoolean(bool value) { SetJSONValue(nlohmann::ordered_json(value)); }

bool TDSRestParameter::GetBoolean() const {
    if (value_.is_null()) return false;
    if (value_.is_boolean()) return value_.get<bool>();
    if (value_.is_string()) {
        // The test ignores case, so "TRUE" reads as true; "yes" falls through to the error.
        const QString text = LowerCase(QString::fromStdString(value_.get_ref<const std::string&>()));
        if (text == QLatin1String("true")) return true;
        if (text == QLatin1String("false")) return false;
    }
    // Numbers also end here: the value 1 raises "'1' is not a valid Boolean value". The quoted
    // text is cut to 100 characters.
    throw EConvertError(QStringLiteral("'%1' is not a valid Boolean value").arg(GetWideString().left(100)));
}

void TDSRestParameter::SetJSONValue(nlohmann::ordered_json value) {
    value_ = std::move(value);
    ownedObject_.reset();
    decoded_.reset();
}

void TDSRestParameter::SetJSONValue(nlohmann::ordered_json value, std::shared_ptr<rest::DecodedDataSets> decoded) {
    // The inner call clears decoded_, so the new data sets must be attached after it.
    SetJSONValue(std::move(value));
    decoded_ = std::move(decoded);
}

void TDSRestParameter::SetJSONValue(TJSONObject* object, bool owns) {
    nlohmann::ordered_json value = object ? object->Json() : nlohmann::ordered_json();
    // Without this branch, the reset inside SetJSONValue would free the object that `taken` then
    // stores. Here ownership stays as it was, whatever `owns` says.
    if (object && object == ownedObject_.get()) {
        value_ = std::move(value);  // the object it already owns, handed again
        decoded_.reset();
        return;
    }
    // The object is taken before the reset frees the previously owned one; without `owns` the
    // object stays the caller's.
    std::unique_ptr<TJSONObject> taken(owns ? object : nullptr);
    SetJSONValue(std::move(value));
    ownedObject_ = std::move(taken);
}

std::string TDSRestParameter::pathText() const {
    // A string goes in without quotes ("abc" gives abc); 5 gives "5" and {"a":1} gives {"a":1}.
    if (value_.is_null()) return "null";
    if (value_.is_string()) return value_.get<std::string>();
    return jsonText(value_);
}
