/*
 * Keeps one template, the variables and the data links, and builds pages with ReportBuilder. The
 * pages are held through a shared pointer to a const list, so each preparation creates a new list
 * rather than changing the one a preview may hold. LoadFromJson must succeed before PrepareReport,
 * ShowReport or a preview of newly prepared pages.
 */
#include "TfrxReport.h"

#include <QApplication>
#include <QFile>
#include <algorithm>

#include "ReportBuilder.h"
#include "ReportPreviewDialog.h"
#include "ReportTemplateReader.h"
#include "SysUtils.h"

TfrxReport::TfrxReport() = default;
TfrxReport::~TfrxReport() = default;

void TfrxReport::LoadFromFile(const QString& FileName) {
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(FileName, file.errorString()));
    LoadFromJson(file.readAll());
}

void TfrxReport::LoadFromResource(const QString& ResourceName) {
    // "forms/a.json" becomes ":/forms/a.json"; a name that already starts with ":" is used
    // unchanged.
    LoadFromFile(ResourceName.startsWith(QLatin1Char(':')) ? ResourceName : QStringLiteral(":/") + ResourceName);
}

void TfrxReport::LoadFromJson(const QByteArray& json) {
    // read raises before the assignment, so on failure both template_ and loaded_ stay as they
    // were.
    template_ = ReportTemplateReader::read(json);
    loaded_ = true;
}

void TfrxReport::AddDataSet(TfrxDBDataset* DataSet) {
    // Null links and links already added are ignored; the rest keep the order they were added in.
    if (DataSet && std::find(dataSets_.begin(), dataSets_.end(), DataSet) == dataSets_.end())
        dataSets_.push_back(DataSet);
}

void TfrxReport::PrepareReport(bool ClearLastReport) {
    if (!loaded_) throw Exception(QStringLiteral("The report has no template"));
    PreparedPages pages = ReportBuilder(template_, variables_, dataSets_).build();
    if (!ClearLastReport && !pages_->empty()) {
        // The old list is const and may be shared, so the pages are joined in a copy.
        PreparedPages joined = *pages_;
        for (PreparedPage& page : pages) joined.push_back(std::move(page));
        pages = std::move(joined);
    }
    // A new list: a preview still showing the old pages keeps them.
    pages_ = std::make_shared<const PreparedPages>(std::move(pages));
}

void TfrxReport::ShowReport(bool ClearLastReport) {
    PrepareReport(ClearLastReport);
    ShowPreparedReport();
}

void TfrxReport::ShowPreparedReport() {
    // The dialog works on this report and exec blocks until it closes.
    ReportPreviewDialog preview(this, QApplication::activeWindow());
    preview.exec();
}
