// E-mail identification and the company list against the real server with a
// database whose users, companies and documents each test states itself.
#include <QApplication>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "TDateEdit.h"
#include "TDSRestConnection.h"
#include "TListView.h"
#include "TMemo.h"
#include "TStrings.h"
#include "UnMain.h"

namespace {

// Three CNPJs that have trade names in M00 and documents in QZT_SAD. A fourth, 44444444000144, is
// given to the first user in SetUp but has neither, so it shows up only in that user's own CNPJ
// list.
const char* kCnpjA = "11111111000111";
const char* kCnpjB = "22222222000122";
const char* kCnpjC = "33333333000133";

// Builds one INSERT that uses a recursive common table expression to make rows numbered first to
// first+count-1 for the given CNPJ and month code. The number is zero-padded to six digits into
// AD_NUMEROCFE and spliced into AD_NUMERO, so each row is distinct. Example: first 1, count 3
// gives x = 1, 2, 3 and AD_NUMEROCFE 000001, 000002, 000003. With count 0 the anchor row x = first
// is still inserted.
std::string InsertDocuments(const std::string& cnpj, const std::string& month, int count, int first = 1) {
    return "INSERT INTO QZT_SAD (AD_CNPJ, AD_DATA, AD_VALOR, AD_NUMERO, AD_XML, AD_NUMEROCFE, AD_SERIE, AD_TIPO, "
           "AD_EMISSAO) WITH RECURSIVE n(x) AS (SELECT " + std::to_string(first) +
           " UNION ALL SELECT x + 1 FROM n WHERE x < " + std::to_string(first + count - 1) +
           ") SELECT '" + cnpj + "', '" + month +
           "', 10.5, 'CFe3525031111111100011159000000001' || printf('%06d', x) || '1234561', "
           "CAST('<CFe/>' AS BLOB), printf('%06d', x), '001', '0', '20250315' FROM n;";
}

// A database with three users' companies, trade names and March 2025 documents.
class Identity : public ::testing::Test {
protected:
    // Builds each test's data in order: empty the three tables, fill them, start the server on
    // that database file, then open the windows against the server's port. This way the server
    // sees only the rows stated here.
    void SetUp() override {
        db_ = std::make_unique<TestDatabase>(TestOptions());
        // Empties the user, company and document tables first, so that only the rows inserted
        // below exist.
        db_->Exec("DELETE FROM QZT_SADu; DELETE FROM M00; DELETE FROM QZT_SAD;");
        // Ana owns three CNPJs in this insertion order, and the last of them has no company and no
        // documents. The apostrophe in o'neil is doubled, as SQL string quoting requires.
        db_->Exec(std::string("INSERT INTO QZT_SADu (AU_EMAIL, AU_CNPJ) VALUES ('ana@exemplo.com.br', '") + kCnpjA +
                  "'), ('ana@exemplo.com.br', '" + kCnpjB + "'), ('ana@exemplo.com.br', '44444444000144'),"
                  " ('o''neil@exemplo.com', '" + kCnpjC + "');");
        // CNPJ B gets two M00 rows, so it later yields two company rows that share one count. In
        // CompanyListShowsCountsAndNames the accented letters stay as stored while the rest of
        // each name is upper-cased.
        db_->Exec(std::string("INSERT INTO M00 (M00_FANT, M00_CNPJ) VALUES ('padaria são joão', '") + kCnpjA +
                  "'), ('Mercado Bom Preço', '" + kCnpjB + "'), ('Mercado Bom Preco Filial', '" + kCnpjB +
                  "'), ('Loja da Esquina', '" + kCnpjC + "');");
        // In month 2503, A, B and C have 1, 1500 and 2 documents, which covers both the singular
        // "XML" and the plural "XMLs". A also has 7 documents in 2502, which only
        // CompanyWithoutDocumentsHasAnEmptyCount selects.
        db_->Exec(InsertDocuments(kCnpjA, "2503", 1) + InsertDocuments(kCnpjB, "2503", 1500) +
                  InsertDocuments(kCnpjC, "2503", 2) + InsertDocuments(kCnpjA, "2502", 7));
        server_ = std::make_unique<testsupport::ServerProcess>(
            testsupport::ServerProcess::ExistingDatabase{db_->path()});
        windows_ = std::make_unique<Windows>(server_->port());
        // The date field chooses the month whose documents are counted; 15 March 2025 selects the
        // 2503 rows.
        FmMain->DateEdit1->setDate(QDate(2025, 3, 15));
    }

