// The month report template over a small in-test table, with the data link and
// variables the main window sets.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "RowsDataSource.h"
#include "SysUtils.h"
#include "TfrxReport.h"

class MonthReportFixture : public ::testing::Test {
protected:
    void SetUp() override {
        // The template is loaded from a Qt resource.
        report.LoadFromResource(QStringLiteral(":/forms/frxReport1.json"));
        // Template objects are named after this link, as in "frxDBDataset1AD_VALOR".
        link.UserName = QStringLiteral("frxDBDataset1");
        for (const char* field : {"LANC", "AD_CNPJ", "AD_DATA", "AD_VALOR", "AD_NUMERO", "AD_XML", "AD_BAIXADO",
                                  "AD_ID", "AD_NUMEROCFE", "AD_SERIE", "AD_TIPO", "AD_EMISSAO", "virtualData"})
            link.FieldAliases << QStringLiteral("%1=%1").arg(QLatin1String(field));
        report.AddDataSet(&link);
        // QuotedStr makes each value a quoted text literal in the report's expressions.
        setVariable("EMPRESA_NOME", QStringLiteral("MERCADO MODELO"));
        setVariable("EMPRESA_CNPJ", QStringLiteral("12345678000195"));
        setVariable("MES", QStringLiteral("JUNHO/2025"));
        // Every test starts with an open, empty row source unless it sets rows of its own.
        setRows({});
    }

    void setVariable(const char* name, const QString& value) {
        report.Variables().SetVariable(QString::fromLatin1(name), QuotedStr(value));
    }

    void setRows(std::vector<RowsDataSource::Row> rows, bool open = true) {
        // The fixture owns the source so that it outlives every use by the link.
        source = std::make_unique<RowsDataSource>(std::move(rows), open);
        link.SetDataSource(source.get());
    }

    static RowsDataSource::Row document(const QString& numero, const QString& serie, ReportValue valor,
                                        const QString& data = QStringLiteral("15/06/2025")) {
        return {{QStringLiteral("virtualData"), text(data)},
                {QStringLiteral("AD_NUMEROCFE"), text(numero)},
                {QStringLiteral("AD_SERIE"), text(serie)},
                {QStringLiteral("AD_VALOR"), valor},
                {QStringLiteral("AD_NUMERO"), text(QStringLiteral("3525061234567800019565001000000") + numero)}};
    }

    // `count` documents numbered from 1, each worth 1.00.
    void setNumberedRows(int count) {
        std::vector<RowsDataSource::Row> rows;
        // Worked example: setNumberedRows(3) gives numbers "1", "2" and "3", each in series "1"
        // and worth 1.00.
        for (int i = 1; i <= count; ++i) rows.push_back(document(QString::number(i), QStringLiteral("1"), number(1)));
        setRows(std::move(rows));
    }

    const PreparedPages& prepare() {
        report.PrepareReport(true);
        return report.preparedPages();
    }

    // The texts of the objects from one template object on a page, in page order.
    static QStringList textsOf(const PreparedPage& page, const char* name) {
        QStringList texts;
        // Objects come back in page order, so a test can compare them with rows in order.
        for (const PreparedObject* o : page.objectsNamed(QString::fromLatin1(name))) texts << o->text;
        return texts;
    }

    TfrxReport report;
    TfrxDBDataset link;
    std::unique_ptr<RowsDataSource> source;
};
