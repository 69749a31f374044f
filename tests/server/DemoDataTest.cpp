// The demo data: deterministic for a seed, well-formed documents whose keys,
// numbers and totals agree with their rows, and the special cases the client's
// edge cases need.
#include "DemoDatabaseWriter.h"
#include "DemoGenerator.h"
#include "FiscalNumbers.h"
#include "HttpTestClient.h"
#include "SelectCloudService.h"
#include "SqliteBackend.h"
#include "ServerTestDatabase.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

using namespace server::demo;
using namespace std::chrono;

namespace {

// The fixed seed and reference date make every run produce the same data. The defaults give 6
// companies, 40 documents per month and 3 months; with this date the months are 2412, 2501 and
// 2502.
DemoOptions fixedOptions(int companies = 6, int docsPerMonth = 40, int months = 3) {
    DemoOptions options;
    options.companies = companies;
    options.docsPerMonth = docsPerMonth;
    options.months = months;
    options.seed = 20250315;
    options.referenceDate = 2025y / March / 15d;
    return options;
}

// Copies the documents in generation order. The cancellation test relies on that order when it
// compares addresses within the vector.
std::vector<DemoDocument> allDocuments(const DemoGenerator& generator) {
    std::vector<DemoDocument> documents;
    generator.forEachDocument([&](const DemoDocument& document) { documents.push_back(document); });
    return documents;
}

// A parsed document with its elements' texts by local name, in document order.
class ParsedXml {
public:
    // XML_PARSE_NONET keeps the parser off the network. Malformed input leaves document_ null,
    // nothing is collected, and wellFormed() reports false. The unique_ptr frees the tree with
    // xmlFreeDoc.
    explicit ParsedXml(const std::string& xml)
        : document_(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "demo.xml", nullptr, XML_PARSE_NONET),
                    xmlFreeDoc) {
        if (document_) collect(xmlDocGetRootElement(document_.get()));
    }
    bool wellFormed() const { return document_ != nullptr; }
    // Dereferences the root without checking, so callers assert wellFormed() first.
    std::string rootName() const {
        return reinterpret_cast<const char*>(xmlDocGetRootElement(document_.get())->name);
    }
    // Unknown names return a function-local static empty vector, so the returned reference stays
    // valid.
    const std::vector<std::string>& all(const std::string& name) const {
        static const std::vector<std::string> none;
        auto found = texts_.find(name);
        return found == texts_.end() ? none : found->second;
    }
    // Returns the last text recorded under the name, or an empty string when the name never
    // occurs.
    std::string one(const std::string& name) const { return all(name).empty() ? "" : all(name).back(); }
    // Attributes are keyed "element@name". emplace keeps the first occurrence when an element name
    // repeats.
    std::string attribute(const std::string& element, const std::string& name) const {
        auto found = attributes_.find(element + "@" + name);
        return found == attributes_.end() ? "" : found->second;
    }

private:
    // Walks siblings and then recurses into their children, so texts_ lists elements in document
    // order. xmlNodeGetContent gives an element's whole text, descendants included. Both libxml
    // results are copies into std::string and are freed right after.
    void collect(xmlNode* node) {
        for (; node; node = node->next) {
            if (node->type != XML_ELEMENT_NODE) continue;
            const std::string name = reinterpret_cast<const char*>(node->name);
            xmlChar* content = xmlNodeGetContent(node);
            texts_[name].push_back(reinterpret_cast<const char*>(content));
            xmlFree(content);
            for (xmlAttr* attr = node->properties; attr; attr = attr->next) {
                xmlChar* value = xmlNodeListGetString(node->doc, attr->children, 1);
                attributes_.emplace(name + "@" + reinterpret_cast<const char*>(attr->name),
                                    reinterpret_cast<const char*>(value));
                xmlFree(value);
            }
            collect(node->children);
        }
    }

    std::unique_ptr<xmlDoc, void (*)(xmlDoc*)> document_;
    std::map<std::string, std::vector<std::string>> texts_;
    std::map<std::string, std::string> attributes_;
};

