// Demo data of the cloud database, made up from a seed: a company register,
// users, the update parameter and realistic fiscal documents (CF-e SAT sales
// and cancellations, NFC-e) for several months. The same options always give
// the same data, byte for byte; tests and benchmarks use it as their fixture
// factory.
#pragma once

#include "DeterministicRandom.h"
#include "SaleDocument.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace server::demo {

inline constexpr const char* kDemoUserEmail = "demo@qzt.example";
inline constexpr const char* kUpdateParameter = "P_VERATU";

struct DemoOptions {
    int companies = 6;        // companies in the register (M00)
    int docsPerMonth = 40;    // documents of a regular company in each month
    int months = 3;           // months with documents, ending with the default month
    std::uint64_t seed = 1;
    // The day the data is made; its previous month is the default month (the
    // client's default reference month). Defaults to today's local date.
    std::chrono::year_month_day referenceDate = today();
    // Bulk fixtures (load tests, benchmarks): unsigned one-line documents of
    // one or two items, a fraction of the size of the realistic ones.
    bool compact = false;

    static std::chrono::year_month_day today();
};

// What happens in the default month for one company.
enum class MonthPlan {
    Regular,             // docsPerMonth documents in an unbroken sequence
    GapsAndCancellation, // a few numbers missing, and one sale cancelled by the next number
    SingleDocument,      // exactly one document
    NoDocuments,         // none (the other months are regular)
};

struct DemoCompany {
    Issuer issuer;
    int tradeLine = 0;            // index into tradeLines(): what it sells
    bool nfce = false;            // issues NFC-e (AD_TIPO "1") instead of CF-e SAT
    bool inRegister = true;       // false for the one company that M00 does not hold
    bool seenByDemoUser = false;
    MonthPlan defaultMonthPlan = MonthPlan::Regular;
    std::int64_t firstNumber = 1; // number of its first document in the first month
};

// One row of QZT_SAD.
struct DemoDocument {
    std::string cnpj;       // AD_CNPJ
    std::string month;      // AD_DATA, yyMM
    double value = 0;       // AD_VALOR
    std::string id;         // AD_NUMERO: "CFe" + key, "CFeCanc" + key digits 5 to 44, or the NFC-e key
    std::string xml;        // AD_XML, UTF-8
    std::string number;     // AD_NUMEROCFE: nCFe (six digits) or nNF
    std::string series;     // AD_SERIE: the cash register of a CF-e, the series of an NFC-e
    std::string type;       // AD_TIPO: "1" NFC-e, "0" CF-e SAT
    std::string issueDate;  // AD_EMISSAO, yyyymmdd
    bool cancellation = false;
    std::string cancelledId; // AD_NUMERO of the sale a cancellation cancels
};

struct DemoParameter {
    std::string name;        // AP_PARAMETRO
    int integerValue = 0;    // AP_CONTEUDO_INT
    std::string textValue;   // AP_CONTEUDO_STR
    std::string description; // AP_DESCR
};

class DemoGenerator {
public:
    // Throws std::invalid_argument for options out of range.
    explicit DemoGenerator(const DemoOptions& options);

    const DemoOptions& options() const { return options_; }
    // The register's companies in order, then the one company M00 does not hold.
    const std::vector<DemoCompany>& companies() const { return companies_; }
    // yyMM of every month with documents, oldest first; the last is the default month.
    const std::vector<std::string>& months() const { return months_; }
    const std::string& defaultMonth() const { return months_.back(); }
    // (AU_EMAIL, AU_CNPJ) rows.
    std::vector<std::pair<std::string, std::string>> users() const;
    std::vector<DemoParameter> parameters() const;

    // Produces every document, month by month and company by company, each
    // company's in number order. Documents are made afresh on every call.
    void forEachDocument(const std::function<void(const DemoDocument&)>& sink) const;

private:
    DemoCompany makeCompany(int index, bool inRegister) const;
    void companyMonth(const DemoCompany& company, std::size_t companyIndex, std::size_t monthIndex,
                      const std::function<void(const DemoDocument&)>& sink) const;
    std::vector<int> missingPositions(int count) const;
    Sale makeSale(const DemoCompany& company, std::int64_t number, const IssueMoment& issued,
                  DeterministicRandom& random) const;

    DemoOptions options_;
    DeterministicRandom random_;
    std::vector<DemoCompany> companies_;
    std::vector<std::string> months_;
    std::vector<std::chrono::year_month> calendarMonths_;
};

}  // namespace server::demo
