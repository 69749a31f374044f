/*
 * Builds seed-determined demo data. The constructor checks the options, lists the months that end
 * with the month before the reference date, and makes companies + 1 companies; the last one is
 * outside the register. A CNPJ that repeats an earlier company's is drawn again. forEachDocument
 * walks months, then companies, and calls companyMonth for each pair. companyMonth forks a fresh
 * stream from the seed for each company and month, so documents are never stored and each call
 * reproduces them. companyMonth picks the month's plan, document numbers and times, builds sales
 * with makeSale, and turns them into CF-e or NFC-e rows, with an optional cancellation.
 */
#include "DemoGenerator.h"

#include "FiscalNumbers.h"
#include "FiscalXml.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <set>
#include <stdexcept>

namespace server::demo {

namespace {

using namespace std::chrono;

constexpr int kMaxMonths = 120;
// CF-e numbers have six digits: first numbers stay below this, and months
// times documents must leave room above it.
constexpr std::int64_t kMaxFirstNumber = 90000;
// The highest number is firstNumber + months × docsPerMonth − 1, at most 90000 + 900000 − 1 =
// 989999, which still has six digits.
constexpr std::int64_t kMaxSequence = 900000;
// The company outside the register gets at most this many documents, and only in the default
// month.
constexpr int kUnregisteredDocuments = 3;
// Issue times run from 07:00 to 21:00.
constexpr int kOpeningMinute = 7 * 60, kOpenMinutes = 14 * 60;

// Gives the year modulo 100 and the month, each padded to two digits: four characters plus the
// terminator fit in eight.
std::string yearMonthText(const year_month& month) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d%02u", static_cast<int>(month.year()) % 100,
                  static_cast<unsigned>(month.month()));
    return text;
}

// For example, 42 becomes "000042". Numbers of more than six digits are not cut.
std::string sixDigits(std::int64_t number) {
    char text[16];
    std::snprintf(text, sizeof text, "%06lld", static_cast<long long>(number));
    return text;
}

// Gives the total digit count; the caller makes the first digit nonzero and draws the rest.
int stateRegistrationDigits(const std::string& uf) {
    if (uf == "SP") return 12;
    if (uf == "MG") return 13;
    if (uf == "PR") return 10;
    return 8;
}

// Moment of the document at `position` of `count` in the month: spread over
// the month's days and, within a day, over the opening hours.
IssueMoment momentOf(const year_month& month, int position, int count, DeterministicRandom& random) {
    // The slot counts opening minutes across the whole month. For a 30-day month with count 40 and
    // position 10: slot = 10 × 30 × 840 / 40 = 6300, so day = 1 + 6300 / 840 = 8 and minute = 420
    // + 420 = 840, which is 14:00. Positions below count keep the day within the month.
    const int days = static_cast<int>(static_cast<unsigned>((month / last).day()));
    const std::int64_t slot = static_cast<std::int64_t>(position) * days * kOpenMinutes / std::max(count, 1);
    IssueMoment moment;
    moment.year = static_cast<int>(month.year());
    moment.month = static_cast<int>(static_cast<unsigned>(month.month()));
    moment.day = 1 + static_cast<int>(slot / kOpenMinutes);
    const int minute = kOpeningMinute + static_cast<int>(slot % kOpenMinutes);
    moment.hour = minute / 60;
    moment.minute = minute % 60;
    moment.second = static_cast<int>(random.between(0, 59));
    return moment;
}

// The result never passes 23:59 and never moves to the next day. For example, 23:50 plus 12
// minutes gives total 1442, which clamps to 23:59.
IssueMoment minutesLater(IssueMoment moment, int minutes) {
    const int total = moment.hour * 60 + moment.minute + minutes;
    moment.hour = std::min(total / 60, 23);
    moment.minute = total / 60 > 23 ? 59 : total % 60;
    return moment;
}

