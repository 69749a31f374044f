// The month download of one company against the real server: files written
// with their line breaks, read back, the log, the missing numbers and the report.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <array>
#include <cerrno>
#include <cstring>

#include "AppTestSupport.h"
#include "SysUtils.h"
#include "TDSRestConnection.h"
#include "TACBrNFe.h"
#include "TDateEdit.h"
#include "TFDMemTable.h"
#include "TListItemDrawable.h"
#include "TListView.h"
#include "TMemo.h"
#include "TfrxReport.h"
#include "UnMain.h"
#include "UnResumo.h"

namespace {

// The company id used for the user's link, the company row and every document row.
const char* kCnpj = "11111111000111";

// A CF-e sale whose number is `n`, in the given line-break style.
std::string SaleXml(int n, const std::string& br) {
    // Six zero-padded digits plus the terminator, e.g. 9 gives "000009".
    char number[8];
    std::snprintf(number, sizeof number, "%06d", n);
    // `br` separates four lines, so a document carries three breaks of that style, or none when
    // `br` is empty.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + br + "<CFe><infCFe versao=\"0.08\">" + br +
           "<ide><nserieSAT>900001234</nserieSAT><nCFe>" + number + "</nCFe><dEmi>20250315</dEmi></ide>" + br +
           "<det nItem=\"1\"><prod><CFOP>5102</CFOP><vItem>10.50</vItem></prod></det>" + br +
           "<total><vCFe>10.50</vCFe></total><pgto><MP><cMP>01</cMP><vMP>10.50</vMP></MP></pgto></infCFe></CFe>";
}

// Turns each byte into two upper-case hex digits, high nibble first, for an SQLite blob literal;
// "<a" gives "3C61".
std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::string InsertSale(int n, const std::string& br) {
    char key[64];
    // The id is a fixed 34-character prefix, the six-digit number and a fixed suffix, so for n = 5
    // characters 35 to 40 read "000005"; the downloaded file is named after this id.
    std::snprintf(key, sizeof key, "CFe3525031111111100011159900001234%06d1234561", n);
    // AD_DATA and AD_EMISSAO are the same for every row, so all five fall in the month the fixture
    // selects; the XML goes in as a blob and AD_NUMEROCFE as text.
    return "INSERT INTO QZT_SAD (AD_CNPJ, AD_DATA, AD_VALOR, AD_NUMERO, AD_XML, AD_NUMEROCFE, AD_SERIE, AD_TIPO, "
           "AD_EMISSAO) VALUES ('" + std::string(kCnpj) + "', '2503', 10.5, '" + key + "', X'" + Hex(SaleXml(n, br)) +
           "', '" + std::to_string(n) + "', '1', '0', '20250315');";
}

class Download : public ::testing::Test {
protected:
    void SetUp() override {
        db_ = std::make_unique<TestDatabase>(TestOptions());
        // The demo rows are removed so the user sees only this one company and its five documents.
        db_->Exec("DELETE FROM QZT_SADu; DELETE FROM M00; DELETE FROM QZT_SAD;");
        db_->Exec(std::string("INSERT INTO QZT_SADu VALUES ('ana@exemplo.com.br', '") + kCnpj + "');" +
                  "INSERT INTO M00 (M00_FANT, M00_CNPJ) VALUES ('Padaria d''Ana', '" + kCnpj + "');");
        // Numbers 5, 6, 9, 10 and 13 in the order the server keeps them.
        db_->Exec(InsertSale(9, "\n") + InsertSale(5, "\r\n") + InsertSale(13, "\r") + InsertSale(6, "") +
                  InsertSale(10, "\n"));
        // The server starts only after the edits, on the finished database file.
        server_ = std::make_unique<testsupport::ServerProcess>(
            testsupport::ServerProcess::ExistingDatabase{db_->path()});
        windows_ = std::make_unique<Windows>(server_->port());
        // The date picks the month, the email field's exit handler is run directly, and
        // Button1Click fills the company list the clicks below work on.
        FmMain->DateEdit1->setDate(QDate(2025, 3, 15));
        FmMain->Edit_Email->setText(QStringLiteral("ana@exemplo.com.br"));
        FmMain->Edit_EmailExit(FmMain->Edit_Email);
        FmMain->Button1Click(FmMain->Button1);
        ASSERT_EQ(FmMain->ListView_empresa->Items().Count(), 1);
    }