    // Sets the text and calls the field's exit handler directly, so the check runs without the
    // window being shown or focused.
    void Identify(const QString& text) {
        FmMain->Edit_Email->setText(text);
        FmMain->Edit_EmailExit(FmMain->Edit_Email);
    }

    // Reads the CNPJ memo line by line. The exit handler fills this list, and Button1Click reads
    // it.
    QStringList CnpjList() const {
        QStringList lines;
        const TStrings& l = FmMain->Memo_ListaDeCNPJ->Lines();
        for (int i = 0; i < l.Count(); ++i) lines << l.Strings(i);
        return lines;
    }

    // Collects one named data column from each company row, in display order.
    QStringList Rows(const char* name) const {
        QStringList values;
        for (int i = 0; i < FmMain->ListView_empresa->Items().Count(); ++i)
            values << FmMain->ListView_empresa->Items()[i].Data(QString::fromLatin1(name));
        return values;
    }

    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<testsupport::ServerProcess> server_;
    std::unique_ptr<Windows> windows_;
};

}  // namespace

// Pins the validator's answer for each input. Blank-only text is refused, as are forms with
// nothing before the @. Surrounding blanks on an address are accepted, and upper case is accepted.
// The all-digit entry passes only when it has no blank on either side.
TEST(ValidarEMail, FormOfTheAddress) {
    struct Case {
        const char* text;
        bool valid;
    };
    const Case cases[] = {
        {"   ", false},
        {"semarroba.com", false},
        {"@dominio.com", false},
        {"  @dominio.com", false},
        {"a@xy.", true},
        {"a@x.com", false},
        {"a@semponto", false},
        {"a@", false},
        {"a@@b.com", true},
        {"a@@.com", false},
        {"  ana@exemplo.com  ", true},
        {"ANA@EXEMPLO.COM", true},
        {"40736095", true},
        {" 40736095", false},
        {"40736095 ", false},
        {"admin@qzt-xml.invalid ", true},
    };
    // Each failing case prints its own input text, so the row at fault can be seen.
    for (const Case& c : cases) EXPECT_EQ(ValidarEMail(QString::fromUtf8(c.text)), c.valid) << c.text;
    // The administrator address must pass validation and be stored in lower case, because
    // identifying by access code writes it into the field.
    EXPECT_TRUE(ValidarEMail(EmailAdministrador));
    EXPECT_EQ(EmailAdministrador, LowerCase(EmailAdministrador));
}

// CNPJs appear in the order their QZT_SADu rows were inserted, including 44444444000144, which has
// no company. memo3 stays hidden for an ordinary user.
TEST_F(Identity, UserLookupFillsTheCnpjListInRowOrder) {
    ModalScript script;
    Identify(QStringLiteral("ana@exemplo.com.br"));
    EXPECT_TRUE(script.Messages().isEmpty());
    EXPECT_EQ(CnpjList(), (QStringList{kCnpjA, kCnpjB, "44444444000144"}));
    EXPECT_FALSE(FmMain->memo3->isVisibleTo(FmMain));
}

// An unknown address raises one message and clears the field, but the three-line list from the
// earlier identification is left untouched. The next known address then replaces that list
// completely.
TEST_F(Identity, UnknownAddressIsToldAndKeepsTheEarlierList) {
    ModalScript script;
    Identify(QStringLiteral("ana@exemplo.com.br"));
    Identify(QStringLiteral("ninguem@exemplo.com"));
    EXPECT_EQ(script.Messages(), QStringList{QStringLiteral("Email não localizado !")});
    EXPECT_TRUE(FmMain->Edit_Email->text().isEmpty());
    EXPECT_EQ(CnpjList().size(), 3);
    Identify(QStringLiteral("o'neil@exemplo.com"));  // the quote is doubled inside the statement
    EXPECT_EQ(CnpjList(), QStringList{kCnpjC});
}

// A malformed address raises one message, clears the field and fills no list. The blank-only entry
// afterwards raises no second message.
TEST_F(Identity, InvalidAddressIsToldWithoutQuery) {
    ModalScript script;
    Identify(QStringLiteral("semarroba"));
    EXPECT_EQ(script.Messages(), QStringList{QStringLiteral("Email inválido !")});
    EXPECT_TRUE(FmMain->Edit_Email->text().isEmpty());
    EXPECT_TRUE(CnpjList().isEmpty());
    Identify(QStringLiteral("   "));  // blanks only: nothing at all
    EXPECT_EQ(script.Messages().size(), 1);
}