LineBreaks anyLineBreaks(DeterministicRandom& random) {
    switch (random.between(0, 2)) {
    case 0: return LineBreaks::None;
    case 1: return LineBreaks::Lf;
    default: return LineBreaks::CrLf;
    }
}

// Most sales have few items, some many.
int itemsOfASale(DeterministicRandom& random) {
    const int draw = static_cast<int>(random.between(1, 100));
    if (draw <= 30) return 1;
    if (draw <= 55) return 2;
    if (draw <= 75) return 3;
    if (draw <= 85) return 4;
    if (draw <= 93) return 5;
    return static_cast<int>(random.between(6, 9));
}

// In 30% of sales the exact total is handed over. Otherwise the total is rounded up to a multiple
// of the drawn note value. For example, 1234 with note 500 gives 1733 / 500 × 500 = 1500.
std::int64_t cashHanded(std::int64_t total, DeterministicRandom& random) {
    if (random.chance(30)) return total;
    const std::int64_t note = random.pick(std::vector<std::int64_t>{200, 500, 1000, 2000, 5000, 10000});
    return (total + note - 1) / note * note;
}

// The draw bands are 35, 25, 25 and 8 percent; the last band also takes the remainder when the
// total is at most 1000. Otherwise the sale is split: half the total, rounded down to a multiple
// of 100, goes first. For example, 2575 becomes 1200 + 1375. The amounts always add up to the
// total.
std::vector<Payment> payments(std::int64_t total, bool nfce, DeterministicRandom& random) {
    const int draw = static_cast<int>(random.between(1, 100));
    if (draw <= 35) return {{"01", cashHanded(total, random)}};
    if (draw <= 60) return {{"04", total}};
    if (draw <= 85) return {{"03", total}};
    if (draw <= 93 || total <= 1000) return {{nfce ? "17" : "10", total}};
    const std::int64_t cash = total / 2 / 100 * 100;
    return {{"01", cash}, {"03", total - cash}};
}

}  // namespace

// localtime_r fills the caller's own struct tm instead of shared static storage.
year_month_day DemoOptions::today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return year{local.tm_year + 1900} / month{static_cast<unsigned>(local.tm_mon + 1)} /
           day{static_cast<unsigned>(local.tm_mday)};
}

DemoGenerator::DemoGenerator(const DemoOptions& options) : options_(options), random_(options.seed) {
    if (options.companies < 1 || options.companies > 10000)
        throw std::invalid_argument("the demo needs from 1 to 10000 companies");
    if (options.docsPerMonth < 1 || options.months < 1 || options.months > kMaxMonths)
        throw std::invalid_argument("the demo needs at least one document per month and 1 to 120 months");
    if (static_cast<std::int64_t>(options.docsPerMonth) * options.months > kMaxSequence)
        throw std::invalid_argument("months times documents per month must stay within 900000 (six-digit numbers)");
    if (!options.referenceDate.ok()) throw std::invalid_argument("the reference date is not a valid date");

    // The default month is the month before the reference date. Counting `back` down lists the
    // months oldest first; with months = 3 that is default − 2, default − 1, default.
    const year_month defaultMonth = year_month{options.referenceDate.year(), options.referenceDate.month()} - std::chrono::months{1};
    for (int back = options.months - 1; back >= 0; --back) {
        calendarMonths_.push_back(defaultMonth - std::chrono::months{back});
        months_.push_back(yearMonthText(calendarMonths_.back()));
    }

    std::set<std::string> cnpjs;
    // The loop runs to `companies` inclusive; that last extra company is the one left out of the
    // register.
    for (int index = 0; index <= options.companies; ++index) {
        DemoCompany company = makeCompany(index, index < options.companies);
        // A repeated CNPJ would merge two companies; draw again (practically never happens).
        for (std::uint64_t retry = 1; cnpjs.count(company.issuer.cnpj); ++retry)
            company.issuer.cnpj = cnpjFromBase(random_.fork(retry * 7919 + static_cast<std::uint64_t>(index)).digits(8) + "0001");
        cnpjs.insert(company.issuer.cnpj);
        companies_.push_back(std::move(company));
    }
}