    // Fakes a click on the named drawable of row 0; "TextButton5" starts the download, while
    // another name such as "Text1" does nothing.
    void ClickButton(const char* object = "TextButton5") {
        TListItemDrawable drawable;
        drawable.Name = QString::fromLatin1(object);
        FmMain->ListView_empresa->setItemIndex(0);
        FmMain->ListView_EmpresaItemClickEx(FmMain->ListView_empresa, 0, QPointF(), &drawable);
    }

    // Members are destroyed in reverse order: the windows first, then the server process, then the
    // database folder it reads.
    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<testsupport::ServerProcess> server_;
    std::unique_ptr<Windows> windows_;
};

}  // namespace

TEST_F(Download, WritesReadsBackChecksNumbersAndShowsTheReport) {
    QTemporaryDir parent;
    // Missing parent folders are created with the folder.
    const QString folder = parent.filePath(QStringLiteral("nested/") + QString::fromLatin1(kCnpj));
    ModalScript script;
    // ClickButton returns only after the whole download, so the script must already hold the
    // answers: a folder for the file dialog, then closing the report preview.
    script.ChooseFile(folder).CloseWindow();
    ClickButton();
    EXPECT_EQ(script.Windows(), (QStringList{"QFileDialog", "ReportPreviewDialog"}));
    // No step is left over, so both windows did come up.
    EXPECT_EQ(script.Pending(), 0);

    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    // One file per document, named by its id plus ".XML".
    ASSERT_EQ(files.size(), 5) << folder.toStdString();
    auto content = [&](int n) {
        char key[64];
        std::snprintf(key, sizeof key, "CFe3525031111111100011159900001234%06d1234561.XML", n);
        QFile f(QDir(folder).filePath(QString::fromLatin1(key)));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << key;
        return f.readAll().toStdString();
    };
    // Every line break becomes CR LF; a document without breaks is written as stored.
    EXPECT_EQ(content(9), SaleXml(9, "\r\n"));
    EXPECT_EQ(content(5), SaleXml(5, "\r\n"));
    EXPECT_EQ(content(13), SaleXml(13, "\r\n"));
    EXPECT_EQ(content(6), SaleXml(6, ""));

    // First and last follow the server's stored order (9 first, 10 last), not the smallest and
    // largest numbers.
    EXPECT_EQ(FmMain->memo3->toPlainText(),
              QStringLiteral("Primeiro CFe...: 000009\nUltimo CFe.....: 000010"));
    // Sorted, the numbers are 5, 6, 9, 10, 13, so the gaps 7, 8 and 11, 12 are listed, each
    // followed by ", ".
    EXPECT_EQ(FmMain->Memo_Faltantes->toPlainText(),
              QStringLiteral("Falta(m) a(s) seguitente(s) NFC-e(s): 7, 8, 11, 12, "));
    EXPECT_EQ(FmResumo->memTable_Docto->RecordCount(), 5);
    EXPECT_EQ(FmResumo->Label1->text(), QString::fromLatin1(kCnpj));
    // The company's trade name appears upper-cased after its id.
    EXPECT_EQ(FmResumo->Memo2->Lines().Strings(0), QStringLiteral("Empresa: %1 - PADARIA D'ANA").arg(kCnpj));
    // Report variables are held as quoted literals: the value is wrapped in single quotes and an
    // inner quote is doubled, as in 'PADARIA D''ANA'.
    EXPECT_EQ(FmMain->frxReport1->Variables().value(QStringLiteral("MES")), QStringLiteral("'MARçO/2025'"));
    EXPECT_EQ(FmMain->frxReport1->Variables().value(QStringLiteral("EMPRESA_NOME")),
              QStringLiteral("'PADARIA D''ANA'"));
    EXPECT_FALSE(FmMain->frxReport1->preparedPages().empty());
    // After a finished download the overlay is hidden while its label keeps the last progress, 5
    // of 5.
    EXPECT_FALSE(FmMain->Panel_Aviso->isVisibleTo(FmMain));
    EXPECT_EQ(FmMain->Label_Aviso->text(), QStringLiteral("Baixando 5/5"));
}

