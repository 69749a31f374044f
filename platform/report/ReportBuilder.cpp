#include "ReportBuilder.h"

#include "SysUtils.h"
#include "ValueFormatter.h"

namespace {
// Lengths are summed in floating point; this keeps 69 rows of 3.70 mm from
// missing a page by a rounding error.
constexpr double kToleranceMm = 1e-6;
}  // namespace

ReportBuilder::ReportBuilder(const ReportTemplate& report, const TfrxVariables& variables,
                             std::vector<TfrxDBDataset*> links)
    : report_(report), variables_(variables), links_(std::move(links)) {}

PreparedPages ReportBuilder::build() {
    for (const QString& name : report_.dataSets) link(name);  // every link must be there
    collectSums();
    startPage();
    const ReportBand* master = findBand(ReportBand::Kind::MasterData);
    if (master) printRows(*master);
    if (!pages_.empty()) pages_.back().objects.shrink_to_fit();
    return std::move(pages_);
}

const ReportBand* ReportBuilder::findBand(ReportBand::Kind kind) const {
    for (const ReportBand& band : report_.bands)
        if (band.kind == kind) return &band;
    return nullptr;
}

TfrxDBDataset* ReportBuilder::link(const QString& userName) const {
    for (TfrxDBDataset* candidate : links_)
        if (candidate && candidate->UserName == userName) return candidate;
    throw Exception(QStringLiteral("The data set \"%1\" is not linked to the report").arg(userName));
}

void ReportBuilder::collectSums() {
    for (const ReportBand& band : report_.bands)
        for (const ReportObject& object : band.objects)
            for (const TextPart& part : object.parts) {
                if (part.kind != TextPart::Kind::Sum) continue;
                bool known = false;
                for (const SumSlot& slot : sums_)
                    known = known || (slot.band == part.band && slot.dataSet == part.dataSet &&
                                      slot.field == part.field);
                if (!known) sums_.push_back(SumSlot{part.band, part.dataSet, part.field, 0});
            }
}

// A closed table or a missing source gives no rows: the page keeps its header alone.
void ReportBuilder::printRows(const ReportBand& master) {
    ReportDataSource* source = link(master.dataSet)->DataSource();
    if (!source || !source->isOpen()) return;
    int printed = 0;
    for (source->first(); !source->eof(); source->next()) {
        ensureRoom(master.height);
        placeBand(master);
        addRowToSums(master);
        ++printed;
    }
    if (printed == 0) return;
    for (const ReportBand& band : report_.bands) {
        if (band.kind == ReportBand::Kind::Footer && band.masterBand == master.name) {
            ensureRoom(band.height);
            placeBand(band);
        }
    }
}

void ReportBuilder::startPage() {
    // A finished page keeps no spare room: a report of thousands of pages
    // would otherwise hold up to as much again unused.
    if (!pages_.empty()) pages_.back().objects.shrink_to_fit();
    PreparedPage page;
    page.size = QSizeF(report_.page.pageWidth(), report_.page.pageHeight());
    pages_.push_back(std::move(page));
    y_ = report_.page.marginTop;
    if (const ReportBand* header = findBand(ReportBand::Kind::PageHeader)) placeBand(*header);
    bodyTop_ = y_;
}

// A band that does not fit above the bottom margin goes to a new page, unless the
// page holds nothing but its header: a band taller than a whole page is printed
// where it is (and cut at the paper's edge) instead of asking for pages forever.
void ReportBuilder::ensureRoom(double height) {
    const double limit = report_.page.pageHeight() - report_.page.marginBottom;
    if (y_ + height > limit + kToleranceMm && y_ > bodyTop_ + kToleranceMm) startPage();
}

void ReportBuilder::placeBand(const ReportBand& band) {
    PreparedPage& page = pages_.back();
    const double left = report_.page.marginLeft;
    for (const ReportObject& object : band.objects) {
        PreparedObject placed;
        placed.name = object.name;
        if (object.kind == ReportObject::Kind::Line) {
            placed.kind = PreparedObject::Kind::Line;
            placed.box = QRectF(left + object.left, y_ + object.top, object.width, 0);
        } else {
            placed.kind = PreparedObject::Kind::Text;
            placed.box = QRectF(left + object.left, y_ + object.top, object.width, object.height);
            placed.text = textOf(object);
            placed.font = object.font;
            placed.alignment = object.alignment;
            placed.wordWrap = object.wordWrap;
            placed.clipped = object.clipped;
        }
        page.objects.push_back(std::move(placed));
    }
    y_ += band.height;
}

void ReportBuilder::addRowToSums(const ReportBand& band) {
    for (SumSlot& slot : sums_) {
        if (slot.band != band.name) continue;
        const std::optional<ReportValue> value = link(slot.dataSet)->valueOf(slot.field);
        if (value) slot.total += ValueFormatter::numberOf(*value);
    }
}

QString ReportBuilder::textOf(const ReportObject& object) const {
    QString text;
    for (const TextPart& part : object.parts) {
        if (part.kind == TextPart::Kind::Literal) text += part.text;
        else text += ValueFormatter::format(valueOf(part), object.format);
    }
    return text;
}

// A field the table does not have shows as an empty text.
ReportValue ReportBuilder::valueOf(const TextPart& part) const {
    switch (part.kind) {
    case TextPart::Kind::Variable: return variables_.evaluate(part.text);
    case TextPart::Kind::Field:
        return link(part.dataSet)->valueOf(part.field).value_or(ReportValue::nullOf(ReportValue::Kind::Text));
    case TextPart::Kind::Sum:
        for (const SumSlot& slot : sums_)
            if (slot.band == part.band && slot.dataSet == part.dataSet && slot.field == part.field)
                return ReportValue::fromNumber(slot.total);
        break;
    case TextPart::Kind::Literal: return ReportValue::fromText(part.text);
    }
    return ReportValue::fromNumber(0);
}