DemoCompany DemoGenerator::makeCompany(int index, bool inRegister) const {
    DeterministicRandom random = random_.fork(1000 + static_cast<std::uint64_t>(index));
    const CompanyProfile profile = companyProfile(index, random);
    DemoCompany company;
    Issuer& issuer = company.issuer;
    issuer.place = places()[static_cast<std::size_t>(profile.place)];
    // Eight base digits, the first nonzero, plus "0001" are passed to cnpjFromBase.
    issuer.cnpj = cnpjFromBase(std::to_string(random.between(1, 9)) + random.digits(7) + "0001");
    issuer.legalName = profile.legalName;
    issuer.tradeName = profile.tradeName;
    issuer.stateRegistration = std::to_string(random.between(1, 9)) + random.digits(stateRegistrationDigits(issuer.place.uf) - 1);
    issuer.street = random.pick(streets());
    issuer.streetNumber = std::to_string(random.between(10, 2999));
    issuer.district = random.pick(districts());
    issuer.cep = issuer.place.cepPrefix + random.digits(5);
    issuer.phone = issuer.place.areaCode + "3" + random.digits(7);
    issuer.satSerial = "23" + random.digits(7);
    // Compact fixtures carry no certificate text.
    issuer.certificate = options_.compact ? std::string() : random.base64(1190);
    company.tradeLine = profile.tradeLine;
    // Companies in places that issue SAT get CF-e; all others get NFC-e.
    company.nfce = !issuer.place.satState;
    company.inRegister = inRegister;
    // The demo user sees the first four register companies and the company outside the register.
    company.seenByDemoUser = index < 4 || !inRegister;
    company.firstNumber = random.between(1, kMaxFirstNumber);
    // The inRegister check keeps the extra company on the Regular plan even when its index happens
    // to be 2 or 3. That happens with two or three register companies.
    if (inRegister && index == 0) company.defaultMonthPlan = MonthPlan::GapsAndCancellation;
    if (inRegister && index == 2) company.defaultMonthPlan = MonthPlan::SingleDocument;
    if (inRegister && index == 3) company.defaultMonthPlan = MonthPlan::NoDocuments;
    return company;
}

// Every row uses the same demo email, one row per company the demo user sees.
std::vector<std::pair<std::string, std::string>> DemoGenerator::users() const {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const DemoCompany& company : companies_)
        if (company.seenByDemoUser) rows.emplace_back(kDemoUserEmail, company.issuer.cnpj);
    return rows;
}

std::vector<DemoParameter> DemoGenerator::parameters() const {
    return {{kUpdateParameter, 5, "https://downloads.qzt.example/QZT_XMLSAT.zip", "Versão 1.0 build 5"}};
}

// Positions in the default month's sequence whose numbers are left out; they
// never touch the cancelled sale (position 1), its cancellation (2) or the last document.
std::vector<int> DemoGenerator::missingPositions(int count) const {
    // With count 40 the missing positions are 11, 20 and 21; with 10 they are 3, 5 and 6; with 7,
    // only 5. Below 5 nothing is missing.
    if (count >= 10) return {count / 4 + 1, count / 2, count / 2 + 1};
    if (count >= 5) return {count - 2};
    return {};
}