// The missing-number text for report numbers given to the five documents;
// the report statement orders them by number.
TEST_F(Download, MissingNumbersOverTheReportRows) {
    // Each case's five numbers go to these documents, in this order.
    const int stored[] = {9, 5, 13, 6, 10};  // the documents in the order they were stored
    struct Case {
        std::array<const char*, 5> numbers;
        const char* missing;
    };
    // Case three sorts to -1, 1, 1, 2, 4, so 0 and 3 are missing and the repeated 1 adds nothing;
    // case four runs up to 2147483647 with no gap; case five repeats -999999999 and -999999996 and
    // misses only -999999997.
    const Case cases[] = {
        {{"5", "5", "6", "7", "8"}, ""},
        {{"3", "1", "5", "2", "4"}, ""},
        {{"-1", "1", "1", "2", "4"}, "Falta(m) a(s) seguitente(s) NFC-e(s): 0, 3, "},
        {{"2147483647", "2147483647", "2147483646", "2147483645", "2147483644"}, ""},
        {{"-999999999", "-999999999", "-999999998", "-999999996", "-999999996"},
         "Falta(m) a(s) seguitente(s) NFC-e(s): -999999997, "},
    };
    QTemporaryDir parent;
    int folder = 0;
    for (const Case& c : cases) {
        // The document's own number stands at position 35 of its id.
        std::string update = "UPDATE QZT_SAD SET AD_NUMEROCFE = CASE CAST(substr(AD_NUMERO, 35, 6) AS INTEGER)";
        for (size_t i = 0; i < c.numbers.size(); ++i)
            update += " WHEN " + std::to_string(stored[i]) + " THEN '" + c.numbers[i] + "'";
        db_->Exec(update + " END;");
        ModalScript script;
        // A new folder each time: the dialog opens a folder that exists.
        script.ChooseFile(parent.filePath(QString::number(++folder))).CloseWindow();
        ClickButton();
        EXPECT_EQ(script.Windows().join(QLatin1Char(',')).toStdString(), "QFileDialog,ReportPreviewDialog")
            << c.numbers[0];
        EXPECT_EQ(FmMain->Memo_Faltantes->toPlainText().toStdString(), c.missing) << c.numbers[0];
        // The report's RESUMO variable carries the same missing-number text, quoted as QuotedStr
        // quotes it, so an empty text when nothing is missing.
        EXPECT_EQ(FmMain->frxReport1->Variables().value(QStringLiteral("RESUMO")),
                  QuotedStr(QString::fromLatin1(c.missing)))
            << c.numbers[0];
    }
}

TEST_F(Download, ClickOutsideTheButtonOrCancelledFolderDownloadsNothing) {
    ModalScript script;
    // A click on the row's text rather than its button opens no window at all.
    ClickButton("Text1");
    EXPECT_TRUE(script.Windows().isEmpty());
    // An empty path makes the script reject the file dialog.
    script.ChooseFile(QString());
    ClickButton();
    EXPECT_EQ(script.Windows(), QStringList{"QFileDialog"});
    // Nothing was loaded: no document rows, and the summary memo keeps its two lines.
    EXPECT_EQ(FmResumo->memTable_Docto->RecordCount(), 0);
    EXPECT_EQ(FmResumo->Memo2->Lines().Count(), 2);
    EXPECT_FALSE(FmMain->Panel_Aviso->isVisibleTo(FmMain));
}

