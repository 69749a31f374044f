// The summary text that the window builds from its two tables when shown.
#include <gtest/gtest.h>

#include <QLocale>

#include "ResumoTestSupport.h"
#include "TApplication.h"
#include "TFormatSettings.h"

namespace {

// The border and heading that open every summary. B also closes each date group and ends the
// document table.
const QString B = QStringLiteral(
    "+------------+------------+---------------+------+---------------+------------------------------+");
const QString H = QStringLiteral(
    "| DATA       | NUMERO CFe |   VALOR TOTAL | CFOP | VALOR P/ CFOP | OBSERVACOES                  |");

// Runs the build as the show event does and returns the lines it added.
QStringList Build(TFmResumo& form, std::vector<SeenMessage>* messages = nullptr) {
    // The form starts with lines placed at design time (ComponentsAsDesigned counts 6), and the
    // build appends after them, so clearing first makes the result hold only what the build added.
    form.Memo2->Lines().Clear();
    // Must exist before the build, because the completion box FormShow opens is modal; without the
    // answerer the call would not return.
    DialogAnswerer answerer;
    // An exception from the build ends as a Critical message box instead of escaping to the test,
    // as the last test expects.
    Application->Dispatch([&] { form.FormShow(&form); });
    // Copied while the answerer is still alive, because its messages go with it at the end of this
    // function.
    if (messages) *messages = answerer.Messages();
    QStringList lines;
    for (int i = 0; i < form.Memo2->Lines().Count(); ++i) lines << form.Memo2->Lines().Strings(i);
    return lines;
}

// The rows of the sequence block between its header and its closing border.
QStringList SequenceRows(const QStringList& lines) {
    // indexOf gives -1 when there is no sequence block; the empty result then fails the caller's
    // size check.
    const qsizetype head = lines.indexOf(QStringLiteral("|    SEQUENCIA DE CUPONS    |"));
    if (head < 0) return {};
    // If the header sits at index k, the border below it is at k+1, so the rows start at k+2.
    QStringList rows = lines.mid(head + 2);  // past the header and the border under it
    rows.removeLast();                        // the closing border
    return rows;
}

// Pads to size+1 characters: "000001" with "D" and 9 gets four spaces on the left, reaching 10.
// Only "D" pads on the left; any other kind pads on the right. Text already at size+1 or longer,
// or a negative size, leaves the text unchanged.
TEST(Espacar, PadsToOneMoreThanTheSizeAndNeverCuts) {
    struct Case {
        const char* text;
        const char* kind;
        int size;
        const char* result;
    };
    const std::vector<Case> cases = {
        {"000001", "D", 9, "    000001"},
        {"5102", "E", 4, "5102 "},
        {"", "D", 9, "          "},
        {"", "E", 0, " "},
        {"ab", "D", 2, " ab"},
        {"abc", "D", 2, "abc"},
        {"1234567890", "D", 9, "1234567890"},
        {"x", "d", 2, "x  "},  // only "D" aligns right
        {"x", "", 1, "x "},
        {"abc", "D", -1, "abc"},
    };
    // Streams the inputs so a failing case can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(Espacar(QString::fromLatin1(c.text), QString::fromLatin1(c.kind), c.size),
                  QString::fromLatin1(c.result))
            << c.text << " " << c.kind << " " << c.size;
}

TEST(Summary, DocumentsGroupsGapsTotalsAndSequence) {
    TFmResumo form;
    // Documents are added out of number order; the CZ_NUMDOC index makes the summary list 000005,
    // 000007 and 000008.
    AddDoc(form, {"000005", 19.5, "19/03/2021", ""});
    AddDoc(form, {"000008", 1234.5, "21/03/2021", ""});
    // A zero-value document with no items: its CFOP cell stays blank, its value-by-CFOP cell shows
    // 0,00, and its observation fills the last column.
    AddDoc(form, {"000007", 0.0, "20/03/2021", "CANCELAMENTO DO CFE 000004"});
    // The two 5102 rows of 000005 (10.0 + 2.5) are summed into one 12,50 line, which is listed
    // before 5405; together they make the 19,50 total.
    AddItem(form, {"000005", "5405", 7.0});
    AddItem(form, {"000005", "5102", 10.0});
    AddItem(form, {"000008", "5102", 1234.5});
    AddItem(form, {"000005", "5102", 2.5});

    std::vector<SeenMessage> messages;
    const QStringList lines = Build(form, &messages);
    // A document's second CFOP line ends after the value column, with no observation cell. The
    // totals are 5102 = 12,50 + 1.234,50 = 1.247,00 and the grand total 1.254,00. In the sequence
    // block 000007 is present, so only 000006 is reported between the first and last numbers.
    const QStringList expected = {
        B, H, B,
        "| 19/03/2021 |     000005 |         19,50 | 5102 |         12,50 |                              |",
        "|            |            |               | 5405 |          7,00 |",
        B,
        "|            |     000006 |  ** FALTA **  |      |               |                              |",
        "| 20/03/2021 |     000007 |          0,00 |      |          0,00 | CANCELAMENTO DO CFE 000004   |",
        B,
        "| 21/03/2021 |     000008 |      1.234,50 | 5102 |      1.234,50 |                              |",
        B,
        "+-----------------------+ ",
        "|    TOTAIS POR CFOP    |",
        "+-------+---------------+",
        "|  5102 |      1.247,00 |",
        "|  5405 |          7,00 |",
        "+-------+---------------+",
        "|       |      1.254,00 |",
        "+-------+---------------+ ",
        "",
        "",
        "+---------------------------+",
        "|    SEQUENCIA DE CUPONS    |",
        "+------------+--------------+",
        "|     000005 | Primeiro     |",
        "|     000006 | ***FALTA *** |",
        "|     000008 | Ultimo       |",
        "+------------+--------------+",
    };
    EXPECT_EQ(lines, expected);
    // Indices 3, 6, 7 and 9 are the full-width document rows (000005, the 000006 gap, 000007 and
    // 000008); the 5405 line at index 4 is shorter.
    for (int i : {3, 6, 7, 9}) EXPECT_EQ(lines.value(i).size(), 97) << i;

    // Exactly one box appears, the completion message.
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, "Processo concluido !");
    EXPECT_EQ(messages[0].icon, QMessageBox::Information);
    // After a successful build the busy panel is hidden and the label shows the last step; the
    // step count equals the number of documents, 3 here, while there are 4 items.
    EXPECT_TRUE(form.Panel_Aviso->isHidden());
    EXPECT_EQ(form.Label_Aviso->text(), "Aguarde - Preparando relatorio...3/3");
    EXPECT_EQ(form.ProgressBar1->maximum(), 3);
    EXPECT_EQ(form.ProgressBar1->value(), 3);
    // memTable_CFOP must be left unfiltered after the build.
    EXPECT_FALSE(form.memTable_CFOP->Filtered());
}

