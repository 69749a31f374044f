// Lays a template out into pages: the page header at the top of every page, the
// master data band once per row of its data link from the first row to the last,
// a new page when a band does not fit above the bottom margin, and the footer
// once after the last row when at least one row was printed.
#pragma once

#include <vector>

#include "PreparedPage.h"
#include "ReportTemplate.h"
#include "TfrxDBDataset.h"
#include "TfrxVariables.h"

class ReportBuilder {
public:
    ReportBuilder(const ReportTemplate& report, const TfrxVariables& variables,
                  std::vector<TfrxDBDataset*> links);

    // Raises Exception when a data link the template uses is not given.
    PreparedPages build();

private:
    struct SumSlot {
        QString band;
        QString dataSet;
        QString field;
        double total = 0;
    };

    const ReportBand* findBand(ReportBand::Kind kind) const;
    TfrxDBDataset* link(const QString& userName) const;
    void collectSums();
    void startPage();
    void ensureRoom(double height);
    void placeBand(const ReportBand& band);
    void addRowToSums(const ReportBand& band);
    QString textOf(const ReportObject& object) const;
    ReportValue valueOf(const TextPart& part) const;
    void printRows(const ReportBand& master);

    const ReportTemplate& report_;
    const TfrxVariables& variables_;
    std::vector<TfrxDBDataset*> links_;
    std::vector<SumSlot> sums_;
    PreparedPages pages_;
    double y_ = 0;        // where the next band goes on the current page
    double bodyTop_ = 0;  // just under the page header
};
