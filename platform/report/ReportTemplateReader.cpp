/*
 * Turns the JSON text of a report template into a ReportTemplate. read checks the format tag and
 * version, then reads the data set names, the optional preview zoom, the page, and each band with
 * its objects through readBand and readObject, and last cross-checks the whole template in
 * checkReferences. Problems with one key go to the JsonObjectReader's fail together with the key;
 * cross-check problems raise Exception through the local fail, prefixed with the file kind. Each
 * text object's text is parsed into parts while reading, so a bad bracketed expression is reported
 * against that object's "text" key.
 */
#include "ReportTemplateReader.h"

#include <QSet>

#include "ReportJsonFields.h"
#include "ReportTextParser.h"
#include "SysUtils.h"

namespace {
// Prefixes the cross-check messages and names the document for JsonObjectReader::fromDocument.
const QString kFileKind = QStringLiteral("Report template");
const QString kFormat = QStringLiteral("qzt-report-template");

// An absent key gives a null QChar, which DisplayFormat takes as the regional separator; a present
// value must be exactly one character, so "," passes while "" and ".," are rejected.
QChar readSeparator(const JsonObjectReader& owner, const QString& key) {
    if (!owner.has(key)) return QChar();
    const QString text = owner.text(key);
    if (text.size() != 1) owner.fail(key, QStringLiteral("must be one character"));
    return text.at(0);
}

// E.g. "Report template: the name "Total" is used twice".
[[noreturn]] void fail(const QString& problem) {
    throw Exception(QStringLiteral("%1: %2").arg(kFileKind, problem));
}
}  // namespace

ReportTemplate ReportTemplateReader::read(const QByteArray& json) {
    const JsonObjectReader root = JsonObjectReader::fromDocument(json, kFileKind);
    if (root.text(QStringLiteral("format")) != kFormat)
        root.fail(QStringLiteral("format"), QStringLiteral("must be \"%1\"").arg(kFormat));
    // The version must lie between 1 and 1, so only version 1 is accepted; the value itself is not
    // kept.
    root.integer(QStringLiteral("version"), 1, 1);

    ReportTemplate report;
    report.name = root.optionalText(QStringLiteral("name"), QString());
    // Each entry must be a non-empty string; duplicate names are not rejected.
    const QJsonArray dataSets = root.array(QStringLiteral("dataSets"));
    for (const QJsonValue& name : dataSets) {
        if (!name.isString() || name.toString().isEmpty())
            root.fail(QStringLiteral("dataSets"), QStringLiteral("must list non-empty names"));
        report.dataSets << name.toString();
    }
    if (root.has(QStringLiteral("preview")))
        report.previewZoom = root.object(QStringLiteral("preview")).optionalNumber(QStringLiteral("zoom"), 1.0, 0.1, 10.0);
    report.page = readPage(root.object(QStringLiteral("page")));

    const QJsonArray bands = root.array(QStringLiteral("bands"));
    for (qsizetype i = 0; i < bands.size(); ++i)
        report.bands.push_back(readBand(root.element(bands, QStringLiteral("bands"), i)));
    // Cross-checks run after all bands are read, so a footer may come before the data band it
    // names.
    checkReferences(report);
    return report;
}

