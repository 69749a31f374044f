// The window itself: its components, its show event, "Sair" and "Salvar".
#include <gtest/gtest.h>

#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QLocale>
#include <QTest>

#include "ResumoTestSupport.h"
#include "TFormatSettings.h"

namespace {

// One expected field: its name, data type and size. The float fields are expected to have size 0.
struct FieldDefinition {
    const char* name;
    TFieldType type;
    int size;
};

// Checks the count first, so the loop never indexes past the table. It then checks each field's
// order, type and size, and that the form's field member is the very object found at that index.
void ExpectFields(TFDMemTable& table, const std::vector<FieldDefinition>& fields, const std::vector<TField*>& objects) {
    ASSERT_EQ(table.FieldCount(), static_cast<int>(fields.size()));
    for (size_t i = 0; i < fields.size(); ++i) {
        TField& f = table.Fields(static_cast<int>(i));
        EXPECT_EQ(f.FieldName(), fields[i].name);
        EXPECT_EQ(f.DataType(), fields[i].type) << fields[i].name;
        EXPECT_EQ(f.Size(), fields[i].size) << fields[i].name;
        EXPECT_EQ(&f, objects[i]) << fields[i].name;
    }
}

TEST(ResumoWindow, ComponentsAsDesigned) {
    TFmResumo form;
    // Runs the layout so the geometries checked below are the ones the layout assigns.
    form.layout()->activate();
    EXPECT_EQ(form.windowTitle(), "Resumo");
    EXPECT_EQ(form.size(), QSize(721, 482));
    EXPECT_EQ(form.Panel1->geometry(), QRect(0, 0, 721, 33));
    EXPECT_EQ(form.Memo2->geometry(), QRect(0, 33, 721, 449));
    EXPECT_EQ(form.Button1->text(), "Sair");
    EXPECT_EQ(form.Button2->text(), "Salvar");
    EXPECT_EQ(form.Button1->geometry(), QRect(644, 5, 72, 23));
    EXPECT_EQ(form.Button2->geometry(), QRect(562, 5, 72, 23));
    EXPECT_EQ(form.Label1->pos(), QPoint(16, 8));
    EXPECT_EQ(form.Label1->text(), "Label1");

    EXPECT_EQ(form.Memo2->font().family(), "Courier New");
    // The form starts with six sample lines; the line at index 3 is a sample document row.
    EXPECT_EQ(form.Memo2->Lines().Count(), 6);
    EXPECT_EQ(form.Memo2->Lines().Strings(3),
              "| 19/03/2021 |     000001 |         45,90 | 5102 |         45,90 |                              |");
    EXPECT_TRUE(form.Memo1->isHidden());
    EXPECT_TRUE(form.Memo3->isHidden());
    EXPECT_TRUE(form.Panel_Aviso->isHidden());
    EXPECT_EQ(form.Panel_Aviso->size(), QSize(373, 88));
    EXPECT_TRUE(form.Rectangle6->BandGradient());

    EXPECT_EQ(form.SaveDialog1->windowTitle(), "Salvar resumo");
    EXPECT_EQ(form.SaveDialog1->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(form.SaveDialog1->defaultSuffix().isEmpty());

    EXPECT_TRUE(form.memTable_Docto->Active());
    EXPECT_TRUE(form.memTable_CFOP->Active());
    // The index fields set the row order: documents by number, items by CFOP.
    EXPECT_EQ(form.memTable_Docto->IndexFieldNames(), "CZ_NUMDOC");
    EXPECT_EQ(form.memTable_CFOP->IndexFieldNames(), "CFOP");
    ExpectFields(*form.memTable_Docto,
                 {{"CZ_NUMDOC", ftString, 9}, {"CZ_SERIAL", ftString, 15}, {"CZ_VALORCFE", ftFloat, 0},
                  {"CZ_DATA", ftString, 10}, {"CZ_OBSERV", ftString, 100}},
                 {form.memTable_DoctoCZ_NUMDOC, form.memTable_DoctoCZ_SERIAL, form.memTable_DoctoCZ_VALORCFE,
                  form.memTable_DoctoCZ_DATA, form.memTable_DoctoCZ_OBSERV});
    ExpectFields(*form.memTable_CFOP,
                 {{"Numero", ftString, 9}, {"Serie", ftString, 15}, {"CFOP", ftString, 5}, {"ValTot", ftFloat, 0}},
                 {form.memTable_CFOPNumero, form.memTable_CFOPSerie, form.memTable_CFOPCFOP,
                  form.memTable_CFOPValTot});
    // The tables keep their structure across an empty-and-reopen, as every download does.
    form.memTable_Docto->Close();
    form.memTable_Docto->Open();
    EXPECT_EQ(form.memTable_Docto->FieldDefs().Count(), 5);
}

// Showing the window builds the summary below the heading; "Sair" hides it and
// the text stays; the buttons stay at the right edge when the window widens.
TEST(ResumoWindow, ShowBuildsSairHides) {
    TFmResumo form;
    form.Memo2->Lines().Clear();
    // Heading lines placed before show; the build adds its lines below them, so index 2 is the
    // first border.
    form.Memo2->Lines().Add(QStringLiteral("Empresa: 11111111000191 - MERCADO EXEMPLO"));
    form.Memo2->Lines().Add(QString());
    AddDoc(form, {"000001", 1.0, "01/01/2021", ""});
    {
        DialogAnswerer answerer;
        form.resize(900, 500);
        // Showing the form runs the build, and its completion box is answered inside show.
        form.show();
        ASSERT_EQ(answerer.Messages().size(), 1u);
        EXPECT_EQ(answerer.Messages()[0].text, "Processo concluido !");
    }
    EXPECT_EQ(form.Memo2->Lines().Strings(0), "Empresa: 11111111000191 - MERCADO EXEMPLO");
    EXPECT_EQ(form.Memo2->Lines().Strings(2).left(4), "+---");
    const int lines = form.Memo2->Lines().Count();
    // The buttons keep a 5-pixel right margin: at width 721 Button1 spans 644 to 716, and at 900
    // it starts at 823. Button2 stays 82 pixels to its left.
    EXPECT_EQ(form.Button1->geometry(), QRect(900 - 77, 5, 72, 23));
    EXPECT_EQ(form.Button2->geometry(), QRect(900 - 159, 5, 72, 23));

    // "Sair" hides the form without clearing Memo2.
    QTest::mouseClick(form.Button1, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.Memo2->Lines().Count(), lines);
}

class SalvarTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Label1's text goes into the proposed file name, and ReferenceMonth supplies its month
        // and year.
        form_.Label1->setText(QStringLiteral("11111111000191"));
        form_.ReferenceMonth = [] { return QDate(2025, 3, 14); };
        form_.Memo2->Lines().Clear();
        // Four lines, one empty and one with non-ASCII letters, to check line breaks and encoding.
        for (const char* line : {"+---+", "| a |", "", "ação"}) form_.Memo2->Lines().Add(QString::fromUtf8(line));
    }
    // Restores the locale main sets, because one test switches it.
    void TearDown() override { TFormatSettings::useLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)); }

    // Clicks "Salvar"; the dialog's proposed file name is recorded and the
    // dialog answered with `target` (cancelled when empty).
    void Save(const QString& target) {
        DialogAnswerer answerer([&](QFileDialog& dialog) {
            // The first selected file is the name the form proposed before the dialog was
            // answered.
            proposed_ = dialog.selectedFiles().value(0);
            if (target.isEmpty()) {
                dialog.reject();
                return;
            }
            // Typed into the name field, as a user would; selecting an existing
            // file in the list waits for the folder to be read.
            auto* nameEdit = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            // On failure this returns only from the callback; the dialog is then left open.
            ASSERT_NE(nameEdit, nullptr);
            nameEdit->setText(target);
            static_cast<QDialog&>(dialog).accept();  // the file dialog's own accept is protected
        });
        QTest::mouseClick(form_.Button2, Qt::LeftButton);
        // Exactly one file dialog, and no message box, for both saving and cancelling.
        EXPECT_EQ(answerer.FileDialogs(), 1);
        EXPECT_TRUE(answerer.Messages().empty());
    }

    static QByteArray Bytes(const QString& path) {
        QFile file(path);
        // An unreadable file gives "<missing>", so the byte comparison fails visibly.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    TFmResumo form_;
    ScratchFolder folder_;
    QString proposed_;
};