// With no rows there is no document line, the grand total prints 0,00, and Primeiro and Ultimo
// still appear with blank numbers.
TEST(Summary, EmptyTablesGiveTheFramesOnly) {
    TFmResumo form;
    const QStringList expected = {
        B, H, B,
        "+-----------------------+ ",
        "|    TOTAIS POR CFOP    |",
        "+-------+---------------+",
        "+-------+---------------+",
        "|       |          0,00 |",
        "+-------+---------------+ ",
        "",
        "",
        "+---------------------------+",
        "|    SEQUENCIA DE CUPONS    |",
        "+------------+--------------+",
        "|            | Primeiro     |",
        "|            | Ultimo       |",
        "+------------+--------------+",
    };
    std::vector<SeenMessage> messages;
    EXPECT_EQ(Build(form, &messages), expected);
    EXPECT_EQ(messages.size(), 1u);
    // The progress maximum follows the document count, so it is 0 here.
    EXPECT_EQ(form.ProgressBar1->maximum(), 0);

    // A second build appends a second summary below the first.
    form.Memo2->Lines().Clear();
    DialogAnswerer answerer;
    form.FormShow(&form);
    form.FormShow(&form);
    EXPECT_EQ(form.Memo2->Lines().Count(), 2 * expected.size());
}

// Rules traced by the cases: a step of 2 to 199 lists each missing number; a step of 200 or more
// gives one restart line naming the later number; a step of 1, 0 or less gives nothing. Documents
// are ordered as text, so "10" comes before "9" (a step of -1), and "-1" before "1" (a step of 2,
// missing 0, shown as 000000).
TEST(Summary, GapsAndRestarts) {
    struct Case {
        const char* name;
        std::vector<QString> numbers;
        QStringList middle;  // sequence rows between "Primeiro" and "Ultimo"
        int tableLines;      // gap or restart lines in the table
    };
    QStringList gaps198;
    // From 000005 to 000204 the numbers 6 to 203 are missing, 198 rows, each zero-padded to six
    // digits.
    for (int k = 6; k <= 203; ++k) gaps198 << QStringLiteral("|     %1 | ***FALTA *** |").arg(k, 6, 10, QLatin1Char('0'));
    const std::vector<Case> cases = {
        {"one missing", {"000005", "000007"}, {"|     000006 | ***FALTA *** |"}, 1},
        {"difference 199", {"000005", "000204"}, gaps198, 198},
        {"difference 200", {"000005", "000205"}, {"|     000205 | **REINICIO** |"}, 1},
        {"consecutive", {"000005", "000006"}, {}, 0},
        {"equal", {"000005", "000005"}, {}, 0},
        {"lower next in text order", {"10", "9"}, {}, 0},
        {"negative", {"-1", "1"}, {"|     000000 | ***FALTA *** |"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFmResumo form;
        for (const QString& n : c.numbers) AddDoc(form, {n, 1.0, "01/01/2021", ""});
        const QStringList lines = Build(form);
        QStringList rows = SequenceRows(lines);
        ASSERT_GE(rows.size(), 2);
        // Each sequence cell is the number right-aligned by Espacar to 10 characters.
        EXPECT_EQ(rows.first(), Espacar(c.numbers.front(), "D", 9).prepend("| ") + " | Primeiro     |");
        EXPECT_EQ(rows.last(), Espacar(c.numbers.back(), "D", 9).prepend("| ") + " | Ultimo       |");
        EXPECT_EQ(rows.mid(1, rows.size() - 2), c.middle);
        int tableLines = 0;
        // Counts table lines by their markers; the sequence rows use "***FALTA ***" and
        // "**REINICIO**", which neither marker matches, so they are not counted.
        for (const QString& line : lines)
            if (line.contains(QLatin1String("** FALTA **")) || line.contains(QLatin1String("Possivel reinicio")))
                ++tableLines;
        EXPECT_EQ(tableLines, c.tableLines);
    }
}

// 5 to 7 leaves one gap; 7 to 300 is a step of 293, 200 or more, so one restart line names 000300.
TEST(Summary, RestartAndGapLinesOfTheTable) {
    TFmResumo form;
    AddDoc(form, {"000005", 1.0, "01/01/2021", ""});
    AddDoc(form, {"000007", 1.0, "01/01/2021", ""});
    AddDoc(form, {"000300", 1.0, "01/01/2021", ""});
    const QStringList lines = Build(form);
    EXPECT_TRUE(lines.contains(
        "|            |     000006 |  ** FALTA **  |      |               |                              |"));
    const QString restart =
        "|            |     000300 |  Possivel reinicio do SAT  |      |               |                              |";
    EXPECT_TRUE(lines.contains(restart));
    // The restart message is wider than the value column and is not cut, so this line is 110
    // characters against the usual 97.
    EXPECT_EQ(restart.size(), 110);
}

// Cells are padded but never cut, so wider text pushes the closing bar right. A 28-character
// observation fills its column exactly, and 30 characters push the bar out by two. The
// 10-character number shows only its first nine characters, the size of CZ_NUMDOC. A null value
// prints 0,00, and the empty date is written unpadded, giving "|  |".
TEST(Summary, WideTextsPushTheClosingBar) {
    struct Case {
        const char* name;
        DocRow doc;
        QString line;
    };
    const std::vector<Case> cases = {
        {"observation of 28 characters", {"000001", 0.0, "01/01/2021", "CANCELADO PELO DO CFE 000124"},
         "| 01/01/2021 |     000001 |          0,00 |      |          0,00 | CANCELADO PELO DO CFE 000124 |"},
        {"observation of 30 characters", {"000001", 0.0, "01/01/2021", "CANCELADO PELO DO CFE 00012499"},
         "| 01/01/2021 |     000001 |          0,00 |      |          0,00 | CANCELADO PELO DO CFE 00012499 |"},
        {"value of 17 characters", {"000001", 12345678901.5, "01/01/2021", ""},
         "| 01/01/2021 |     000001 | 12.345.678.901,50 |      |          0,00 |                              |"},
        {"number of 10 characters", {"1234567890", 1.0, "01/01/2021", ""},
         "| 01/01/2021 |  123456789 |          1,00 |      |          0,00 |                              |"},
        {"no value", {"000001", std::nullopt, "", ""},
         "|  |     000001 |          0,00 |      |          0,00 |                              |"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TFmResumo form;
        AddDoc(form, c.doc);
        // Index 3 is the first document row, after B, H and B.
        EXPECT_EQ(Build(form).value(3), c.line);
    }
}

TEST(Summary, UsesTheRegionalSeparators) {
    // The separators follow TFormatSettings' locale; the Brazilian default set in main is restored
    // right after the build, so later tests are unaffected.
    TFormatSettings::useLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    TFmResumo form;
    AddDoc(form, {"000001", 1234.5, "01/01/2021", ""});
    AddItem(form, {"000001", "5102", 1234.5});
    const QStringList lines = Build(form);
    TFormatSettings::useLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    EXPECT_EQ(lines.value(3),
              "| 01/01/2021 |     000001 |      1,234.50 | 5102 |      1,234.50 |                              |");
    EXPECT_TRUE(lines.contains("|  5102 |      1,234.50 |"));
}

// A number that is not an integer stops the build through the default
// handler: the lines so far stay, the busy panel stays up, no final dialog.
TEST(Summary, NumberThatIsNotAnIntegerStopsTheBuild) {
    // An empty number fails the same way as "ABC", with the same message pattern.
    for (const QString& number : {QStringLiteral("ABC"), QString()}) {
        SCOPED_TRACE(number.toStdString());
        TFmResumo form;
        AddDoc(form, {number, 1.0, "01/01/2021", ""});
        AddDoc(form, {"000002", 1.0, "01/01/2021", ""});
        std::vector<SeenMessage> messages;
        const QStringList lines = Build(form, &messages);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].icon, QMessageBox::Critical);
        EXPECT_EQ(messages[0].text, QStringLiteral("'%1' is not a valid integer value").arg(number));
        EXPECT_FALSE(form.Panel_Aviso->isHidden());
        // The build stops after five lines, the last a border, and the panel stays visible because
        // the code that hides it never runs.
        EXPECT_EQ(lines.size(), 5);
        EXPECT_EQ(lines.last(), B);
        EXPECT_EQ(form.Memo3->Lines().Count(), 1);
    }
}

}  // namespace
