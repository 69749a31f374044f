/*
 * Checks the totals by CFOP. SomarTotaisPorCFOP_ToStrings sums the items of every document loaded
 * into a TACBrNFe into "CFOP=total" lines, in the order each CFOP first appears.
 * FormatarSaidaBonita turns those lines into "CFOP x: R$ …" display lines, and
 * ExecutarTotaisPorCFOP runs both steps from loaded files. _AcumularCFOP adds one amount to one
 * line. The fixture sets a Brazilian Portuguese locale before each test and restores the C locale
 * after it, because number formatting follows the active locale. fill rebuilds the documents for
 * each case from tables of Currency units.
 */
#include "UnMainTotaisCFOP.h"

#include "TStringList.h"

#include <QDir>

#include <gtest/gtest.h>

#include <limits>

namespace {
struct Item {
    const char* cfop;
    // Amounts are in Currency units, 10000 per one real, so 100000 is 10,00. Only vProd has to be
    // given.
    std::int64_t vProd, vDesc = 0, vFrete = 0, vSeg = 0, vOutro = 0;
};
using Doc = std::vector<Item>;

void fill(TACBrNFe& nfe, const std::vector<Doc>& docs) {
    // Clearing first lets one component serve every case in a loop.
    nfe.NotasFiscais.Clear();
    for (const Doc& doc : docs) {
        TNFe& target = nfe.NotasFiscais.Add().NFe;
        for (const Item& item : doc) {
            TProd& p = target.Det.New().Prod;
            p.setCFOP(QString::fromUtf8(item.cfop));
            p.vProd = Currency::FromUnits(item.vProd);
            p.vDesc = Currency::FromUnits(item.vDesc);
            p.vFrete = Currency::FromUnits(item.vFrete);
            p.vSeg = Currency::FromUnits(item.vSeg);
            p.vOutro = Currency::FromUnits(item.vOutro);
        }
    }
}

QStringList linesOf(const TStrings& list) {
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) out << list.Strings(i);
    return out;
}

class TotalsTest : public ::testing::Test {
protected:
    // In this locale the decimal sign is a comma and the grouping sign is a point.
    void SetUp() override { TFormatSettings::useLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)); }
    // Resetting the locale keeps later tests from inheriting this one's format.
    void TearDown() override { TFormatSettings::useLocale(QLocale::c()); }

    TACBrNFe nfe_;
};
}  // namespace

TEST_F(TotalsTest, TotalsListAndDisplayLines) {
    struct Case {
        const char* label;
        std::vector<Doc> docs;
        bool discount, charges;
        QStringList totals, display;
    };
    // Worked example for the first case: 5102 gets 100000 + 25000 = 125000 units, which is "12,5"
    // in the totals list and "R$ 12,50" on display. With charges asked for, 10000 − 1000 + 5000 +
    // 2000 + 3 = 16003 units. The totals list keeps that as "1,6003", while the display rounds it
    // to 1,60. Similarly, 50 units (0,005) shows as 0,01.
    const Case cases[] = {
        {"two documents, first occurrence order",
         {{{"5102", 100000}, {"5405", 10000}}, {{"5102", 25000}}}, true, false,
         {"5102=12,5", "5405=1"}, {"CFOP 5102: R$ 12,50", "CFOP 5405: R$ 1,00"}},
        {"discount subtracted", {{{"5102", 100000, 15000}}}, true, false, {"5102=8,5"}, {"CFOP 5102: R$ 8,50"}},
        {"discount ignored when not asked", {{{"5102", 100000, 15000}}}, false, false, {"5102=10"},
         {"CFOP 5102: R$ 10,00"}},
        {"discount larger than the value", {{{"5102", 10000, 25000}}}, true, false, {"5102=-1,5"},
         {"CFOP 5102: R$ -1,50"}},
        {"charges not counted by default", {{{"5102", 10000, 0, 5000, 2000, 3000}}}, true, false, {"5102=1"},
         {"CFOP 5102: R$ 1,00"}},
        {"charges added exactly when asked", {{{"5102", 10000, 1000, 5000, 2000, 3}}}, true, true,
         {"5102=1,6003"}, {"CFOP 5102: R$ 1,60"}},
        {"missing or blank CFOP", {{{"", 10000}, {" \t", 20000}}}, true, false, {"SEM_CFOP=3"},
         {"CFOP SEM_CFOP: R$ 3,00"}},
        {"blanks around a CFOP", {{{" 5102 ", 10000}, {"\n5102", 10000}}}, true, false, {"5102=2"},
         {"CFOP 5102: R$ 2,00"}},
        {"letter case shares a line, first spelling kept", {{{"a5102", 10000}}, {{"A5102", 20000}}}, true, false,
         {"a5102=3"}, {"CFOP a5102: R$ 3,00"}},
        {"accented letters fold too", {{{"ç", 10000}, {"Ç", 10000}}}, true, false, {"ç=2"},
         {"CFOP ç: R$ 2,00"}},
        {"510 and 5102 are different", {{{"5102", 10000}, {"510", 20000}}}, true, false, {"5102=1", "510=2"},
         {"CFOP 5102: R$ 1,00", "CFOP 510: R$ 2,00"}},
        {"half a cent rounds away from zero", {{{"5102", 50}}}, true, false, {"5102=0,005"},
         {"CFOP 5102: R$ 0,01"}},
        {"grouping", {{{"5102", 10000000000}}}, true, false, {"5102=1000000"}, {"CFOP 5102: R$ 1.000.000,00"}},
        {"a document without items adds nothing", {{}, {{"5405", 10000}}}, true, false, {"5405=1"},
         {"CFOP 5405: R$ 1,00"}},
        {"zero total", {{{"5102", 10000}, {"5102", -10000}}}, true, false, {"5102=0"}, {"CFOP 5102: R$ 0,00"}},
        {"a CFOP holding = loses no amount", {{{"51=02", 10000}, {"51=02", 20000}, {"51", 40000}}}, true, false,
         {"51=02=3", "51=4"}, {"CFOP 51=02: R$ 3,00", "CFOP 51: R$ 4,00"}},
        {"a CFOP ending in =", {{{"5102=", 10000}, {"5102=", 10000}}}, true, false, {"5102==2"},
         {"CFOP 5102=: R$ 2,00"}},
    };
    for (const Case& c : cases) {
        fill(nfe_, c.docs);
        TStringList totals;
        // Seeded lines that are absent from the expected output show that both destinations are
        // replaced, not appended to.
        totals.Add(QStringLiteral("earlier=1"));
        SomarTotaisPorCFOP_ToStrings(&nfe_, totals, c.discount, c.charges);
        EXPECT_EQ(linesOf(totals), c.totals) << c.label;
        TStringList display;
        display.Add(QStringLiteral("earlier"));
        FormatarSaidaBonita(totals, display);
        EXPECT_EQ(linesOf(display), c.display) << c.label;
    }
}