// The access code is replaced in the field by the administrator address. The list then holds every
// CNPJ that has documents, in ascending order, and memo3 becomes visible so a later listing can
// log each company.
TEST_F(Identity, AccessCodeStandsForTheAdministrator) {
    ModalScript script;
    Identify(CodigoAcessoAdministrador);
    EXPECT_TRUE(script.Messages().isEmpty());
    EXPECT_EQ(FmMain->Edit_Email->text(), EmailAdministrador);
    EXPECT_EQ(CnpjList(), (QStringList{kCnpjA, kCnpjB, kCnpjC})) << "every CNPJ with documents, ascending";
    EXPECT_TRUE(FmMain->memo3->isVisibleTo(FmMain));
    FmMain->Button1Click(FmMain->Button1);
    // The count line, then one line per company in row order (the order of the
    // grouped result), each CNPJ, "-" and the trade name as stored.
    QStringList log = FmMain->memo3->toPlainText().split(QLatin1Char('\n'));
    // There is one count line plus four company lines, because CNPJ B contributes one line for
    // each of its two trade names.
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(log.takeFirst(), QStringLiteral("Quantidade de empresas: 4"));
    QStringList expected;
    for (int i = 0; i < FmMain->ListView_empresa->Items().Count(); ++i)
        expected << FmMain->ListView_empresa->Items()[i].Data("Text2") + QLatin1Char('-');
    // Each log line must start with the CNPJ of the list row in the same position. This ties the
    // log order to the row order without fixing what that order is.
    for (int i = 0; i < log.size(); ++i) EXPECT_TRUE(log[i].startsWith(expected[i])) << log[i].toStdString();
    // Once sorted, the lines are compared with the trade names exactly as stored, which keep their
    // original case, unlike the upper-cased Text1 column.
    log.sort();
    EXPECT_EQ(log, (QStringList{QString::fromUtf8("%1-padaria são joão").arg(kCnpjA),
                                QString::fromUtf8("%1-Mercado Bom Preco Filial").arg(kCnpjB),
                                QString::fromUtf8("%1-Mercado Bom Preço").arg(kCnpjB),
                                QString::fromUtf8("%1-Loja da Esquina").arg(kCnpjC)}));
}

// Uses real focus. The address typed in upper case is checked when focus moves to the button, and
// it still finds ana's three CNPJs.
TEST_F(Identity, LeavingTheFieldForAButtonRunsTheCheck) {
    ModalScript script;
    FmMain->show();
    QApplication::processEvents();
    FmMain->activateWindow();
    FmMain->Edit_Email->setFocus();
    QTest::keyClicks(FmMain->Edit_Email, QStringLiteral("ANA@exemplo.com.br"));
    FmMain->Button1->setFocus(Qt::TabFocusReason);
    // Several passes let the queued focus events be delivered before the list is read.
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    EXPECT_EQ(CnpjList().size(), 3);
}

// The click has to work on the list that the exit check fills from the freshly typed address:
// three CNPJs, three company rows and no message.
TEST_F(Identity, ClickingTheButtonStraightFromTheFieldListsTheNewAddressCompanies) {
    ModalScript script;
    FmMain->show();
    QApplication::processEvents();
    FmMain->activateWindow();
    FmMain->Edit_Email->setFocus();
    QTest::keyClicks(FmMain->Edit_Email, QStringLiteral("ana@exemplo.com.br"));
    // Press and release arrive together: the field's check runs before the click.
    QTest::mouseClick(FmMain->Button1, Qt::LeftButton);
    for (int i = 0; i < 10; ++i) QApplication::processEvents();
    EXPECT_TRUE(script.Messages().isEmpty()) << script.Messages().join('|').toStdString();
    EXPECT_EQ(CnpjList().size(), 3);
    EXPECT_EQ(FmMain->ListView_empresa->Items().Count(), 3);
}