TEST_F(SalvarTest, WritesTheLinesWithCrLfInLatin1) {
    const QString target = folder_.Path(QStringLiteral("resumo"));
    Save(target);
    // Lines are joined with CRLF and there is none after the last, so four lines give three
    // breaks. The non-ASCII line takes one byte per character, and no suffix is added to "resumo".
    EXPECT_EQ(Bytes(target), QByteArray("+---+\r\n| a |\r\n\r\na\xE7\xE3o"));
}

// The name is "Resumo_", the locale's short month name, a two-digit year, "_", Label1's text and
// ".txt". For example March 2025 gives mar25 in Brazilian Portuguese and Mar25 in US English.
TEST_F(SalvarTest, ProposesMonthAndCnpjInTheFileName) {
    struct Case {
        QLocale locale;
        QString name;
    };
    const QLocale brazil(QLocale::Portuguese, QLocale::Brazil);
    const std::vector<Case> cases = {
        {brazil, "Resumo_mar25_11111111000191.txt"},
        {QLocale(QLocale::English, QLocale::UnitedStates), "Resumo_Mar25_11111111000191.txt"},
    };
    for (const Case& c : cases) {
        TFormatSettings::useLocale(c.locale);
        Save(QString());
        EXPECT_EQ(QFileInfo(proposed_).fileName(), c.name);
    }
    // The locale is still US English from the last case, so December 2009 gives Dec09; Label1's
    // text is used as is.
    form_.ReferenceMonth = [] { return QDate(2009, 12, 1); };
    form_.Label1->setText(QStringLiteral("Label1"));
    Save(QString());
    EXPECT_EQ(QFileInfo(proposed_).fileName(), "Resumo_Dec09_Label1.txt");
}

// Cancelling leaves the existing 200 bytes. Saving then replaces the whole file rather than
// writing over its start, so the shorter text is all that remains.
TEST_F(SalvarTest, CancelWritesNothingAndAnExistingFileIsReplaced) {
    const QString target = folder_.Write(QStringLiteral("resumo.txt"), QByteArray(200, 'x'));
    Save(QString());
    EXPECT_EQ(Bytes(target), QByteArray(200, 'x'));
    Save(target);
    EXPECT_EQ(Bytes(target), QByteArray("+---+\r\n| a |\r\n\r\na\xE7\xE3o"));
}

}  // namespace