// Expects two decimal digits after the dot: "12.34" gives 12*100 + 34 = 1234.
std::int64_t cents(const std::string& amount) {
    const std::size_t dot = amount.find('.');
    return std::stoll(amount.substr(0, dot)) * 100 + std::stoll(amount.substr(dot + 1));
}

std::int64_t sumCents(const std::vector<std::string>& amounts) {
    std::int64_t sum = 0;
    for (const auto& amount : amounts) sum += cents(amount);
    return sum;
}

// Rounds to whole cents, half away from zero. 7.25 gives 725.0 + 0.5 = 725.5, truncated to 725;
// -1.5 gives -150.5, truncated to -150.
std::int64_t valueCents(double value) { return static_cast<std::int64_t>(value * 100.0 + (value < 0 ? -0.5 : 0.5)); }

// LEFT(RIGHT(AD_NUMERO,16),6) on the value blank-padded to its 50 characters.
std::string numberFromId(const std::string& id) {
    // Pads to 50 and takes six characters from index 34. A 47-character CFe id ("CFe" plus a
    // 44-digit key) puts index 34 on key index 31, the same window the sale test reads with
    // key.substr(31, 6).
    const std::string padded = id + std::string(50 - id.size(), ' ');
    return padded.substr(50 - 16, 6);
}

// The same seed must repeat every id, text and value in the same order. A different seed must
// already change the first document's XML.
TEST(DemoGenerator, GivesTheSameDataForTheSameSeedAndOtherDataForAnother) {
    const auto first = allDocuments(DemoGenerator(fixedOptions()));
    const auto again = allDocuments(DemoGenerator(fixedOptions()));
    ASSERT_EQ(first.size(), again.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i].id, again[i].id);
        EXPECT_EQ(first[i].xml, again[i].xml);
        EXPECT_EQ(first[i].value, again[i].value);
    }
    DemoOptions other = fixedOptions();
    other.seed = 7;
    EXPECT_NE(allDocuments(DemoGenerator(other)).front().xml, first.front().xml);
}

struct MonthCase {
    year_month_day referenceDate;
    std::vector<std::string> months;
};

// Names each case by its default month, the last in the list.
void PrintTo(const MonthCase& c, std::ostream* os) { *os << c.months.back(); }

class DefaultMonth : public testing::TestWithParam<MonthCase> {};

// The generator's months end with the default month, which is the month before the reference date.
// No document may fall outside those months.
TEST_P(DefaultMonth, IsTheMonthBeforeTheReferenceDate) {
    DemoOptions options = fixedOptions(2, 3, 3);
    options.referenceDate = GetParam().referenceDate;
    const DemoGenerator generator(options);
    EXPECT_EQ(generator.months(), GetParam().months);
    EXPECT_EQ(generator.defaultMonth(), GetParam().months.back());
    for (const auto& document : allDocuments(generator))
        EXPECT_NE(std::find(GetParam().months.begin(), GetParam().months.end(), document.month), GetParam().months.end());
}

// The day of the month does not matter: 1 January 2025 still gives 2410 to 2412. The last case
// crosses a century in the YYMM form, from 9911 to 0001.
INSTANTIATE_TEST_SUITE_P(Cases, DefaultMonth,
                         testing::Values(MonthCase{2025y / March / 15d, {"2412", "2501", "2502"}},
                                         MonthCase{2025y / January / 1d, {"2410", "2411", "2412"}},
                                         MonthCase{2024y / December / 31d, {"2409", "2410", "2411"}},
                                         MonthCase{2000y / February / 29d, {"9911", "9912", "0001"}}));