// Adding kCnpjC to the memo by hand shows that Button1Click lists whatever CNPJs the memo holds.
// Four rows result: one each for A and C, two for B's two names, and none for 44444444000144,
// which has no M00 row.
TEST_F(Identity, CompanyListShowsCountsAndNames) {
    ModalScript script;
    Identify(QStringLiteral("ana@exemplo.com.br"));
    FmMain->Memo_ListaDeCNPJ->Lines().Add(kCnpjC);
    FmMain->Button1Click(FmMain->Button1);
    // Rows come in the order of the grouped result; compare as sets of rows.
    QStringList rows;
    for (int i = 0; i < FmMain->ListView_empresa->Items().Count(); ++i) {
        const auto& item = FmMain->ListView_empresa->Items()[i];
        rows << QStringList{item.Data("Text3"), item.Data("Text1"), item.Data("Text4"), item.Data("Text2"),
                            item.Data("Text6"), item.Data("Text7")}
                    .join(QLatin1Char('|'));
    }
    // Sorting makes the comparison independent of the order of the grouped result.
    rows.sort();
    // Text1 holds the upper-cased trade name. Text6 holds the count, with "XML" for exactly one
    // document and "XMLs" otherwise, so 1500 gives "1500 XMLs".
    const QStringList expected = {
        QString::fromUtf8("Empresa: |LOJA DA ESQUINA|CNPJ: |%1|2 XMLs|Ver detalhes").arg(kCnpjC),
        QString::fromUtf8("Empresa: |MERCADO BOM PRECO FILIAL|CNPJ: |%1|1500 XMLs|Ver detalhes").arg(kCnpjB),
        QString::fromUtf8("Empresa: |MERCADO BOM PREçO|CNPJ: |%1|1500 XMLs|Ver detalhes").arg(kCnpjB),
        QString::fromUtf8("Empresa: |PADARIA SãO JOãO|CNPJ: |%1|1 XML|Ver detalhes").arg(kCnpjA),
    };
    EXPECT_EQ(rows, expected);
    EXPECT_EQ(FmMain->memo3->toPlainText(), QStringLiteral("Quantidade de empresas: 4"));
    // After the fill, the first row is selected, the waiting panel is hidden, the progress bar
    // stands at the row count of 4, and the label still shows its waiting text.
    EXPECT_EQ(FmMain->ListView_empresa->ItemIndex(), 0);
    EXPECT_FALSE(FmMain->Panel_Aviso->isVisibleTo(FmMain));
    EXPECT_EQ(FmMain->ProgressBar1->value(), 4);
    EXPECT_EQ(FmMain->Label_Aviso->text(), QStringLiteral("Aguarde..."));
}

// In February only A has documents (7). B's two rows get an empty count text rather than "0 XMLs".
TEST_F(Identity, CompanyWithoutDocumentsHasAnEmptyCount) {
    ModalScript script;
    FmMain->DateEdit1->setDate(QDate(2025, 2, 1));
    Identify(QStringLiteral("ana@exemplo.com.br"));
    FmMain->Button1Click(FmMain->Button1);
    QStringList counts = Rows("Text6");
    counts.sort();
    EXPECT_EQ(counts, (QStringList{QString(), QString(), QStringLiteral("7 XMLs")}));
}

// With no address, Button1Click only asks for one. With an address but no identification run, the
// CNPJ memo is empty: the list is cleared, no row is selected (-1) and the log reports 0.
TEST_F(Identity, EmptyFieldOrEmptyListListsNothing) {
    ModalScript script;
    FmMain->Button1Click(FmMain->Button1);
    EXPECT_EQ(script.Messages(), QStringList{QStringLiteral("Informe o email !")});
    FmMain->Edit_Email->setText(QStringLiteral("x@yz.com"));  // no identification ran: the list is empty
    FmMain->Button1Click(FmMain->Button1);
    EXPECT_EQ(FmMain->ListView_empresa->Items().Count(), 0);
    EXPECT_EQ(FmMain->ListView_empresa->ItemIndex(), -1);
    EXPECT_EQ(FmMain->memo3->toPlainText(), QStringLiteral("Quantidade de empresas: 0"));
}

// When the company statement fails after a good fill, the rows are dropped, but memo3 keeps the
// earlier count of 3, the panel is hidden and no message appears.
TEST_F(Identity, FailedCompanyStatementAfterAFillLeavesTheListEmpty) {
    ModalScript script;
    Identify(QStringLiteral("ana@exemplo.com.br"));
    FmMain->Button1Click(FmMain->Button1);
    ASSERT_EQ(FmMain->ListView_empresa->Items().Count(), 3);
    // Moving the connection to ClosedPort() makes the next company statement fail, as the emptied
    // list below shows.
    FmMain->DSRestConnection1->setPort(ClosedPort());
    FmMain->Button1Click(FmMain->Button1);
    EXPECT_EQ(FmMain->ListView_empresa->Items().Count(), 0);
    EXPECT_EQ(FmMain->memo3->toPlainText(), QStringLiteral("Quantidade de empresas: 3"));
    EXPECT_FALSE(FmMain->Panel_Aviso->isVisibleTo(FmMain));
    EXPECT_TRUE(script.Messages().isEmpty());
}