Sale DemoGenerator::makeSale(const DemoCompany& company, std::int64_t number, const IssueMoment& issued,
                             DeterministicRandom& random) const {
    Sale sale;
    sale.number = number;
    sale.issued = issued;
    // Random codes have eight digits for NFC-e and six for CF-e.
    sale.randomCode = random.digits(company.nfce ? 8 : 6);
    if (random.chance(25)) sale.customerCpf = cpfFromBase(random.digits(9));
    const int itemCount = options_.compact ? static_cast<int>(random.between(1, 2)) : itemsOfASale(random);
    const std::vector<Product>& products = tradeLines()[static_cast<std::size_t>(company.tradeLine)].products;
    for (int i = 0; i < itemCount; ++i) {
        const std::size_t which = static_cast<std::size_t>(random.between(0, static_cast<std::int64_t>(products.size()) - 1));
        SaleItem item;
        item.product = products[which];
        item.code = std::to_string(1001 + which);
        // Weighed products carry no GTIN. Others build a code from 789, the first four CNPJ digits
        // and the last five of which × 37 padded to six digits. For example, which = 3 gives 111,
        // whose digits become "00111".
        item.ean = item.product.weighed ? "SEM GTIN" : ean13FromBase("789" + company.issuer.cnpj.substr(0, 4) + sixDigits(static_cast<std::int64_t>(which) * 37).substr(1));
        // Quantities have four decimals, so 10000 is one unit. Weighed items range from 0.15 to
        // 2.5; other items are 1 in 75% of cases, else 2 to 4.
        item.quantity = item.product.weighed ? random.between(15, 250) * 100 : (random.chance(75) ? 1 : random.between(2, 4)) * 10000;
        // Rounds half up to cents. For example, price 899 with quantity 1500 gives (1348500 +
        // 5000) / 10000 = 135.
        item.grossCents = (item.product.priceCents * item.quantity + 5000) / 10000;
        // In 8% of items, 5 to 15% of the gross is taken off, at least one cent.
        if (random.chance(8)) item.discountCents = std::max<std::int64_t>(1, item.grossCents * random.between(5, 15) / 100);
        sale.items.push_back(std::move(item));
    }
    // Payments are drawn only after all items, since they need the final total.
    sale.payments = payments(sale.totalCents(), company.nfce, random);
    return sale;
}

namespace {

DemoDocument cfeSaleDocument(const DemoCompany& company, const Sale& sale, const std::string& key, const XmlStyle& style,
                             DeterministicRandom& random) {
    DemoDocument document;
    document.cnpj = company.issuer.cnpj;
    document.month = sale.issued.yearMonth();
    document.value = static_cast<double>(sale.totalCents()) / 100.0;
    document.id = "CFe" + key;
    document.xml = cfeSaleXml(company.issuer, sale, key, style, random);
    document.number = sixDigits(sale.number);
    document.series = "001";
    document.type = "0";
    document.issueDate = sale.issued.date();
    return document;
}

DemoDocument nfceDocument(const DemoCompany& company, const Sale& sale, const XmlStyle& style, DeterministicRandom& random) {
    NfceKeyParts parts{company.issuer.place.stateCode, sale.issued.yearMonth(), company.issuer.cnpj,
                       company.issuer.nfceSeries, sale.number, 1, sale.randomCode};
    const std::string key = nfceAccessKey(parts);
    DemoDocument document;
    document.cnpj = company.issuer.cnpj;
    document.month = sale.issued.yearMonth();
    document.value = static_cast<double>(sale.totalCents()) / 100.0;
    document.id = key;
    document.xml = nfceXml(company.issuer, sale, key, style, random);
    document.number = std::to_string(sale.number);
    document.series = std::to_string(company.issuer.nfceSeries);
    document.type = "1";
    document.issueDate = sale.issued.date();
    return document;
}

std::string cfeKey(const DemoCompany& company, std::int64_t number, const IssueMoment& issued, const std::string& randomCode) {
    return cfeAccessKey({company.issuer.place.stateCode, issued.yearMonth(), company.issuer.cnpj,
                         company.issuer.satSerial, sixDigits(number), randomCode});
}

}  // namespace