// The generator and its documents are built once for the whole suite and freed after it. Every
// test reads the same shared data and must not change it.
class DemoDocuments : public testing::Test {
protected:
    static void SetUpTestSuite() {
        generator_ = new DemoGenerator(fixedOptions());
        documents_ = new std::vector<DemoDocument>(allDocuments(*generator_));
    }
    static void TearDownTestSuite() {
        delete documents_;
        delete generator_;
    }
    // Throws when no company has the CNPJ, which fails the calling test instead of returning a
    // dangling reference.
    static const DemoCompany& company(const std::string& cnpj) {
        for (const auto& company : generator_->companies())
            if (company.issuer.cnpj == cnpj) return company;
        throw std::runtime_error("no company " + cnpj);
    }
    // The pointers point into documents_ and stay valid until TearDownTestSuite.
    static std::vector<const DemoDocument*> ofCompanyAndMonth(const DemoCompany& company, const std::string& month) {
        std::vector<const DemoDocument*> found;
        for (const auto& document : *documents_)
            if (document.cnpj == company.issuer.cnpj && document.month == month) found.push_back(&document);
        return found;
    }
    // Returns the first company with the plan, or throws if none has it.
    static const DemoCompany& withPlan(MonthPlan plan) {
        for (const auto& company : generator_->companies())
            if (company.defaultMonthPlan == plan) return company;
        throw std::runtime_error("no company with that plan");
    }

    static DemoGenerator* generator_;
    static std::vector<DemoDocument>* documents_;
};

// Both pointers stay null until SetUpTestSuite runs.
DemoGenerator* DemoDocuments::generator_ = nullptr;
std::vector<DemoDocument>* DemoDocuments::documents_ = nullptr;

// Checks field widths for every document. issueDate is 8 characters, and its characters 2 to 5 are
// the month: "20250215" gives "2502". The type is "1" for companies flagged nfce and "0"
// otherwise.
TEST_F(DemoDocuments, AreWellFormedAndFitTheirColumns) {
    for (const auto& document : *documents_) {
        const ParsedXml xml(document.xml);
        ASSERT_TRUE(xml.wellFormed()) << document.id;
        EXPECT_TRUE(isValidCnpj(document.cnpj)) << document.cnpj;
        EXPECT_LE(document.id.size(), 50u);
        EXPECT_LE(document.number.size(), 10u);
        EXPECT_LE(document.series.size(), 3u);
        EXPECT_EQ(document.issueDate.size(), 8u);
        EXPECT_EQ(document.issueDate.substr(2, 4), document.month);
        EXPECT_EQ(document.type, company(document.cnpj).nfce ? "1" : "0");
    }
}

// Checks CFe sales, which are type "0" and not cancellations. The id is "CFe" plus a key, and the
// key carries the month at 2–5, the CNPJ at 6–19, the fixed "59", nserieSAT at 22–30 and the
// number at 31–36. Payments minus change must equal the total: 50.00 paid with 7.50 change means a
// total of 42.50.
TEST_F(DemoDocuments, CfeSalesAgreeWithTheirKeysAndTotals) {
    int sales = 0;
    for (const auto& document : *documents_) {
        if (document.type != "0" || document.cancellation) continue;
        ++sales;
        const ParsedXml xml(document.xml);
        ASSERT_EQ(xml.rootName(), "CFe");
        ASSERT_EQ(document.id.substr(0, 3), "CFe");
        const std::string key = document.id.substr(3);
        EXPECT_TRUE(isValidAccessKey(key)) << key;
        EXPECT_EQ(xml.attribute("infCFe", "Id"), document.id);
        EXPECT_EQ(key.substr(6, 14), document.cnpj);
        EXPECT_EQ(key.substr(2, 4), document.month);
        EXPECT_EQ(key.substr(20, 2), "59");
        EXPECT_EQ(key.substr(31, 6), document.number);  // digits 32 to 37
        EXPECT_EQ(numberFromId(document.id), document.number);
        EXPECT_EQ(xml.one("nCFe"), document.number);
        EXPECT_EQ(xml.one("dEmi"), document.issueDate);
        EXPECT_EQ(xml.one("nserieSAT"), key.substr(22, 9));
        const std::int64_t total = cents(xml.one("vCFe"));
        EXPECT_EQ(total, valueCents(document.value));
        EXPECT_EQ(sumCents(xml.all("vItem")), total);
        EXPECT_EQ(xml.all("CFOP").size(), xml.all("vItem").size());
        EXPECT_EQ(sumCents(xml.all("vMP")) - cents(xml.one("vTroco")), total);
        EXPECT_FALSE(xml.all("cMP").empty());
    }
    EXPECT_GT(sales, 100);
}

