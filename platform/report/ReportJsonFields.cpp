/*
 * Reads and writes the font and alignment values that templates and prepared-report files share,
 * so both use the same JSON spelling and a written value reads back unchanged.
 */
#include "ReportJsonFields.h"

ReportFont readFont(const JsonObjectReader& font) {
    ReportFont result;
    // An absent family keeps ReportFont's default, while a family given as an empty string is
    // refused.
    result.family = font.optionalText(QStringLiteral("family"), result.family);
    if (result.family.isEmpty()) font.fail(QStringLiteral("family"), QStringLiteral("must not be empty"));
    // The size is required and must lie between 1 and 500 points.
    result.pointSize = font.number(QStringLiteral("size"), 1, 500);
    result.bold = font.optionalBool(QStringLiteral("bold"), false);
    return result;
}

QJsonObject fontToJson(const ReportFont& font) {
    return QJsonObject{{QStringLiteral("family"), font.family},
                       {QStringLiteral("size"), font.pointSize},
                       {QStringLiteral("bold"), font.bold}};
}

HorizontalAlignment readAlignment(const JsonObjectReader& owner, const QString& key) {
    // The three names are those alignmentName writes; any other spelling is passed to owner.fail
    // with the key.
    const QString name = owner.optionalText(key, QStringLiteral("left"));
    if (name == QLatin1String("left")) return HorizontalAlignment::Left;
    if (name == QLatin1String("center")) return HorizontalAlignment::Center;
    if (name == QLatin1String("right")) return HorizontalAlignment::Right;
    owner.fail(key, QStringLiteral("must be \"left\", \"center\" or \"right\""));
}

QString alignmentName(HorizontalAlignment alignment) {
    switch (alignment) {
    case HorizontalAlignment::Center: return QStringLiteral("center");
    case HorizontalAlignment::Right: return QStringLiteral("right");
    case HorizontalAlignment::Left: break;
    }
    return QStringLiteral("left");
}