void DemoGenerator::companyMonth(const DemoCompany& company, std::size_t companyIndex, std::size_t monthIndex,
                                 const std::function<void(const DemoDocument&)>& sink) const {
    const bool defaultMonth = monthIndex + 1 == months_.size();
    if (!company.inRegister && !defaultMonth) return;
    const MonthPlan plan = defaultMonth ? company.defaultMonthPlan : MonthPlan::Regular;
    if (plan == MonthPlan::NoDocuments) return;
    int count = company.inRegister ? options_.docsPerMonth : std::min(kUnregisteredDocuments, options_.docsPerMonth);
    if (plan == MonthPlan::SingleDocument) count = 1;

    // monthIndex is below 120, far under 2^20, so each company and month pair gets its own fork
    // key. For example, company 0 in month 2 gets 1048578.
    DeterministicRandom random = random_.fork((static_cast<std::uint64_t>(companyIndex + 1) << 20) + monthIndex);
    // Each month starts its numbers docsPerMonth after the previous month's start, even when that
    // month had fewer documents.
    const std::int64_t firstNumber = company.firstNumber + static_cast<std::int64_t>(monthIndex) * options_.docsPerMonth;
    const std::vector<int> missing = plan == MonthPlan::GapsAndCancellation ? missingPositions(count) : std::vector<int>{};
    // Needs at least 4 documents, and only CF-e companies get a cancellation; missingPositions
    // gives nothing below 5.
    const bool withCancellation = plan == MonthPlan::GapsAndCancellation && count >= 4 && !company.nfce;
    Sale cancelledSale;
    std::string cancelledKey;

    for (int position = 0; position < count; ++position) {
        // Skipped positions draw nothing from the stream and leave a gap in the numbers.
        if (std::find(missing.begin(), missing.end(), position) != missing.end()) continue;
        const std::int64_t number = firstNumber + position;
        // The order of draws from `random` fixes every later value. Reordering any draw in this
        // loop changes all the data that follows.
        const IssueMoment issued = momentOf(calendarMonths_[monthIndex], position, count, random);
        const XmlStyle style = options_.compact ? XmlStyle{LineBreaks::None, false} : XmlStyle{anyLineBreaks(random), true};
        // Position 2 cancels the sale kept from position 1 and takes position 2's number. Its time
        // is 2 to 12 minutes after that sale, not the slot from momentOf, although momentOf has
        // already drawn its second.
        if (withCancellation && position == 2) {
            const Cancellation cancellation{number, minutesLater(cancelledSale.issued, static_cast<int>(random.between(2, 12))),
                                            random.digits(6)};
            const std::string key = cfeKey(company, number, cancellation.issued, cancellation.randomCode);
            DemoDocument document;
            document.cnpj = company.issuer.cnpj;
            document.month = cancellation.issued.yearMonth();
            // The key's first four characters are dropped after "CFeCanc".
            document.id = "CFeCanc" + key.substr(4);
            document.xml = cfeCancellationXml(company.issuer, cancelledSale, cancelledKey, cancellation, key, style, random);
            document.number = sixDigits(number);
            document.series = "001";
            document.type = "0";
            document.issueDate = cancellation.issued.date();
            document.cancellation = true;
            document.cancelledId = "CFe" + cancelledKey;
            sink(document);
            continue;
        }
        Sale sale = makeSale(company, number, issued, random);
        // NFC-e sales return here, so they never reach the cancellation bookkeeping below.
        if (company.nfce) {
            sink(nfceDocument(company, sale, style, random));
            continue;
        }
        const std::string key = cfeKey(company, number, sale.issued, sale.randomCode);
        sink(cfeSaleDocument(company, sale, key, style, random));
        // Moved only after the sink has used the sale; the next iteration builds the cancellation
        // from it.
        if (withCancellation && position == 1) {
            cancelledSale = std::move(sale);
            cancelledKey = key;
        }
    }
}

// Months are the outer loop, so each month's documents of all companies come out before the next
// month starts.
void DemoGenerator::forEachDocument(const std::function<void(const DemoDocument&)>& sink) const {
    for (std::size_t month = 0; month < months_.size(); ++month)
        for (std::size_t company = 0; company < companies_.size(); ++company)
            companyMonth(companies_[company], company, month, sink);
}

}  // namespace server::demo