TEST_F(TotalsTest, NormalisedCFOPIsWrittenBackIntoTheDocuments) {
    // Item 0 has an empty CFOP, and item 1 is wrapped in blanks and a line break.
    fill(nfe_, {{{"", 1}, {" 5102\r\n", 1}, {"5405", 1}}});
    TStringList totals;
    SomarTotaisPorCFOP_ToStrings(&nfe_, totals, true, false);
    const TDetCollection& det = nfe_.NotasFiscais.Items(0).NFe.Det;
    EXPECT_EQ(det.Items(0).Prod.CFOP(), QStringLiteral("SEM_CFOP"));
    EXPECT_EQ(det.Items(1).Prod.CFOP(), QStringLiteral("5102"));
    EXPECT_EQ(det.Items(2).Prod.CFOP(), QStringLiteral("5405"));
}

TEST_F(TotalsTest, NoComponentOrNoDocumentEmptiesTheDestination) {
    TStringList totals;
    totals.Add(QStringLiteral("5102=1"));
    // A null component and a component with no documents both empty the destination; neither
    // leaves old lines behind.
    SomarTotaisPorCFOP_ToStrings(nullptr, totals, true, false);
    EXPECT_EQ(totals.Count(), 0);
    totals.Add(QStringLiteral("5102=1"));
    SomarTotaisPorCFOP_ToStrings(&nfe_, totals, true, false);
    EXPECT_EQ(totals.Count(), 0);

    TStringList lines;
    lines.Add(QStringLiteral("old"));
    ExecutarTotaisPorCFOP(&nfe_, lines);
    EXPECT_EQ(lines.Count(), 0);
}

TEST_F(TotalsTest, DestinationOwnerIsToldOnce) {
    fill(nfe_, {{{"5102", 1}, {"5405", 1}, {"5102", 1}}});
    TStringList totals;
    totals.Add(QStringLiteral("old"));
    int changes = 0;
    // Several lines are written, but the owner is told only once, which means the change happens
    // inside one update bracket.
    totals.OnChange = [&] { ++changes; };
    SomarTotaisPorCFOP_ToStrings(&nfe_, totals, true, false);
    EXPECT_EQ(changes, 1);

    TStringList display;
    int displayChanges = 0;
    display.OnChange = [&] { ++displayChanges; };
    FormatarSaidaBonita(totals, display);
    EXPECT_EQ(displayChanges, 1);
}