TEST_F(Download, MonthWithoutDocumentsIsTold) {
    QTemporaryDir parent;
    ModalScript script;
    script.ChooseFile(parent.filePath(QStringLiteral("x")));
    // The list was built for March; April holds no documents, so the click finds none.
    FmMain->DateEdit1->setDate(QDate(2025, 4, 1));  // changed after the listing
    ClickButton();
    EXPECT_EQ(script.Messages(), QStringList{QStringLiteral("Nenhum arquivo encontrado !")});
    // The folder is not created when there is nothing to download.
    EXPECT_FALSE(QDir(parent.filePath(QStringLiteral("x"))).exists());
}

TEST_F(Download, FailedDocumentStatementIntoAClosedTableEndsTheDownload) {
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("x"));
    // After the list was filled, the table that receives the document texts is closed and the
    // connection is moved to a port where nothing listens.
    FmMain->mem_ArquivosXML->Close();
    FmMain->DSRestConnection1->setPort(ClosedPort());
    ModalScript script;
    script.ChooseFile(folder);
    TListItemDrawable drawable;
    drawable.Name = QStringLiteral("TextButton5");
    FmMain->ListView_empresa->setItemIndex(0);
    // Goes through the OnItemClickEx handler the list view holds, not the window's method
    // directly.
    FmMain->ListView_empresa->OnItemClickEx(FmMain->ListView_empresa, 0, QPointF(), &drawable);
    // The routine fails reading the document text: the platform's message, not
    // the warning for a month without documents.
    ASSERT_EQ(script.Messages().size(), 1);
    EXPECT_TRUE(script.Messages().at(0).contains(QStringLiteral("AD_XML"))) << script.Messages().at(0).toStdString();
    EXPECT_TRUE(FmMain->Panel_Aviso->isVisibleTo(FmMain)) << "the overlay stays up after a failure";
    // The failure comes before the folder is made.
    EXPECT_FALSE(QDir(folder).exists());
}

namespace {

// A server with one company whose month holds the documents that `inserts`
// puts into the emptied demo database, the windows pointed at it and the
// company listed.
class DownloadSafety : public ::testing::Test {
protected:
    // Same preparation as Download, with `inserts` run after the company rows, and no check on the
    // list size.
    void Start(const std::string& inserts) {
        db_ = std::make_unique<TestDatabase>(TestOptions());
        db_->Exec("DELETE FROM QZT_SADu; DELETE FROM M00; DELETE FROM QZT_SAD;");
        db_->Exec(std::string("INSERT INTO QZT_SADu VALUES ('ana@exemplo.com.br', '") + kCnpj + "');" +
                  "INSERT INTO M00 (M00_FANT, M00_CNPJ) VALUES ('Padaria', '" + kCnpj + "');" + inserts);
        server_ = std::make_unique<testsupport::ServerProcess>(
            testsupport::ServerProcess::ExistingDatabase{db_->path()});
        windows_ = std::make_unique<Windows>(server_->port());
        FmMain->DateEdit1->setDate(QDate(2025, 3, 15));
        FmMain->Edit_Email->setText(QStringLiteral("ana@exemplo.com.br"));
        FmMain->Edit_EmailExit(FmMain->Edit_Email);
        FmMain->Button1Click(FmMain->Button1);
    }