// Here the id is the bare key, and only the Id attribute adds "NFe". The number is compared
// numerically because its padding in the key differs from the document's number.
TEST_F(DemoDocuments, NfceDocumentsAgreeWithTheirKeysAndTotals) {
    int nfce = 0;
    for (const auto& document : *documents_) {
        if (document.type != "1") continue;
        ++nfce;
        const ParsedXml xml(document.xml);
        ASSERT_EQ(xml.rootName(), "nfeProc");
        EXPECT_TRUE(isValidAccessKey(document.id)) << document.id;
        EXPECT_EQ(xml.attribute("infNFe", "Id"), "NFe" + document.id);
        EXPECT_EQ(xml.attribute("infNFe", "versao"), "4.00");
        EXPECT_EQ(xml.one("chNFe"), document.id);
        EXPECT_EQ(document.id.substr(20, 2), "65");
        EXPECT_EQ(std::stoll(document.id.substr(25, 9)), std::stoll(document.number));
        EXPECT_EQ(xml.one("nNF"), document.number);
        EXPECT_EQ(xml.one("serie"), document.series);
        const std::int64_t total = cents(xml.one("vNF"));
        EXPECT_EQ(total, valueCents(document.value));
        // vProd also appears in ICMSTot: items are all but the last.
        const auto& products = xml.all("vProd");
        // With items of 10.00 and 5.00, the totals vProd is 15.00. All vProd values sum to 30.00,
        // minus the last gives 15.00, which equals the last.
        EXPECT_EQ(sumCents(products) - cents(products.back()), cents(products.back()));
        EXPECT_EQ(cents(products.back()) - cents(xml.all("vDesc").back()), total);
    }
    EXPECT_GT(nfce, 50);
}

// Each cancellation carries its own number, one above the sale's, and names the sale in chCanc.
// The sale must come earlier in the same vector, which is what the address comparison checks.
TEST_F(DemoDocuments, CancellationNamesTheCancelledSaleAsTheClientReadsIt) {
    std::vector<const DemoDocument*> cancellations;
    for (const auto& document : *documents_)
        if (document.cancellation) cancellations.push_back(&document);
    ASSERT_FALSE(cancellations.empty());
    for (const DemoDocument* cancellation : cancellations) {
        const ParsedXml xml(cancellation->xml);
        ASSERT_EQ(xml.rootName(), "CFeCanc");
        EXPECT_NE(cancellation->id.find("CFeC"), std::string::npos);
        EXPECT_LE(cancellation->id.size(), 50u);
        EXPECT_EQ(numberFromId(cancellation->id), cancellation->number);  // a whole number: its own
        EXPECT_EQ(xml.attribute("infCFe", "chCanc"), cancellation->cancelledId);
        EXPECT_TRUE(isValidAccessKey(xml.attribute("infCFe", "Id").substr(3)));

        auto sale = std::find_if(documents_->begin(), documents_->end(),
                                 [&](const DemoDocument& d) { return d.id == cancellation->cancelledId; });
        ASSERT_NE(sale, documents_->end());
        EXPECT_LT(&*sale, cancellation);  // stored before its cancellation
        // The client takes six characters 42 places after the first "chCanc=".
        const std::size_t at = cancellation->xml.find("chCanc=");
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(cancellation->xml.substr(at + 42, 6), sale->number);
        EXPECT_EQ(std::stoll(cancellation->number), std::stoll(sale->number) + 1);
    }
}

