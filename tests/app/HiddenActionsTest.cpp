// The two hidden test actions of the main window.
#include <QDir>
#include <gtest/gtest.h>

#include "AppTestSupport.h"
#include "SysUtils.h"
#include "TApplication.h"
#include "TDateEdit.h"
#include "TFDMemTable.h"
#include "TListView.h"
#include "TfrxReport.h"
#include "UnMain.h"

namespace {

// Builds one document row for CNPJ 11111111000111 in month 2503. numeroCfe is spliced in unquoted,
// so callers pass SQL text such as '', NULL or '123'.
std::string Document(const std::string& numero, const std::string& numeroCfe) {
    return "INSERT INTO QZT_SAD (AD_CNPJ, AD_DATA, AD_VALOR, AD_NUMERO, AD_XML, AD_NUMEROCFE, AD_SERIE, AD_TIPO,"
           " AD_EMISSAO) VALUES ('11111111000111', '2503', 1, '" + numero + "', X'3C612F3E', " + numeroCfe +
           ", '1', '0', '20250315');";
}

}  // namespace

// Rows inserted in descending number order come back ascending by AD_NUMERO, and only the first
// ten. CFe0999, whose number is NULL, comes first, and CFe1010 to CFe1012 fall past the limit.
// CFe0998, which has a number, and NFe0997 are absent.
TEST(HiddenActions, Button5FetchesUpToTenCfeWithoutANumberInIdOrder) {
    TestDatabase db(TestOptions());
    db.Exec("DELETE FROM QZT_SAD;");
    std::string inserts;
    for (int i = 12; i >= 1; --i) inserts += Document("CFe" + std::to_string(1000 + i), "''");
    inserts += Document("CFe0999", "NULL") + Document("CFe0998", "'123'") + Document("NFe0997", "''") +
               Document("cfe0996", "''");
    db.Exec(inserts);
    testsupport::ServerProcess server(testsupport::ServerProcess::ExistingDatabase{db.path()});
    Windows windows(server.port());
    FmMain->Button5Click(FmMain->Button5);
    TFDMemTable* t = FmMain->mem_ArquivosXML;
    QStringList ids;
    for (t->First(); !t->Eof(); t->Next()) ids << t->FieldByName(QStringLiteral("AD_NUMERO")).AsString();
    EXPECT_EQ(ids, (QStringList{"CFe0999", "CFe1001", "CFe1002", "CFe1003", "CFe1004", "CFe1005", "CFe1006",
                                "CFe1007", "CFe1008", "CFe1009"}));

    // With no matching rows, the table stays open with its twelve columns and no records.
    db.Exec("DELETE FROM QZT_SAD;");
    FmMain->Button5Click(FmMain->Button5);
    EXPECT_TRUE(t->Active());
    EXPECT_EQ(t->RecordCount(), 0);
    EXPECT_EQ(t->FieldCount(), 12);
}

// With no company row loaded, Button3 shows one message box and sets no report variable.
TEST(HiddenActions, Button3WithoutACompanyRowFailsBeforeAnything) {
    Windows windows(ClosedPort());
    ModalScript script;
    Application->Dispatch([] { FmMain->Button3Click(FmMain->Button3); });
    ASSERT_EQ(script.Messages().size(), 1);
    EXPECT_FALSE(FmMain->frxReport1->Variables().contains(QStringLiteral("EMPRESA_NOME")));
    EXPECT_EQ(script.Windows(), QStringList{"QMessageBox"});
}

TEST(HiddenActions, Button3WithoutTheFolderSetsTheVariablesAndShowsNoReport) {
    // Skipped where the root QZT folder exists, because the expected message is the failure to
    // create ArquivoTesteJSON().
    if (QDir(QDir::rootPath() + QStringLiteral("QZT")).exists()) GTEST_SKIP() << "the folder exists here";
    testsupport::ServerProcess server(TestOptions());
    Windows windows(server.port());
    FmMain->Edit_Email->setText(QString::fromLatin1(server::demo::kDemoUserEmail));
    FmMain->Edit_EmailExit(FmMain->Edit_Email);
    FmMain->Button1Click(FmMain->Button1);
    ASSERT_GT(FmMain->ListView_empresa->Items().Count(), 0);
    ModalScript script;
    Application->Dispatch([] { FmMain->Button3Click(FmMain->Button3); });
    ASSERT_EQ(script.Messages().size(), 1);
    EXPECT_EQ(script.Messages().at(0),
              QStringLiteral("Cannot create file \"%1\". No such file or directory").arg(ArquivoTesteJSON()));
    EXPECT_EQ(script.Windows(), QStringList{"QMessageBox"}) << "no preview";
    // The report variables are set from the first row's CNPJ and the upper-cased month text, both
    // quoted, before the file write fails. No preview window opens.
    EXPECT_EQ(FmMain->frxReport1->Variables().value(QStringLiteral("EMPRESA_CNPJ")),
              QuotedStr(FmMain->ListView_empresa->Items()[0].Data(QStringLiteral("Text2"))));
    EXPECT_EQ(FmMain->frxReport1->Variables().value(QStringLiteral("MES")),
              QuotedStr(UpperCase(FmMain->DateEdit1->Text())));
}