    // Downloads the company's month into `folder`; returns the messages shown.
    // A folder that exists is taken as it is (the dialog would open it).
    QStringList DownloadInto(const QString& folder) {
        ModalScript script;
        // For an existing folder the name is typed and QDialog::accept closes the dialog directly,
        // bypassing the file dialog's own accept.
        if (QDir(folder).exists()) {
            script.Then([folder](QWidget* w) {
                auto* dialog = qobject_cast<QFileDialog*>(w);
                ASSERT_NE(dialog, nullptr);
                dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(folder);
                dialog->QDialog::accept();
            });
        } else {
            script.ChooseFile(folder);
        }
        TListItemDrawable drawable;
        drawable.Name = QStringLiteral("TextButton5");
        FmMain->ListView_empresa->setItemIndex(0);
        FmMain->ListView_empresa->OnItemClickEx(FmMain->ListView_empresa, 0, QPointF(), &drawable);
        // The click has returned, so every message box of the download has been answered and
        // recorded.
        return script.Messages();
    }

    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<testsupport::ServerProcess> server_;
    std::unique_ptr<Windows> windows_;
};

// A document row whose id is the SQL expression `id` (its last sixteen
// characters give the number the loop reads).
std::string InsertDocument(const std::string& id) {
    // Every row carries the same small XML blob and the same AD_NUMEROCFE '123456'; only the id
    // changes.
    return "INSERT INTO QZT_SAD (AD_CNPJ, AD_DATA, AD_VALOR, AD_NUMERO, AD_XML, AD_NUMEROCFE, AD_SERIE, AD_TIPO,"
           " AD_EMISSAO) VALUES ('" + std::string(kCnpj) + "', '2503', 1, " + id +
           ", X'3C612F3E', '123456', '1', '0', '20250315');";
}

}  // namespace