TEST_F(TotalsTest, TotalLeavingTheRangeRaisesAndClosesTheBracket) {
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::vector<std::vector<Doc>> overflowing = {
        {{{"5102", max}, {"5102", 1}}},                 // the running total
        {{{"5102", -max, 2}}},                          // the item value, vProd - vDesc
        {{{"5102", max, 0, 1}}},                        // the charges
    };
    for (const auto& docs : overflowing) {
        fill(nfe_, docs);
        TStringList totals;
        EXPECT_THROW(SomarTotaisPorCFOP_ToStrings(&nfe_, totals, true, true), ECurrencyRangeError);
        // The failure still closes the update bracket, so the list is not left waiting for an end.
        EXPECT_EQ(totals.UpdateCount(), 0);
    }
}

TEST_F(TotalsTest, AccumulateDirectly) {
    TStringList list;
    _AcumularCFOP(QString(), Currency::FromUnits(10000), list);
    EXPECT_EQ(list.Count(), 0);  // an empty CFOP is ignored

    list.Add(QStringLiteral("5102"));         // no "=": never a match
    list.Add(QStringLiteral("5405=abc"));     // a total that is not a number counts as zero
    _AcumularCFOP(QStringLiteral("5102"), Currency::FromUnits(10000), list);
    _AcumularCFOP(QStringLiteral("5405"), Currency::FromUnits(25000), list);
    _AcumularCFOP(QStringLiteral("5405"), Currency::FromUnits(1), list);
    // "5102" holds no "=", so it never matches and the amount goes to a new "5102=1" line at the
    // end. "5405=abc" starts from zero and then gets 25000 + 1 = 25001 units, which is 2,5001.
    EXPECT_EQ(linesOf(list), (QStringList{"5102", "5405=2,5001", "5102=1"}));
}

TEST_F(TotalsTest, DisplayOfLinesThatAreNotTotals) {
    TStringList src;
    for (const char* line : {"5102", "5405=abc", "=7", "6102=-0,004"}) src.Add(QString::fromLatin1(line));
    TStringList display;
    FormatarSaidaBonita(src, display);
    // A line without "=" shows an empty CFOP and zero. A total that rounds to zero shows as 0,00
    // with no minus sign.
    EXPECT_EQ(linesOf(display),
              (QStringList{"CFOP : R$ 0,00", "CFOP 5405: R$ 0,00", "CFOP : R$ 7,00", "CFOP 6102: R$ 0,00"}));
}

TEST_F(TotalsTest, UnderAPointDecimalLocale) {
    // Switching the locale mid-test is undone by TearDown like the Brazilian one.
    TFormatSettings::useLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    fill(nfe_, {{{"5102", 100000}, {"5405", 10000}}, {{"5102", 25000}}, {{"6102", 10000000000}}});
    TStringList totals;
    SomarTotaisPorCFOP_ToStrings(&nfe_, totals, true, false);
    EXPECT_EQ(linesOf(totals), (QStringList{"5102=12.5", "5405=1", "6102=1000000"}));
    TStringList display;
    FormatarSaidaBonita(totals, display);
    EXPECT_EQ(linesOf(display),
              (QStringList{"CFOP 5102: R$ 12.50", "CFOP 5405: R$ 1.00", "CFOP 6102: R$ 1,000,000.00"}));
}

TEST_F(TotalsTest, LoadedFilesEndToEnd) {
    const QDir data(QStringLiteral(QZT_NFE_DATA));
    // This file holds only CF-e SAT documents, which add no line; the memo is still emptied.
    nfe_.NotasFiscais.LoadFromFile(data.filePath(QStringLiteral("cfe-sat.xml")));
    TStringList memo;
    memo.Add(QStringLiteral("earlier run"));
    ExecutarTotaisPorCFOP(&nfe_, memo);
    EXPECT_EQ(memo.Count(), 0);  // a month with CF-e SAT only

    for (const char* file : {"nfce-nfeproc.xml", "nfe-alone.xml", "items-mixed.xml"})
        nfe_.NotasFiscais.LoadFromFile(data.filePath(QLatin1String(file)));
    ExecutarTotaisPorCFOP(&nfe_, memo);
    // The expected lines combine items from all three files, in the order each CFOP first appears.
    EXPECT_EQ(linesOf(memo), (QStringList{
                                 "CFOP 5102: R$ 21,00",   // 10.00 + 2.50 + (10.00 - 1.50)
                                 "CFOP 5405: R$ 5,00",    // 1.00 + 4.00
                                 "CFOP SEM_CFOP: R$ 5,00",
                                 "CFOP x5102a: R$ 0,30",
                                 "CFOP 510: R$ -1,00",
                                 "CFOP 5929: R$ 0,00",
                             }));
}
