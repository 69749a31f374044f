// JSON forms of the values that templates and prepared-report files share.
#pragma once

#include <QJsonObject>
#include <QString>

#include "JsonObjectReader.h"
#include "ReportTemplate.h"

// Font as {"family": ..., "size": points, "bold": ...}; family and bold are optional.
ReportFont readFont(const JsonObjectReader& font);
QJsonObject fontToJson(const ReportFont& font);

// "left", "center" or "right"; absent means left.
HorizontalAlignment readAlignment(const JsonObjectReader& owner, const QString& key);
QString alignmentName(HorizontalAlignment alignment);

// Upper bound of every length in a report file, in millimetres (ten metres).
constexpr double kMaxLengthMm = 10000;