ReportPageSetup ReportTemplateReader::readPage(const JsonObjectReader& page) {
    ReportPageSetup setup;
    setup.name = page.optionalText(QStringLiteral("name"), QString());
    // The paper size number is only range-checked; it is not compared with the width and height.
    setup.paperSize = page.integer(QStringLiteral("paperSize"), 0, 1000);
    setup.paperWidth = page.number(QStringLiteral("paperWidth"), 1, kMaxLengthMm);
    setup.paperHeight = page.number(QStringLiteral("paperHeight"), 1, kMaxLengthMm);
    const QString orientation = page.text(QStringLiteral("orientation"));
    if (orientation != QLatin1String("portrait") && orientation != QLatin1String("landscape"))
        page.fail(QStringLiteral("orientation"), QStringLiteral("must be \"portrait\" or \"landscape\""));
    setup.landscape = orientation == QLatin1String("landscape");
    setup.marginLeft = page.number(QStringLiteral("marginLeft"), 0, kMaxLengthMm);
    setup.marginRight = page.number(QStringLiteral("marginRight"), 0, kMaxLengthMm);
    setup.marginTop = page.number(QStringLiteral("marginTop"), 0, kMaxLengthMm);
    setup.marginBottom = page.number(QStringLiteral("marginBottom"), 0, kMaxLengthMm);
    // Margins are weighed against the page in its orientation: on a portrait 210-mm page, left and
    // right margins of 105 each leave no width and are rejected; in landscape the same sheet is
    // 297 wide.
    if (setup.marginLeft + setup.marginRight >= setup.pageWidth() ||
        setup.marginTop + setup.marginBottom >= setup.pageHeight())
        page.fail(QStringLiteral("margins"), QStringLiteral("leave no printable area"));
    return setup;
}

ReportBand ReportTemplateReader::readBand(const JsonObjectReader& band) {
    ReportBand result;
    result.name = band.text(QStringLiteral("name"));
    if (result.name.isEmpty()) band.fail(QStringLiteral("name"), QStringLiteral("must not be empty"));
    const QString kind = band.text(QStringLiteral("kind"));
    if (kind == QLatin1String("pageHeader")) {
        result.kind = ReportBand::Kind::PageHeader;
    } else if (kind == QLatin1String("masterData")) {
        result.kind = ReportBand::Kind::MasterData;
        // The name is not checked here; checkReferences rejects one missing from dataSets, which
        // holds no empty names, so an empty one fails there.
        result.dataSet = band.text(QStringLiteral("dataSet"));
    } else if (kind == QLatin1String("footer")) {
        result.kind = ReportBand::Kind::Footer;
        result.masterBand = band.text(QStringLiteral("masterBand"));
    } else {
        band.fail(QStringLiteral("kind"), QStringLiteral("must be \"pageHeader\", \"masterData\" or \"footer\""));
    }
    // top is optional and defaults to 0; only the band order counts when preparing.
    result.top = band.optionalNumber(QStringLiteral("top"), 0, 0, kMaxLengthMm);
    result.height = band.number(QStringLiteral("height"), 0, kMaxLengthMm);
    const QJsonArray objects = band.array(QStringLiteral("objects"));
    for (qsizetype i = 0; i < objects.size(); ++i)
        result.objects.push_back(readObject(band.element(objects, QStringLiteral("objects"), i)));
    return result;
}

ReportObject ReportTemplateReader::readObject(const JsonObjectReader& object) {
    ReportObject result;
    result.name = object.text(QStringLiteral("name"));
    if (result.name.isEmpty()) object.fail(QStringLiteral("name"), QStringLiteral("must not be empty"));
    result.left = object.number(QStringLiteral("left"), 0, kMaxLengthMm);
    result.top = object.number(QStringLiteral("top"), 0, kMaxLengthMm);
    result.width = object.number(QStringLiteral("width"), 0, kMaxLengthMm);
    const QString kind = object.text(QStringLiteral("kind"));
    // A line returns before the text-only keys, so its height stays 0 and its font, alignment and
    // format keep their defaults.
    if (kind == QLatin1String("line")) {
        result.kind = ReportObject::Kind::Line;
        return result;
    }
    if (kind != QLatin1String("text"))
        object.fail(QStringLiteral("kind"), QStringLiteral("must be \"text\" or \"line\""));
    result.kind = ReportObject::Kind::Text;
    result.height = object.number(QStringLiteral("height"), 0, kMaxLengthMm);
    result.text = object.text(QStringLiteral("text"));
    try {
        // A parser error is reported as a failure of the "text" key, carrying the parser's
        // message.
        result.parts = ReportTextParser::parse(result.text);
    } catch (const Exception& e) {
        object.fail(QStringLiteral("text"), e.Message());
    }
    result.font = readFont(object.object(QStringLiteral("font")));
    result.alignment = readAlignment(object, QStringLiteral("alignment"));
    result.wordWrap = object.optionalBool(QStringLiteral("wordWrap"), true);
    result.clipped = object.optionalBool(QStringLiteral("clipped"), true);
    // Text objects keep the size of their box; growing boxes are not part of the engine.
    if (!object.optionalBool(QStringLiteral("fixedSize"), true))
        object.fail(QStringLiteral("fixedSize"), QStringLiteral("must be true: text boxes do not grow or shrink"));
    if (object.has(QStringLiteral("displayFormat")))
        result.format = readDisplayFormat(object.object(QStringLiteral("displayFormat")));
    return result;
}

