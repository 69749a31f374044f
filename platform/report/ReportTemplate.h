// In-memory form of a report template: one page, its bands in order, and the
// objects of each band. Lengths are millimetres; places are measured from the
// band's top-left corner, and a band's left edge lies on the page's left margin.
#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <vector>

enum class HorizontalAlignment { Left, Center, Right };

struct ReportFont {
    QString family = QStringLiteral("Arial");
    double pointSize = 10;
    bool bold = false;

    bool operator==(const ReportFont&) const = default;
};

// How the values of a text object's expressions are shown. A null separator
// means the regional one.
struct DisplayFormat {
    bool isNumber = false;
    QString pattern;
    QChar decimalSeparator;
    QChar thousandSeparator;
};

// One run of a text object's text: literal text, or one bracketed expression.
struct TextPart {
    enum class Kind { Literal, Variable, Field, Sum };

    Kind kind = Kind::Literal;
    QString text;      // Literal: the text; Variable: the variable's name
    QString dataSet;   // Field, Sum: the data link's name in the report
    QString field;     // Field, Sum: the field's name
    QString band;      // Sum: the data band whose printed rows are summed
};

struct ReportObject {
    enum class Kind { Text, Line };

    QString name;
    Kind kind = Kind::Text;
    double left = 0, top = 0, width = 0, height = 0;
    // Text objects only.
    QString text;
    std::vector<TextPart> parts;  // `text` parsed at load time
    ReportFont font;
    HorizontalAlignment alignment = HorizontalAlignment::Left;
    bool wordWrap = true;
    bool clipped = true;
    DisplayFormat format;
};

struct ReportBand {
    enum class Kind { PageHeader, MasterData, Footer };

    QString name;
    Kind kind = Kind::PageHeader;
    double top = 0;     // place in the template; only the order counts when preparing
    double height = 0;
    QString dataSet;    // MasterData: the data link's name
    QString masterBand; // Footer: the data band it closes
    std::vector<ReportObject> objects;
};

struct ReportPageSetup {
    QString name;
    int paperSize = 9;         // 9 is A4
    double paperWidth = 210;   // the sheet in portrait
    double paperHeight = 297;
    bool landscape = false;
    double marginLeft = 10, marginRight = 10, marginTop = 10, marginBottom = 10;

    double pageWidth() const { return landscape ? paperHeight : paperWidth; }
    double pageHeight() const { return landscape ? paperWidth : paperHeight; }
};

struct ReportTemplate {
    QString name;
    QStringList dataSets;  // names of the data links the template uses
    ReportPageSetup page;
    std::vector<ReportBand> bands;
    double previewZoom = 1.0;
};