TEST_F(DownloadSafety, DocumentIdThatIsNoPlainFileNameIsRefused) {
    // A run of digits ending in 123456, placed before or after each bad character.
    const std::string digits = "'00000000000000000000000000000000000000000123456'";
    struct Case {
        const char* name;
        std::string id;
    };
    const Case cases[] = {
        {"leaves the folder", "'../../evil/00000000000000000000000000000123456'"},
        {"NUL inside", digits + " || char(0) || 'hidden'"},
        {"control character", "char(1) || " + digits},
        {"tab", "char(9) || " + digits},
        {"unit separator", "char(31) || " + digits},
        {"less than", "'<' || " + digits},
        {"greater than", "'>' || " + digits},
        {"double quote", "'\"' || " + digits},
        {"bar", "'|' || " + digits},
        {"question mark", "'?' || " + digits},
        {"asterisk", "'*' || " + digits},
    };
    // Start needs one document row; each case below replaces it, and the running server reads the
    // changed table on the next download.
    Start(InsertDocument(cases[0].id));
    QTemporaryDir parent;
    int n = 0;
    for (const Case& c : cases) {
        db_->Exec("DELETE FROM QZT_SAD;" + InsertDocument(c.id));
        const QString folder = parent.filePath(QString::number(n++));
        // Each case gets a folder that does not exist yet, so the plain ChooseFile path is taken.
        const QStringList messages = DownloadInto(folder);
        ASSERT_EQ(messages.size(), 1) << c.name;
        // Every bad id is refused with one message; the closing quote shows the whole id was
        // printed, even the part after a NUL.
        EXPECT_TRUE(messages.at(0).startsWith(QStringLiteral("Nome de arquivo inválido"))) << c.name;
        EXPECT_TRUE(messages.at(0).endsWith(QLatin1Char('"'))) << c.name << ": the whole id is shown";
        // Nothing, hidden files included, may be written into the folder.
        EXPECT_TRUE(QDir(folder).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            << c.name << ": " << QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                       .join(',').toStdString();
        EXPECT_TRUE(FmMain->Panel_Aviso->isVisibleTo(FmMain)) << "a failure inside the loop leaves the overlay up";
    }
    EXPECT_FALSE(QDir(parent.filePath(QStringLiteral("evil"))).exists());
}

// The second file of the month cannot be written (its name leads to the
// always-full device): the download ends there with the system's reason, the
// first file stays whole and the failed one is gone.
TEST_F(DownloadSafety, FullDiskEndsTheDownloadKeepingTheFilesWrittenBefore) {
    // The test needs the device on which every write fails with "no space left".
    if (!QFile::exists(QStringLiteral("/dev/full"))) GTEST_SKIP() << "no always-full device here";
    // Two documents whose ids end in ...0000011234561 and ...0000021234562; the second's file name
    // is the one made to fail.
    Start(InsertDocument("'CFe35250311111111000111599000012340000011234561'") +
          InsertDocument("'CFe35250311111111000111599000012340000021234562'"));
    QTemporaryDir parent;
    const QString folder = parent.filePath(QStringLiteral("mes"));
    // The folder exists beforehand, so DownloadInto takes the typed-name path.
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString failing = folder + QStringLiteral("/CFe35250311111111000111599000012340000021234562.XML");
    // A symbolic link under the second document's file name points at the full device, so writing
    // that file fails with ENOSPC.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), failing));
    const QStringList messages = DownloadInto(folder);
    ASSERT_EQ(messages.size(), 1);
    // The message carries the system's text for ENOSPC, read in the local encoding.
    EXPECT_TRUE(messages.at(0).contains(QString::fromLocal8Bit(std::strerror(ENOSPC)))) << messages.at(0).toStdString();
    QFile first(folder + QStringLiteral("/CFe35250311111111000111599000012340000011234561.XML"));
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    EXPECT_EQ(first.readAll(), QByteArray("<a/>"));
    // Neither a file nor the link may remain under the failed name.
    EXPECT_FALSE(QFileInfo(failing).exists() || QFileInfo(failing).isSymLink()) << "the failed file stays";
}

TEST(DemoDownload, NfceMonthReachesTheNfeComponentAndTheTotals) {
    // A server on a freshly generated demo database, not an edited one.
    testsupport::ServerProcess server(TestOptions());
    Windows windows(server.port());
    FmMain->DateEdit1->setDate(PreviousMonthOf(QDate::currentDate()));
    FmMain->Edit_Email->setText(QString::fromLatin1(server::demo::kDemoUserEmail));
    FmMain->Edit_EmailExit(FmMain->Edit_Email);
    FmMain->Button1Click(FmMain->Button1);
    // The last row whose first text starts with MERCADINHO is used.
    int row = -1;
    for (int i = 0; i < FmMain->ListView_empresa->Items().Count(); ++i)
        if (FmMain->ListView_empresa->Items()[i].Data(QStringLiteral("Text1")).startsWith(QStringLiteral("MERCADINHO")))
            row = i;
    ASSERT_GE(row, 0);
    // The first space-separated word of Text6 is taken as the document count; at least two are
    // needed.
    const int documents =
        FmMain->ListView_empresa->Items()[row].Data(QStringLiteral("Text6")).split(QLatin1Char(' ')).value(0).toInt();
    ASSERT_GT(documents, 1);

    QTemporaryDir parent;
    ModalScript script;
    script.ChooseFile(parent.filePath(QStringLiteral("nfce"))).CloseWindow();
    TListItemDrawable drawable;
    drawable.Name = QStringLiteral("TextButton5");
    FmMain->ListView_empresa->setItemIndex(row);
    FmMain->ListView_EmpresaItemClickEx(FmMain->ListView_empresa, row, QPointF(), &drawable);
    EXPECT_EQ(script.Windows(), (QStringList{"QFileDialog", "ReportPreviewDialog"}));
    // One file per counted document; the selected files are printed when the count differs.
    EXPECT_EQ(QDir(parent.filePath(QStringLiteral("nfce"))).entryList(QDir::Files).size(), documents)
        << FmMain->SaveDialog1->selectedFiles().join(QLatin1Char(',')).toStdString();
    EXPECT_EQ(FmMain->ACBrNFe1->NotasFiscais.Count(), documents) << "every NFC-e reached the NF-e component";
    // Memo4 is split on CR LF and each line must read like "CFOP ...: R$ ...".
    const QStringList totals = FmMain->Memo4->Text().split(QStringLiteral("\r\n"));
    ASSERT_FALSE(totals.isEmpty());
    for (const QString& line : totals)
        EXPECT_TRUE(line.startsWith(QStringLiteral("CFOP ")) && line.contains(QStringLiteral(": R$ ")))
            << line.toStdString();
    // These documents produce no CF-e rows in the summary table.
    EXPECT_EQ(FmResumo->memTable_Docto->RecordCount(), 0) << "an NFC-e has no CF-e document row";
}