DisplayFormat ReportTemplateReader::readDisplayFormat(const JsonObjectReader& format) {
    DisplayFormat result;
    // Only the number kind is read; a template without displayFormat keeps the default with
    // isNumber false.
    if (format.text(QStringLiteral("kind")) != QLatin1String("number"))
        format.fail(QStringLiteral("kind"), QStringLiteral("must be \"number\""));
    result.isNumber = true;
    result.pattern = format.text(QStringLiteral("pattern"));
    if (result.pattern.isEmpty()) format.fail(QStringLiteral("pattern"), QStringLiteral("must not be empty"));
    result.decimalSeparator = readSeparator(format, QStringLiteral("decimalSeparator"));
    result.thousandSeparator = readSeparator(format, QStringLiteral("thousandSeparator"));
    return result;
}

// Names are unique, each band kind appears at most once, and every data link,
// band and field expression points at something the template declares.
void ReportTemplateReader::checkReferences(const ReportTemplate& report) {
    // One set holds band and object names together, so an object may share its name with no band
    // and with no object in any band.
    QSet<QString> names;
    QSet<QString> masterBands;
    int headers = 0, footers = 0;
    for (const ReportBand& band : report.bands) {
        if (names.contains(band.name)) fail(QStringLiteral("the name \"%1\" is used twice").arg(band.name));
        names.insert(band.name);
        if (band.kind == ReportBand::Kind::PageHeader) ++headers;
        if (band.kind == ReportBand::Kind::Footer) ++footers;
        if (band.kind == ReportBand::Kind::MasterData) {
            if (!report.dataSets.contains(band.dataSet))
                fail(QStringLiteral("band \"%1\" uses the undeclared data set \"%2\"").arg(band.name, band.dataSet));
            masterBands.insert(band.name);
        }
    }
    // Each kind may appear at most once and may be missing: two data bands are rejected even on
    // different data sets.
    if (headers > 1 || footers > 1 || masterBands.size() > 1)
        fail(QStringLiteral("at most one page header, one master data band and one footer are allowed"));
    for (const ReportBand& band : report.bands) {
        // With at most one data band, a footer must name exactly that band.
        if (band.kind == ReportBand::Kind::Footer && !masterBands.contains(band.masterBand))
            fail(QStringLiteral("footer \"%1\" names no master data band").arg(band.name));
        for (const ReportObject& object : band.objects) {
            if (names.contains(object.name)) fail(QStringLiteral("the name \"%1\" is used twice").arg(object.name));
            names.insert(object.name);
            for (const TextPart& part : object.parts) {
                // Only field and sum parts name a data set; literal and variable parts are not
                // checked here.
                if ((part.kind == TextPart::Kind::Field || part.kind == TextPart::Kind::Sum) &&
                    !report.dataSets.contains(part.dataSet))
                    fail(QStringLiteral("object \"%1\" uses the undeclared data set \"%2\"").arg(object.name, part.dataSet));
                // A sum must name the data band; a header or footer name is rejected even though
                // it is a band.
                if (part.kind == TextPart::Kind::Sum && !masterBands.contains(part.band))
                    fail(QStringLiteral("object \"%1\" sums over \"%2\", which is no data band").arg(object.name, part.band));
            }
        }
    }
}
