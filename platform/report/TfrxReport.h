// The report component: a template, the variables, the data links, and the pages
// prepared from them, which it shows in a modal preview window.
#pragma once

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

#include "PreparedPage.h"
#include "ReportTemplate.h"
#include "TfrxDBDataset.h"
#include "TfrxVariables.h"

class TfrxReport {
public:
    TfrxReport();
    ~TfrxReport();
    TfrxReport(const TfrxReport&) = delete;
    TfrxReport& operator=(const TfrxReport&) = delete;

    // Both raise Exception when the template cannot be read; the report then keeps
    // the template it had.
    void LoadFromFile(const QString& FileName);
    // A template compiled into the program, e.g. ":/forms/frxReport1.json".
    void LoadFromResource(const QString& ResourceName);
    void LoadFromJson(const QByteArray& json);

    TfrxVariables& Variables() { return variables_; }
    const TfrxVariables& Variables() const { return variables_; }

    // Makes a data link available to the template under its UserName; not owned.
    void AddDataSet(TfrxDBDataset* DataSet);

    // Prepares the pages from the table's first row. ClearLastReport discards the
    // pages prepared before; otherwise the new pages follow them. Raises Exception
    // when no template is loaded or a data link the template uses is missing.
    void PrepareReport(bool ClearLastReport = true);
    // Prepares the report and shows it in the modal, maximised preview; returns
    // when the user closes the preview.
    void ShowReport(bool ClearLastReport = true);
    // Shows the pages prepared last.
    void ShowPreparedReport();

    const PreparedPages& preparedPages() const { return *pages_; }
    // The same pages, shared: whoever shows them keeps them as prepared, however
    // the report prepares again, and without a copy of a long report.
    std::shared_ptr<const PreparedPages> sharedPreparedPages() const { return pages_; }
    const ReportTemplate& reportTemplate() const { return template_; }
    // Paper, orientation and margins for the next preparation (the preview's page setup).
    void setPageSetup(const ReportPageSetup& page) { template_.page = page; }

private:
    ReportTemplate template_;
    bool loaded_ = false;
    TfrxVariables variables_;
    std::vector<TfrxDBDataset*> dataSets_;
    std::shared_ptr<const PreparedPages> pages_ = std::make_shared<const PreparedPages>();
};