// In the default month, the gaps company's numbers span three more values than it has documents:
// for example, 7 numbers spread over 1 to 10. That company also has a cancellation. The idle
// company has none in the default month but a full 40 in the first month. An unregistered company
// still has documents.
TEST_F(DemoDocuments, DefaultMonthHoldsTheSpecialCases) {
    const std::string month = generator_->defaultMonth();

    const auto gaps = ofCompanyAndMonth(withPlan(MonthPlan::GapsAndCancellation), month);
    std::set<std::int64_t> numbers;
    for (const auto* document : gaps) numbers.insert(std::stoll(document->number));
    const std::int64_t span = *numbers.rbegin() - *numbers.begin() + 1;
    EXPECT_EQ(span - static_cast<std::int64_t>(numbers.size()), 3);  // three numbers missing inside
    EXPECT_TRUE(std::any_of(gaps.begin(), gaps.end(), [](const DemoDocument* d) { return d->cancellation; }));

    EXPECT_EQ(ofCompanyAndMonth(withPlan(MonthPlan::SingleDocument), month).size(), 1u);
    const DemoCompany& idle = withPlan(MonthPlan::NoDocuments);
    EXPECT_TRUE(ofCompanyAndMonth(idle, month).empty());
    EXPECT_EQ(ofCompanyAndMonth(idle, generator_->months().front()).size(), 40u);

    const auto& companies = generator_->companies();
    const auto unregistered = std::find_if(companies.begin(), companies.end(), [](const DemoCompany& c) { return !c.inRegister; });
    ASSERT_NE(unregistered, companies.end());
    EXPECT_FALSE(ofCompanyAndMonth(*unregistered, month).empty());
    EXPECT_TRUE(unregistered->seenByDemoUser);
}

// Each document falls into exactly one bucket. CRLF is tested first because any CRLF text also
// contains LF.
TEST_F(DemoDocuments, ComeWithEveryLineBreakStyle) {
    int crlf = 0, lf = 0, oneLine = 0;
    for (const auto& document : *documents_) {
        if (document.xml.find("\r\n") != std::string::npos) ++crlf;
        else if (document.xml.find('\n') != std::string::npos) ++lf;
        else ++oneLine;
    }
    EXPECT_GT(crlf, 0);
    EXPECT_GT(lf, 0);
    EXPECT_GT(oneLine, 0);
}

// Trade names must include one with an apostrophe and one with a byte at or above 0x80. All five
// users share the demo email.
TEST_F(DemoDocuments, RegisterUsersAndParameterFollowTheClientsNeeds) {
    const auto& companies = generator_->companies();
    EXPECT_EQ(std::count_if(companies.begin(), companies.end(), [](const DemoCompany& c) { return c.inRegister; }), 6);
    EXPECT_TRUE(std::any_of(companies.begin(), companies.end(),
                            [](const DemoCompany& c) { return c.issuer.tradeName.find('\'') != std::string::npos; }));
    EXPECT_TRUE(std::any_of(companies.begin(), companies.end(), [](const DemoCompany& c) {
        return std::any_of(c.issuer.tradeName.begin(), c.issuer.tradeName.end(), [](char ch) { return ch & 0x80; });
    }));
    const auto users = generator_->users();
    EXPECT_EQ(users.size(), 5u);
    for (const auto& [email, cnpj] : users) EXPECT_EQ(email, kDemoUserEmail);
    const auto parameters = generator_->parameters();
    ASSERT_EQ(parameters.size(), 1u);
    EXPECT_EQ(parameters[0].name, "P_VERATU");
    EXPECT_EQ(parameters[0].integerValue, 5);
    EXPECT_FALSE(parameters[0].textValue.empty());
    EXPECT_FALSE(parameters[0].description.empty());
}

struct BadOptions {
    int companies, docsPerMonth, months;
};

void PrintTo(const BadOptions& c, std::ostream* os) {
    *os << c.companies << " companies " << c.docsPerMonth << " docs " << c.months << " months";
}

class DemoOptionLimits : public testing::TestWithParam<BadOptions> {};

// Each combination must throw from the constructor, before any data is generated.
TEST_P(DemoOptionLimits, AreRefused) {
    EXPECT_THROW(DemoGenerator(fixedOptions(GetParam().companies, GetParam().docsPerMonth, GetParam().months)),
                 std::invalid_argument);
}

