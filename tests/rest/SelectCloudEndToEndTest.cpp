// SelectCloud through the proxy against the real qzt-cloud-server on loopback,
// serving a generated demo database.
#include "ClientClassesUnit1.h"
#include "DemoGenerator.h"
#include "ServerProcess.h"
#include "SysUtils.h"
#include "TDSRestProtocolException.h"
#include "TFDJSONDataSetsReader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>

using server::demo::DemoGenerator;
using server::demo::DemoOptions;

namespace {

// The test's generator and the server process are both built from these options, so they produce
// the same demo data.
DemoOptions demoOptions() {
    DemoOptions options;
    options.seed = 20250315;
    options.referenceDate = std::chrono::year{2025} / std::chrono::March / 15;
    return options;
}

class SelectCloudOnTheServer : public ::testing::Test {
protected:
    // A single server process serves the whole suite. It is started before the first test and
    // stopped after the last, so the tests share its state.
    static void SetUpTestSuite() { server_ = std::make_unique<testsupport::ServerProcess>(demoOptions()); }
    static void TearDownTestSuite() { server_.reset(); }

    SelectCloudOnTheServer() {
        connection_.setHost(QString::fromStdString(server_->host()));
        connection_.setPort(server_->port());
    }

    // The one data set of the reply, copied out before the proxy goes.
    wire::DataSet select(const QString& sql) {
        TServerMethods1Client proxy(&connection_);
        TFDJSONDataSets* list = proxy.SelectCloud(sql);
        // EXPECT is used here because ASSERT cannot leave a function that returns a value.
        EXPECT_EQ(TFDJSONDataSetsReader::GetListCount(list), 1) << sql.toStdString();
        // The data set is returned by value, so it stays valid after the proxy and its list are
        // gone.
        return TFDJSONDataSetsReader::GetListValue(list, 0);
    }

    static std::unique_ptr<testsupport::ServerProcess> server_;
    const DemoGenerator generator_{demoOptions()};
    TDSRestConnection connection_;
};

std::unique_ptr<testsupport::ServerProcess> SelectCloudOnTheServer::server_;

// std::get throws if the cell holds no text, which fails the test.
std::string textAt(const wire::Row& row, std::size_t column) { return std::get<std::string>(row.at(column)); }

TEST_F(SelectCloudOnTheServer, CompanyRegisterArrivesWithItsColumnsAndRows) {
    const wire::DataSet companies = select(QStringLiteral("SELECT M00_FANT, M00_CNPJ FROM M00 ORDER BY M00_CNPJ"));
    ASSERT_EQ(companies.columns.size(), 2u);
    EXPECT_EQ(companies.columns[0].name, "M00_FANT");
    EXPECT_EQ(companies.columns[1].name, "M00_CNPJ");
    // Only companies in the register are expected. Both maps are keyed by CNPJ, taken from column
    // 1 of each row, so missing, extra or renamed rows all break the equality.
    std::map<std::string, std::string> expected;
    for (const auto& company : generator_.companies())
        if (company.inRegister) expected[company.issuer.cnpj] = company.issuer.tradeName;
    std::map<std::string, std::string> received;
    for (const wire::Row& row : companies.rows) received[textAt(row, 1)] = textAt(row, 0);
    EXPECT_EQ(received, expected);
}

TEST_F(SelectCloudOnTheServer, QuotedValuesWithAccentsApostrophesAndFullStopsTravelIntact) {
    // Every trade name, put in the statement with the quoting rule, finds its own company.
    for (const auto& company : generator_.companies()) {
        // Companies outside the register have no M00 row, so there is nothing to find for them.
        if (!company.inRegister) continue;
        const QString name = QString::fromStdString(company.issuer.tradeName);
        const wire::DataSet found =
            select(QStringLiteral("SELECT M00_CNPJ FROM M00 WHERE M00_FANT = ") + QuotedStr(name));
        // Exactly one row per name shows that the quoted value reached the server unchanged.
        ASSERT_EQ(found.rows.size(), 1u) << company.issuer.tradeName;
        EXPECT_EQ(textAt(found.rows[0], 0), company.issuer.cnpj);
    }
    const wire::DataSet user =
        select(QStringLiteral("SELECT AU_CNPJ FROM QZT_SADu WHERE AU_EMAIL = ") + QuotedStr(server::demo::kDemoUserEmail));
    // The demo user's email should match one row per generated user.
    EXPECT_EQ(user.rows.size(), generator_.users().size());
}

TEST_F(SelectCloudOnTheServer, EveryPrintableCharacterInsideAValueTravelsThroughThePath) {
    // Bytes the path encoding leaves literal (quotes, brackets, angle brackets, "+", "&"...) and the ones it
    // escapes must all reach the server as written: a value made of them is compared, not refused.
    QString printable;
    // This builds the 95 printable ASCII bytes, 0x20 to 0x7E.
    for (char c = 0x20; c < 0x7F; ++c) printable += QLatin1Char(c);
    // The second value adds control bytes, and the third adds multi-byte UTF-8 up to four bytes
    // per character.
    for (const QString& value : {printable, QStringLiteral("a\tb\r\nc"), QStringLiteral("ação ☃ 😀")}) {
        const wire::DataSet found =
            select(QStringLiteral("SELECT M00_CNPJ FROM M00 WHERE M00_FANT = ") + QuotedStr(value));
        // No company has such a name. An empty result, rather than an error, shows the statement
        // arrived whole.
        EXPECT_TRUE(found.rows.empty()) << value.toStdString();
    }
}

TEST_F(SelectCloudOnTheServer, CountOfTheDefaultMonthMatchesTheDocumentsMade) {
    const auto& company = generator_.companies().front();
    int expected = 0;
    generator_.forEachDocument([&](const server::demo::DemoDocument& document) {
        // The expected count comes from the generator's own documents for the first company in the
        // default month.
        if (document.cnpj == company.issuer.cnpj && document.month == generator_.defaultMonth()) ++expected;
    });
    const wire::DataSet count = select(QStringLiteral("SELECT COUNT(*) FROM QZT_SAD WHERE AD_CNPJ = %1 AND AD_DATA = %2")
                                           .arg(QuotedStr(QString::fromStdString(company.issuer.cnpj)),
                                                QuotedStr(QString::fromStdString(generator_.defaultMonth()))));
    ASSERT_EQ(count.rows.size(), 1u);
    // COUNT(*) arrives as a 64-bit integer cell.
    EXPECT_EQ(std::get<std::int64_t>(count.rows[0].at(0)), expected);
}

TEST_F(SelectCloudOnTheServer, SessionIsKeptAcrossProxiesAndARefusedStatementRaises) {
    select(QStringLiteral("SELECT * FROM M00"));
    const QString session = connection_.SessionID();
    EXPECT_FALSE(session.isEmpty());
    // A second proxy on the same connection reuses the session the first call opened.
    select(QStringLiteral("SELECT * FROM M00"));
    EXPECT_EQ(connection_.SessionID(), session);

    TServerMethods1Client proxy(&connection_);
    try {
        // The DELETE is refused with an error status, so the message carries a server reason after
        // CRLF and the session is cleared.
        proxy.SelectCloud(QStringLiteral("DELETE FROM M00"));
        ADD_FAILURE() << "the server ran a DELETE";
    } catch (const TDSRestProtocolException& error) {
        EXPECT_GE(error.Status(), 400);
        EXPECT_THAT(error.Message().toStdString(), ::testing::HasSubstr(":\r\n"));
    }
    EXPECT_TRUE(connection_.SessionID().isEmpty());
}

}  // namespace