// The cases cover zero companies, documents or months, too many companies or months, and 100000
// documents per month over 3 companies and 10 months.
INSTANTIATE_TEST_SUITE_P(Cases, DemoOptionLimits,
                         testing::Values(BadOptions{0, 10, 3}, BadOptions{10001, 10, 3}, BadOptions{3, 0, 3},
                                         BadOptions{3, 10, 0}, BadOptions{3, 10, 121}, BadOptions{3, 100000, 10}));

// Writes the file and regenerates with the same options, so the document counts must match. Each
// company's default month is then queried through the service with the client's statement. The
// added X_NUMERO column, index 12, must always be numeric, and for CFe ids it must equal column 8.
TEST(DemoDatabase, HoldsTheGeneratedRowsAndServesTheClientsStatements) {
    servertest::TemporaryFolder folder;
    const std::string path = folder.file("demo.sqlite");
    const DemoOptions options = fixedOptions(4, 12, 2);
    const DemoDatabaseSummary summary = writeDemoDatabase(path, options);
    const DemoGenerator generator(options);
    EXPECT_EQ(summary.documents, allDocuments(generator).size());
    EXPECT_EQ(summary.companies, 4u);
    EXPECT_EQ(summary.users, 5u);

    server::SqliteBackend database(path, 1);
    const server::SelectCloudService service(database, {});
    for (const DemoCompany& company : generator.companies()) {
        const auto reply = service.handle(
            "GET", testsupport::selectCloudTarget("SELECT *,LEFT(right(AD_NUMERO,16),6) as X_NUMERO FROM QZT_SAD where AD_CNPJ='" +
                                                  company.issuer.cnpj + "' AND AD_DATA='" + generator.defaultMonth() + "'"));
        ASSERT_EQ(reply.status, 200) << reply.body;
        const wire::DataSet set = testsupport::resultDataSets(reply.body).at(0);
        for (const auto& row : set.rows) {
            const std::string id = std::get<std::string>(row.at(4));
            const std::string number = std::get<std::string>(row.at(8));
            const std::string xNumber = std::get<std::string>(row.at(12));
            EXPECT_NO_THROW(std::stoll(xNumber)) << id;
            if (id.rfind("CFe", 0) == 0) {
                EXPECT_EQ(xNumber, number) << id;
            }
        }
    }
}

// An existing file must cause runtime_error and keep its content. No ".partial" file may be left
// next to it.
TEST(DemoDatabase, IsNeverWrittenOverAnExistingFile) {
    servertest::TemporaryFolder folder;
    const std::string path = folder.file("precious.sqlite");
    std::ofstream(path) << "keep me";
    EXPECT_THROW(writeDemoDatabase(path, fixedOptions(1, 1, 1)), std::runtime_error);
    std::ifstream in(path);
    std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(content, "keep me");
    EXPECT_FALSE(std::filesystem::exists(path + ".partial"));
}

// Flipping key character 10 by one step, with 9 wrapping to 0, must break validation.
TEST(FiscalNumbers, ComputeKnownCheckDigits) {
    EXPECT_EQ(cnpjFromBase("112223330001"), "11222333000181");
    EXPECT_EQ(cpfFromBase("529982247"), "52998224725");
    EXPECT_EQ(ean13FromBase("789100010010"), "7891000100103");
    EXPECT_TRUE(isValidCnpj("11222333000181"));
    EXPECT_FALSE(isValidCnpj("11222333000182"));
    const std::string key = cfeAccessKey({"35", "2503", "11222333000181", "000123456", "000120", "123456"});
    EXPECT_TRUE(isValidAccessKey(key));
    EXPECT_EQ(key.substr(31, 6), "000120");
    std::string broken = key;
    broken[10] = broken[10] == '9' ? '0' : static_cast<char>(broken[10] + 1);
    EXPECT_FALSE(isValidAccessKey(broken));
}

}  // namespace
