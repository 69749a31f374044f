/*
 * Main window of the program. Leaving the e-mail field loads the tax ids the user may see; Button1
 * lists those companies with the number of stored documents for the chosen month. A row's Download
 * button fetches that month's documents, writes each as an XML file into a chosen folder, feeds
 * them to the summary window and the NF-e component, lists gaps in the document numbers and shows
 * the month report. Every query goes through SelectMemTable, which creates a proxy in the global
 * ClientREST, loads the one returned data set into a memory table and deletes the proxy. The flags
 * busy_ and exitPending_ order the events that run while long actions pump messages.
 */
#include "UnMain.h"

#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileDialog>
#include <QFocusEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#include <QWindow>

#include "ClientClassesUnit1.h"
#include "Dialogs.h"
#include "DropShadow.h"
#include "NFeStreamReading.h"
#include "SysUtils.h"
#include "TACBrNFe.h"
#include "FormFonts.h"
#include "TApplication.h"
#include "TDSRestConnection.h"
#include "TFDJSONDataSetsReader.h"
#include "TFDMemTable.h"
#include "TStringList.h"
#include "TfrxDBDataset.h"
#include "TfrxReport.h"
#include "UnAtualizarSistema.h"
#include "UnMainTotaisCFOP.h"
#include "UnResumo.h"

#ifndef QZT_SERVER_HOST
// Build-time override of the server host; the port is set in CreateComponents.
#define QZT_SERVER_HOST "127.0.0.1"
#endif

TFmMain* FmMain = nullptr;
// Non-null only while one query runs: each query routine creates the proxy, uses it, sets the
// global back to nullptr and deletes it, as FormClose also does.
TServerMethods1Client* ClientREST = nullptr;

const QString EmailAdministrador = QStringLiteral("admin@qzt-xml.invalid");
// An e-mail field holding exactly this code is handled as the administrator e-mail by ValidarEMail
// and Edit_EmailExit.
const QString CodigoAcessoAdministrador = QStringLiteral("40736095");

namespace {

const QString kMsgServidor = QStringLiteral("Não consegui acessar o servidor na nuvem !");
// A missing-number text equal to this header alone means no gap was found, and
// DownloadCompanyMonth then clears the memo.
const QString kCabecalhoFaltantes = QStringLiteral("Falta(m) a(s) seguitente(s) NFC-e(s): ");
// The missing-number text lists at most this many numbers; a wider gap (a
// damaged number in the cloud) would otherwise freeze the window building it.
constexpr int kMaxFaltantes = 10000;
// How long the window may take to come on screen before it is painted.
constexpr int kExposeWaitMs = 2000;

// The failed check of the query routine, in the platform's assertion format.
class EAssertionFailed : public Exception {
public:
    using Exception::Exception;
};

// A document id that cannot serve as a file name inside the chosen folder.
class EInvalidFileName : public Exception {
public:
    using Exception::Exception;
};

// The document id names its file inside the chosen folder: it must not reach
// outside the folder, nor hold what cuts or changes the name (a NUL ends it
// before ".XML"); the characters that Windows refuses in a name are refused
// here too, so that a folder means the same on every system.
bool ValidDocumentFileName(const QString& id) {
    // A name made of one or two dots would be the folder itself or its parent.
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String("..")) return false;
    // Code units below 32 cover NUL and every control character, and the list holds the separators
    // of both systems.
    for (const QChar c : id)
        if (c.unicode() < 32 || QStringView(u"/\\:<>\"|?*").contains(c)) return false;
    return true;
}

// The text with each control character shown as the replacement character,
// so that a message shows the whole id (a NUL would end it).
QString Showable(QString text) {
    for (QChar& c : text)
        if (c.unicode() < 32) c = QChar(QChar::ReplacementCharacter);
    return text;
}

// Lower-cases before comparing, so the administrator e-mail matches whatever the case of its
// letters.
bool AdministratorTest(const QString& text) { return LowerCase(text) == EmailAdministrador; }

// Wraps a handler so that it runs through the application's dispatcher.
template <typename F>
auto Handler(F f) {
    // The lambda holds its own copy of f, so the handler stays valid after Handler returns.
    return [f]() { Application->Dispatch(f); };
}

}  // namespace

QString ArquivoTesteJSON() {
    // The folder QZT at the root of the system drive; it is not created.
    return QDir::rootPath() + QStringLiteral("QZT/QZT_SAD.JSON");
}

// QDate::addMonths clamps the day, so day 31 becomes day 30 when the previous month has 30 days.
QDate PreviousMonthOf(const QDate& today) { return today.addMonths(-1); }

bool ValidarEMail(const QString& email) {
    QString text = email == CodigoAcessoAdministrador ? EmailAdministrador : email;
    text = Trim(UpperCase(text));
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at <= 0) return false;
    const QString domain = text.mid(at + 1);
    const qsizetype dot = domain.indexOf(QLatin1Char('.'));
    return dot >= 2;
}

// Builds the window from its form and hides the test and working controls. It then creates the
// non-visual components, the list appearances and the event connections, in that order.
TFmMain::TFmMain(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    UseDefinitionFontSizes(this);
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(656, 576);
    Image1->setPixmap(QPixmap(QStringLiteral(":/forms/logo.png"))
                          .scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    for (QWidget* hidden : {static_cast<QWidget*>(memo3), static_cast<QWidget*>(Memo_ListaDeCNPJ),
                            static_cast<QWidget*>(Memo4), static_cast<QWidget*>(Memo_Faltantes),
                            static_cast<QWidget*>(Button3), static_cast<QWidget*>(Button4),
                            static_cast<QWidget*>(Button5)})
        hidden->setVisible(false);
    for (QWidget* shaded : {static_cast<QWidget*>(Label4), static_cast<QWidget*>(CornerButton2),
                            static_cast<QWidget*>(memo3), static_cast<QWidget*>(Panel_Aviso)})
        AddDropShadow(shaded);
    ListView_empresa->setSearchVisible(true);
    ListView_empresa->setShowSelection(false);
    CreateComponents();
    SetupCompanyAppearance();
    SetupDocumentAppearance();
    ConnectEvents();
}

// Deletes the components made without a parent; the memory tables and the save dialog were created
// with the window as owner.
TFmMain::~TFmMain() {
    delete frxReport1;
    delete frxDBDataset1;
    delete ACBrNFe1;
    delete DSRestConnection1;
}

// The report table must have its fields from DefineReportFields before the report dataset is bound
// to it below.
void TFmMain::CreateComponents() {
    DSRestConnection1 = new TDSRestConnection();
    DSRestConnection1->setHost(QStringLiteral(QZT_SERVER_HOST));
    DSRestConnection1->setPort(8080);
    DSRestConnection1->setLoginPrompt(false);

    memTable_Usuarios = new TFDMemTable(QStringLiteral("memTable_Usuarios"), this);
    memTable_Empresas = new TFDMemTable(QStringLiteral("memTable_Empresas"), this);
    mem_ArquivosXML = new TFDMemTable(QStringLiteral("mem_ArquivosXML"), this);
    mem_ArquivosXML->ResourceOptions.Persistent = true;
    mem_ArquivosXML_Relat = new TFDMemTable(QStringLiteral("mem_ArquivosXML_Relat"), this);
    mem_ArquivosXML_Relat->ResourceOptions.Persistent = true;
    mem_ArquivosXML_Relat->CachedUpdates = true;
    // The document statement and the report statement bring the same stored
    // documents: the two tables hold each document's bytes once.
    mem_ArquivosXML_Relat->ShareBlobsWith(mem_ArquivosXML);
    mem_ArquivosXML->ShareBlobsWith(mem_ArquivosXML_Relat);
    DefineReportFields();

    SaveDialog1 = new QFileDialog(this);
    SaveDialog1->setObjectName(QStringLiteral("SaveDialog1"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);

    frxDBDataset1 = new TfrxDBDataset();
    frxDBDataset1->UserName = QStringLiteral("frxDBDataset1");
    // Each alias maps a field to itself under the same name, e.g. 'LANC=LANC', so the report sees
    // the table's field names unchanged.
    for (const char* field : {"LANC", "AD_CNPJ", "AD_DATA", "AD_VALOR", "AD_NUMERO", "AD_XML", "AD_BAIXADO", "AD_ID",
                              "AD_NUMEROCFE", "AD_SERIE", "AD_TIPO", "AD_EMISSAO", "virtualData"})
        frxDBDataset1->FieldAliases << QStringLiteral("%1=%1").arg(QLatin1String(field));
    // Bound only now, after DefineReportFields has opened the table with its fields.
    frxDBDataset1->SetDataSet(mem_ArquivosXML_Relat);
    frxReport1 = new TfrxReport();
    frxReport1->LoadFromResource(QStringLiteral(":/forms/frxReport1.json"));
    frxReport1->AddDataSet(frxDBDataset1);

    ACBrNFe1 = new TACBrNFe();
}

// The report table's persistent fields and stored column definitions; it is
// open from start-up with them and no rows.
void TFmMain::DefineReportFields() {
    struct Column {
        const char* name;
        TFieldType type;
        int size;
    };
    static const Column columns[] = {
        {"LANC", ftAutoInc, 0},          {"AD_CNPJ", ftFixedWideChar, 14},     {"AD_DATA", ftFixedWideChar, 10},
        {"AD_VALOR", ftSingle, 0},       {"AD_NUMERO", ftFixedWideChar, 50},   {"AD_XML", ftBlob, 0},
        {"AD_BAIXADO", ftFixedWideChar, 1}, {"AD_ID", ftInteger, 0},          {"AD_NUMEROCFE", ftFixedWideChar, 10},
        {"AD_SERIE", ftFixedWideChar, 3}, {"AD_TIPO", ftFixedWideChar, 1},     {"AD_EMISSAO", ftFixedWideChar, 10},
    };
    TFDMemTable* t = mem_ArquivosXML_Relat;
    for (const Column& c : columns) {
        // Each column becomes both a stored definition and a field object, so the fields the
        // report sees exist before any query runs.
        t->FieldDefs().Add(QString::fromLatin1(c.name), c.type, c.size);
        t->AddField(QString::fromLatin1(c.name), c.type, c.size);
    }
    // X_NUMERO is among the stored definitions but has no field object.
    t->FieldDefs().Add(QStringLiteral("X_NUMERO"), ftWideString, 6);
    mem_ArquivosXML_RelatAD_EMISSAO = t->FindField(QStringLiteral("AD_EMISSAO"));
    // The only calculated field, filled by mem_ArquivosXML_RelatCalcFields from AD_EMISSAO, which
    // is looked up just above for that use.
    mem_ArquivosXML_RelatvirtualData = t->AddField(QStringLiteral("virtualData"), ftString, 10, fkCalculated);
    t->OnCalcFields = [this](TFDMemTable& table) { mem_ArquivosXML_RelatCalcFields(table); };
    // Opened with no rows so the report dataset can bind to it before any query.
    t->Open();
}

void TFmMain::SetupCompanyAppearance() {
    TItemAppearance a;
    // Adds one text object at a fixed place in the row; the offsets are measured from the row's
    // top-left corner.
    auto text = [&](const char* name, TTextAlign align, TAlphaColor color, double w, double h, double x, double y) {
        TTextObjectAppearance o;
        o.Name = QString::fromLatin1(name);
        o.TextAlign = align;
        o.TextColor = color;
        o.Width = w;
        o.Height = h;
        o.PlaceOffsetX = x;
        o.PlaceOffsetY = y;
        a.Add(o);
    };
    text("Text1", TTextAlign::Leading, 0xFF0000FF, 391, 19, 96, 0);
    text("Text2", TTextAlign::Leading, 0xFF6A5ACD, 151, 20, 96, 19);
    text("Text3", TTextAlign::Trailing, 0, 90, 20, 0, 0);
    text("Text4", TTextAlign::Trailing, 0, 90, 19, 0, 19);
    TTextButtonObjectAppearance button;
    button.Name = QStringLiteral("TextButton5");
    button.Text = QStringLiteral("Download");
    button.WordWrap = true;
    button.Width = 74;
    button.Height = 28;
    button.Align = TListItemAlign::Trailing;
    button.PlaceOffsetX = -6;
    button.PlaceOffsetY = 9;
    a.Add(button);
    text("Text6", TTextAlign::Center, 0xFFFF6347, 168, 21, 247, 19);
    text("Text7", TTextAlign::Center, 0, 97, 25, 422, 16);
    a.ItemHeight = 41;  // the lowest object (Text7) ends 41 below the row's top
    ListView_empresa->setItemAppearance(a);
}

void TFmMain::SetupDocumentAppearance() {
    TItemAppearance a;
    const char* names[] = {"Text3", "Text1", "Text4", "Text2"};
    const double places[][2] = {{0, 0}, {70, 0}, {0, 19}, {70, 19}};
    for (int i = 0; i < 4; ++i) {
        TTextObjectAppearance o;
        o.Name = QString::fromLatin1(names[i]);
        // Even indexes are the labels Text3 and Text4; odd ones are the values.
        o.Width = i % 2 == 0 ? 68 : 460;
        o.Height = 19;
        o.PlaceOffsetX = places[i][0];
        o.PlaceOffsetY = places[i][1];
        a.Add(o);
    }
    a.ItemHeight = 40;
    ListView_ArquivosXML->setItemAppearance(a);
}

void TFmMain::ConnectEvents() {
    // The filter sees the focus leaving the field, which starts the e-mail check.
    Edit_Email->installEventFilter(this);
    connect(Edit_Email, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Letters typed turn to lower case, as the field's character case asks.
        const QString lower = text.toLower();
        // Returns early when nothing changed, so typing already in lower case neither resets the
        // text nor moves the cursor.
        if (lower == text) return;
        const int cursor = Edit_Email->cursorPosition();
        Edit_Email->setText(lower);
        Edit_Email->setCursorPosition(cursor);
    });
    // A click that left the e-mail field finds the field's check done, even
    // when the press and the release came in one batch of events.
    connect(Button1, &QPushButton::clicked, this, [this] {
        // Runs any pending exit check first, so the tax-id list is loaded before the company query
        // reads Memo_ListaDeCNPJ.
        RunPendingExit();
        Application->Dispatch([this] { Button1Click(Button1); });
    });
    connect(CornerButton1, &QPushButton::clicked, this, Handler([this] { CornerButton1Click(CornerButton1); }));
    connect(CornerButton2, &QPushButton::clicked, this, Handler([this] { CornerButton2Click(CornerButton2); }));
    connect(Button3, &QPushButton::clicked, this, Handler([this] { Button3Click(Button3); }));
    connect(Button4, &QPushButton::clicked, this, Handler([this] { Button4Click(Button4); }));
    connect(Button5, &QPushButton::clicked, this, Handler([this] { Button5Click(Button5); }));
    ListView_empresa->OnItemClickEx = [this](QObject* sender, int index, const QPointF& pos,
                                             const TListItemDrawable* object) {
        Application->Dispatch([&] { ListView_EmpresaItemClickEx(sender, index, pos, object); });
    };
}

bool TFmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit_Email && event->type() == QEvent::FocusOut) {
        // Leaving the field for another control of the window; a window that
        // merely loses activation keeps its focused control.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus also leaves when another application is activated or a popup opens; neither counts
        // as leaving the field.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            exitPending_ = true;
            // Deferred to the next turn of the event loop so the check runs after focus has moved.
            // A click handler that comes first runs the check itself through RunPendingExit.
            QTimer::singleShot(0, this, [this] { RunPendingExit(); });
        }
    }
    return QWidget::eventFilter(watched, event);
}

// The exit check of the e-mail field runs once the focus change is through,
// and before any click that the change came with.
void TFmMain::RunPendingExit() {
    // The flag makes the check run once per focus loss, whichever of the timer and the click
    // handler comes first.
    if (!exitPending_) return;
    exitPending_ = false;
    Application->Dispatch([this] { Edit_EmailExit(Edit_Email); });
}

void TFmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // only the program's own show centres the window and runs FormShow.
    if (event->spontaneous()) return;
    // Centred on the desktop when shown.
    if (const QScreen* desktop = QGuiApplication::primaryScreen())
        move(desktop->availableGeometry().center() - frameGeometry().center() + pos());
    // The show handler runs once the window is on screen, so that its modal
    // update window and message box stand over it.
    QTimer::singleShot(0, this, Handler([this] { FormShow(this); }));
}

void TFmMain::closeEvent(QCloseEvent* event) {
    // FormClose can clear action to cancel the close.
    bool action = true;
    Application->Dispatch([&] { FormClose(this, action); });
    if (!action) {
        event->ignore();
        return;
    }
    event->accept();  // the application ends with its main window
}

// ---------------------------------------------------------------------------
// Start-up and shutdown

void TFmMain::FormShow(QObject*) {
    // Defaults the report month to the previous month before the version check.
    DateEdit1->setDate(PreviousMonthOf(QDate::currentDate()));
    try {
        Panel_Aviso->setVisible(false);
        UpdateCheck();
    } catch (...) {
        ShowMessage(kMsgServidor);
    }
}

void TFmMain::UpdateCheck() {
    // Reads the current-version parameter row: column 0 is the latest version number, 1 the
    // download link, 2 its description.
    const QString _sSql =
        QStringLiteral("SELECT AP_CONTEUDO_INT,AP_CONTEUDO_STR,AP_DESCR from QZT_SADp WHERE AP_PARAMETRO=") +
        QuotedStr(QStringLiteral("P_VERATU"));
    PaintBeforeWaiting();
    SelectMemTable(_sSql, mem_ArquivosXML);
    // Compared as integers, so version 12 counts as newer than 9 even though '12' sorts before '9'
    // as text.
    const int ultimaVersao = mem_ArquivosXML->Fields(0).AsInteger();
    const int versaoAtual = StrToInt(Label_ID->text());
    if (ultimaVersao > versaoAtual) {
        FmAtualizarSistema->Label_Link->setText(mem_ArquivosXML->Fields(1).AsString());
        FmAtualizarSistema->Label_VersaoDisponivel->setText(mem_ArquivosXML->Fields(2).AsString());
        FmAtualizarSistema->Label_VersaoATual->setText(Label_Versao->text());
        // Both buttons of the update window close the main window, so the program does not go on
        // with an older version.
        FmAtualizarSistema->ShowModal();
    }
}

// The check's request blocks this thread until the reply or the time-out:
// the window is painted first, once the window system has put it on screen
// (waited for a short while at most), so that it is not an empty frame meanwhile.
void TFmMain::PaintBeforeWaiting() {
    QWindow* window = windowHandle();
    if (window == nullptr || !isVisible()) return;
    QDeadlineTimer deadline(kExposeWaitMs);
    // Pumps events without user input, so no click runs while waiting; each pass waits at most 20
    // ms.
    while (!window->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    // Paints at once rather than queuing an update that the blocking request would hold back.
    repaint();
}

void TFmMain::FormClose(QObject*, bool&) {
    // The global is cleared before the delete, so nothing reached during deletion finds a deleted
    // proxy in it.
    TServerMethods1Client* proxy = ClientREST;
    ClientREST = nullptr;
    delete proxy;
}

void TFmMain::CornerButton2Click(QObject*) {
    try {
        Memo_ListaDeCNPJ->Lines().Clear();
        ListView_ArquivosXML->Items().Clear();
        memTable_Empresas->Close();
        mem_ArquivosXML->Close();
        // Lets pending events run before Terminate and Halt(0) end the process.
        Application->ProcessMessages();
        Application->Terminate();
        Halt(0);
    } catch (...) {
        // If the shutdown steps throw, closing the main window still ends the application.
        FmMain->close();
    }
}

// ---------------------------------------------------------------------------
// Cloud queries

void TFmMain::SelectMemTable(const QString& _Sintaxe, QObject* Sender) {
    try {
        // A fresh proxy for each query; it is deleted below whether or not the query worked.
        ClientREST = new TServerMethods1Client(DSRestConnection1);
        TFDJSONDataSets* RetGrid = ClientREST->SelectCloud(_Sintaxe, QString());
        // The reply must hold exactly one data set; otherwise the exception in the platform's
        // assertion format is thrown and swallowed below.
        if (TFDJSONDataSetsReader::GetListCount(RetGrid) != 1)
            throw EAssertionFailed(QStringLiteral("%1 (%2, line %3)")
                                       .arg(QStringLiteral("Assertion failure"), QStringLiteral("UnMain"))
                                       .arg(631));
        auto* table = qobject_cast<TFDMemTable*>(Sender);
        // Only a memory table can receive the rows; any other Sender is rejected before anything
        // is closed.
        if (table == nullptr) throw Exception(QStringLiteral("Invalid class typecast"));
        table->Close();
        // The list goes with the proxy right after: the table takes the data set's values instead of copying them.
        table->AppendData(std::move(TFDJSONDataSetsReader::GetListValue(RetGrid, 0)), true);
        // Callers walk the rows from the first one.
        table->First();
    } catch (...) {
        // Failures on the query road are not reported; callers see the table.
    }
    // Reached on success and failure alike, because the catch above does not rethrow.
    TServerMethods1Client* proxy = ClientREST;
    ClientREST = nullptr;
    delete proxy;
}

// Runs a statement that returns no rows; the boolean answer is not used.
void TFmMain::ExecuteSQL(const QString& _Sintaxe) {
    ClientREST = new TServerMethods1Client(DSRestConnection1);
    ClientREST->ExecuteCloud(_Sintaxe, QString());
    TServerMethods1Client* proxy = ClientREST;
    ClientREST = nullptr;
    delete proxy;
}

// ---------------------------------------------------------------------------
// E-mail identification

void TFmMain::Edit_EmailExit(QObject*) {
    // An empty field is left alone, so moving through it shows no error.
    if (Trim(Edit_Email->text()).isEmpty()) return;
    if (!ValidarEMail(Edit_Email->text())) {
        ShowMessage(QStringLiteral("Email inválido !"));
        Edit_Email->clear();
        Edit_Email->setFocus();
    } else {
        // The access code is replaced in the field itself, so everything after this sees the
        // administrator e-mail.
        if (Edit_Email->text() == CodigoAcessoAdministrador) Edit_Email->setText(EmailAdministrador);
        // The administrator gets every tax id with stored documents, renamed AU_CNPJ so both
        // queries fill the list the same way; any other user gets only the rows registered for
        // that e-mail.
        const QString sql =
            AdministratorTest(Edit_Email->text())
                ? QStringLiteral("SELECT AD_CNPJ AS AU_CNPJ FROM QZT_SAD GROUP BY AD_CNPJ ORDER BY AD_CNPJ")
                : QStringLiteral("SELECT * FROM QZT_SADu WHERE AU_EMAIL =") + QuotedStr(Edit_Email->text());
        SelectMemTable(sql, memTable_Usuarios);
        // No rows means the e-mail is unknown; the field is cleared and focused, so the check runs
        // again on the next exit.
        if (memTable_Usuarios->RecordCount() == 0) {
            ShowMessage(QStringLiteral("Email não localizado !"));
            Edit_Email->clear();
            Edit_Email->setFocus();
        } else {
            TStrings& lines = Memo_ListaDeCNPJ->Lines();
            lines.Clear();
            while (!memTable_Usuarios->Eof()) {
                lines.Add(memTable_Usuarios->FieldByName(QStringLiteral("AU_CNPJ")).AsString());
                memTable_Usuarios->Next();
            }
        }
    }
    // The company-count memo is shown only to the administrator; a field cleared above hides it.
    memo3->setVisible(AdministratorTest(Trim(Edit_Email->text())));
}

// ---------------------------------------------------------------------------
// Company list

QString TFmMain::MonthText() const { return DateEdit1->Date().toString(QStringLiteral("yyMM")); }

// Shows the wait panel above the other controls and pumps events so it is painted before the
// blocking work.
void TFmMain::ShowBusy(const QString& text) {
    Label_Aviso->setText(text);
    Panel_Aviso->setVisible(true);
    Panel_Aviso->raise();
    Application->ProcessMessages();
}

// Lists the companies of the tax ids in Memo_ListaDeCNPJ, one row each with its number of
// documents for the chosen month.
void TFmMain::Button1Click(QObject*) {
    // Ignores a click that arrives while a long action is pumping events.
    if (busy_) return;
    if (Trim(Edit_Email->text()).isEmpty()) {
        ShowMessage(QStringLiteral("Informe o email !"));
        return;
    }
    // Starts with the quoted placeholder 'xx' so the IN list is never empty; two tax ids A and B
    // give 'xx','A','B'.
    QString lista = QuotedStr(QStringLiteral("xx"));
    const TStrings& cnpjs = Memo_ListaDeCNPJ->Lines();
    for (int i = 0; i < cnpjs.Count(); ++i) lista += QLatin1Char(',') + QuotedStr(cnpjs.Strings(i));

    busy_ = true;
    // Clears busy_ on every way out, exceptions included.
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{busy_};

    ShowBusy(QStringLiteral("Aguarde..."));
    const QString sql = QStringLiteral("SELECT M00_FANT,M00_CNPJ FROM M00 where M00_CNPJ IN(") + lista +
                        QStringLiteral(")  GROUP BY M00_FANT,M00_CNPJ");
    // The month is read once, so all the count queries of this pass use the same month even if the
    // date changes while events are pumped.
    const QString mes = MonthText();
    SelectMemTable(sql, memTable_Empresas);

    ListView_empresa->Items().Clear();
    ListView_empresa->BeginUpdate();
    // Ends the list's update block if the loop throws; it is set to nullptr after the normal
    // EndUpdate so the block is not ended twice.
    struct ResumeUpdates {
        TListView* view;
        ~ResumeUpdates() {
            if (view != nullptr) view->EndUpdate();
        }
    } resume{ListView_empresa};

    const int quantidade = memTable_Empresas->RecordCount();
    memo3->setPlainText(QStringLiteral("Quantidade de empresas: ") + QString::number(quantidade));
    ProgressBar1->setMaximum(quantidade);
    ProgressBar1->setValue(0);
    const bool administrador = AdministratorTest(Edit_Email->text());
    while (!memTable_Empresas->Eof()) {
        ProgressBar1->setValue(ProgressBar1->value() + 1);
        const QString fantasia = memTable_Empresas->FieldByName(QStringLiteral("M00_FANT")).AsString();
        const QString cnpj = memTable_Empresas->FieldByName(QStringLiteral("M00_CNPJ")).AsString();
        TListViewItem* item = ListView_empresa->Items().Add();
        item->setData(QStringLiteral("Text1"), UpperCase(fantasia));
        item->setData(QStringLiteral("Text2"), cnpj);
        item->setData(QStringLiteral("Text3"), QStringLiteral("Empresa: "));
        item->setData(QStringLiteral("Text4"), QStringLiteral("CNPJ: "));
        if (administrador) memo3->Lines().Add(cnpj + QLatin1Char('-') + fantasia);
        // One count query per company, with the month as its yyMM text; the count lands in
        // mem_ArquivosXML.
        SelectMemTable(QStringLiteral("SELECT COUNT(*) AS QuantidadeDeRegistros FROM QZT_SAD where AD_CNPJ=") +
                           QuotedStr(cnpj) + QStringLiteral(" AND AD_DATA=") + QuotedStr(mes),
                       mem_ArquivosXML);
        const int n = mem_ArquivosXML->Fields(0).AsInteger();
        // Zero leaves Text6 empty, which DownloadCompanyMonth reads as nothing to download; 1
        // gives '1 XML', and 5 gives '5 XMLs'.
        item->setData(QStringLiteral("Text6"), n == 0   ? QString()
                                               : n == 1 ? QStringLiteral("1 XML")
                                                        : QString::number(n) + QStringLiteral(" XMLs"));
        item->setData(QStringLiteral("Text7"), QStringLiteral("Ver detalhes"));
        memTable_Empresas->Next();
        // Selecting each new row keeps the list scrolled to it as it grows.
        ListView_empresa->setItemIndex(ListView_empresa->Items().Count() - 1);
        Application->ProcessMessages();
    }
    ListView_empresa->EndUpdate();
    resume.view = nullptr;
    // Goes back to the first row, or selects none when the list is empty.
    ListView_empresa->setItemIndex(ListView_empresa->Items().Count() > 0 ? 0 : -1);
    Panel_Aviso->setVisible(false);
    Application->ProcessMessages();
}

// ---------------------------------------------------------------------------
// Month download and number check

void TFmMain::ListView_EmpresaItemClickEx(QObject*, int, const QPointF&, const TListItemDrawable* ItemObject) {
    // A click handled at a pumping point of a running action starts nothing:
    // the running action owns the tables and the NF-e document list.
    if (busy_) return;
    // The NF-e list is emptied on every click that is handled, so the CFOP totals cover only the
    // next download.
    ACBrNFe1->NotasFiscais.Clear();
    // Only the row's Download button starts a download; a click elsewhere in the row just hides
    // the wait panel.
    if (ItemObject != nullptr && ItemObject->Name == QStringLiteral("TextButton5")) {
        busy_ = true;
        struct Release {
            bool& flag;
            ~Release() { flag = false; }
        } release{busy_};
        DownloadCompanyMonth(ListView_empresa->ItemIndex());
    }
    Panel_Aviso->setVisible(false);
    Application->ProcessMessages();
}

// Runs the whole month download for one row. It checks there is something to fetch, resets the
// summary window and asks for the folder. It then writes and reads the documents, lists number
// gaps, totals by CFOP and shows the report. A cancelled dialog or an empty result stops it early.
void TFmMain::DownloadCompanyMonth(int itemIndex) {
    ProgressBar1->setValue(0);
    const TListViewItem& row = ListView_empresa->Items()[itemIndex];
    // Text6 is empty exactly when the count query found no document for the month.
    if (Trim(row.Data(QStringLiteral("Text6"))).isEmpty()) {
        MessageDlg(QStringLiteral("Não existe arquivo para download !"), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK},
                   0);
        return;
    }
    FmResumo->Memo2->Lines().Clear();
    FmResumo->Memo2->Lines().Add(QStringLiteral("Empresa: ") + row.Data(QStringLiteral("Text2")) +
                                 QStringLiteral(" - ") + Trim(row.Data(QStringLiteral("Text1"))));
    FmResumo->Label1->setText(row.Data(QStringLiteral("Text2")));
    FmResumo->Memo2->Lines().Add(QString());
    // Both summary tables are emptied before this company's documents are read into the summary
    // window.
    FmResumo->memTable_Docto->EmptyDataSet();
    FmResumo->memTable_CFOP->EmptyDataSet();
    FmResumo->memTable_Docto->Open();
    FmResumo->memTable_CFOP->Open();

    SaveDialog1->selectFile(row.Data(QStringLiteral("Text2")));
    // A cancelled dialog returns with the summary window already reset but nothing downloaded.
    if (SaveDialog1->exec() != QDialog::Accepted || SaveDialog1->selectedFiles().isEmpty()) return;
    const QString folder = SaveDialog1->selectedFiles().constFirst();

    ShowBusy(QStringLiteral("Aguarde..."));
    Label_Aviso->setText(QStringLiteral("Filtrando arquivos - Aguarde..."));
    Application->ProcessMessages();
    // Reloads mem_ArquivosXML with the selected company's documents of the month, including
    // X_NUMERO, and refreshes the document list.
    CornerButton1Click(nullptr);
    if (mem_ArquivosXML->RecordCount() == 0) {
        Panel_Aviso->setVisible(false);
        MessageDlg(QStringLiteral("Nenhum arquivo encontrado !"), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    Label_Aviso->setText(QStringLiteral("Baixando - Aguarde..."));
    Application->ProcessMessages();
    if (!QDir(folder).exists()) QDir().mkpath(folder);  // a failure shows at the first file
    WriteDocuments(folder);
    Panel_Aviso->setVisible(false);

    const QString _sCnpj = ListView_empresa->Items()[itemIndex].Data(QStringLiteral("Text2"));
    const QString _sMes = MonthText();
    // Ordered by the document number as an integer, which BuildMissingNumbers needs to compare
    // neighbours; '10' then comes after '9' rather than after '1'.
    const QString _sSql = QStringLiteral("SELECT * FROM QZT_SAD where  AD_CNPJ=") + QuotedStr(_sCnpj) +
                          QStringLiteral(" AND AD_DATA=") + QuotedStr(_sMes) +
                          QStringLiteral(" order by CAST(AD_NUMEROCFE AS INT)");
    SelectMemTable(_sSql, mem_ArquivosXML_Relat);
    BuildMissingNumbers();
    mem_ArquivosXML_Relat->First();
    // The CFOP totals come from the NF-e documents loaded during WriteDocuments.
    Button4Click(nullptr);
    if (Memo_Faltantes->toPlainText() == kCabecalhoFaltantes) Memo_Faltantes->clear();
    ShowMonthReport(ListView_empresa->Items()[itemIndex].Data(QStringLiteral("Text1")), _sCnpj);
}

// Writes each row of mem_ArquivosXML into folder as its AD_NUMERO plus '.XML' and reads it into
// the summary. An invalid name throws and ends the loop, leaving the files written so far.
void TFmMain::WriteDocuments(const QString& folder) {
    ProgressBar1->setValue(0);
    mem_ArquivosXML->First();
    const int _iQuantArq = mem_ArquivosXML->RecordCount();
    ProgressBar1->setMaximum(_iQuantArq);
    int _iQuantArqBaixados = 0;
    mem_ArquivosXML->First();
    memo3->Lines().Clear();
    // X_NUMERO of the first row, read before the loop moves on.
    memo3->Lines().Add(QStringLiteral("Primeiro CFe...: ") +
                       mem_ArquivosXML->FieldByName(QStringLiteral("X_NUMERO")).AsString());
    int _iNumero = 0;
    const QDir dir(folder);
    while (!mem_ArquivosXML->Eof()) {
        // Kept for the last-number line after the loop.
        _iNumero = StrToInt(mem_ArquivosXML->FieldByName(QStringLiteral("X_NUMERO")).AsString());
        const QString numero = mem_ArquivosXML->FieldByName(QStringLiteral("AD_NUMERO")).AsString();
        // Checked before the path is built, so no file is written outside the folder.
        if (!ValidDocumentFileName(numero))
            throw EInvalidFileName(QStringLiteral("Nome de arquivo inválido: \"%1\"").arg(Showable(numero)));
        const QString path = dir.filePath(numero + QStringLiteral(".XML"));
        // The stored bytes become text as Latin-1, one character per byte, and are then saved
        // through the memo's lines.
        Memo1->setText(QString::fromLatin1(mem_ArquivosXML->FieldByName(QStringLiteral("AD_XML")).AsBytes()));
        bool _bSeguir = true;
        // The file is written before LerXml reads it back from the same path.
        Memo1->Lines().SaveToFile(path);
        // An NFC-e is read by both readers: the NF-e reading goes along the
        // CF-e reader's parse of the file, and the component takes it when it
        // finds the same text in the file.
        const bool nfce = mem_ArquivosXML->FieldByName(QStringLiteral("AD_TIPO")).AsString() == QLatin1String("1");
        NFeStreamReading nfeReading;
        try {
            FmResumo->LerXml(path, nfce ? &nfeReading : nullptr);
        } catch (...) {
            // A document the summary cannot read stays written, but it is not passed to the NF-e
            // component.
            _bSeguir = false;
        }
        // Only NFC-e rows (AD_TIPO '1') join the NF-e list, reusing the reading that went along
        // with LerXml.
        if (_bSeguir && nfce) ACBrNFe1->NotasFiscais.LoadFromFile(path, false, &nfeReading);
        mem_ArquivosXML->Next();
        Application->ProcessMessages();
        ++_iQuantArqBaixados;
        Label_Aviso->setText(QStringLiteral("Baixando %1/%2").arg(_iQuantArqBaixados).arg(_iQuantArq));
        ProgressBar1->setValue(_iQuantArqBaixados);
    }
    // Formatted to six digits, so 42 gives 000042; the text is 000000 if no row was read.
    memo3->Lines().Add(QStringLiteral("Ultimo CFe.....: ") + FormatFloat(QStringLiteral("000000"), _iNumero));
}

// Lists the numbers missing between consecutive AD_NUMEROCFE values of the sorted report table, up
// to kMaxFaltantes numbers in all.
void TFmMain::BuildMissingNumbers() {
    TFDMemTable* t = mem_ArquivosXML_Relat;
    if (t->RecordCount() == 0) {
        Memo_Faltantes->clear();
        return;
    }
    t->First();
    QString text = kCabecalhoFaltantes;
    int listed = 0;
    try {
        int _sNumeroInicial = StrToInt(t->FieldByName(QStringLiteral("AD_NUMEROCFE")).AsString());
        t->Next();
        while (!t->Eof()) {
            const int n = StrToInt(t->FieldByName(QStringLiteral("AD_NUMEROCFE")).AsString());
            // Compared in 64 bits: the numbers next to the ends of the integer
            // range must not overflow.
            const qint64 next = qint64(_sNumeroInicial) + 1;
            // A gap exists when n lies beyond next: 5 then 9 gives next 6 and lists 6, 7, 8, while
            // 5 then 6 lists nothing. An equal or smaller n lists nothing, and the scan goes on
            // from n.
            if (n != next && qint64(n) - 1 >= next) {
                // The cap counts across all gaps together and can stop partway through a gap.
                for (qint64 i = next; i <= qint64(n) - 1 && listed < kMaxFaltantes; ++i) {
                    text += QString::number(i) + QStringLiteral(", ");
                    ++listed;
                }
            }
            _sNumeroInicial = n;
            t->Next();
        }
    } catch (...) {
        // A number that cannot be read ends the scan; the gaps found so far are shown before the
        // exception goes on.
        Memo_Faltantes->setPlainText(text);
        throw;
    }
    // Reaching the cap appends '...' to the text.
    if (listed >= kMaxFaltantes) text += QStringLiteral("...");
    Memo_Faltantes->setPlainText(text);
}

void TFmMain::ShowMonthReport(const QString& tradeName, const QString& cnpj) {
    TfrxVariables& v = frxReport1->Variables();
    // QuotedStr turns each value into quoted text, so ACME becomes 'ACME'.
    v.SetVariable(QStringLiteral("EMPRESA_NOME"), QuotedStr(tradeName));
    v.SetVariable(QStringLiteral("EMPRESA_CNPJ"), QuotedStr(cnpj));
    v.SetVariable(QStringLiteral("RESUMO"), QuotedStr(Memo_Faltantes->toPlainText()));
    v.SetVariable(QStringLiteral("MES"), QuotedStr(UpperCase(DateEdit1->Text())));
    frxReport1->ShowReport(true);
}

// Loads the selected company's documents of the month into mem_ArquivosXML and lists each with its
// value. X_NUMERO is the six characters that come before the last ten of AD_NUMERO.
void TFmMain::CornerButton1Click(QObject*) {
    const int _iItemSelecionado = ListView_empresa->ItemIndex();
    // Uses the list's selected row.
    const QString _sCnpj = ListView_empresa->Items()[_iItemSelecionado].Data(QStringLiteral("Text2"));
    const QString _sMes = MonthText();
    const QString _sSql =
        QStringLiteral("SELECT *,LEFT(right(AD_NUMERO,16),6) as X_NUMERO FROM QZT_SAD where AD_CNPJ=") +
        QuotedStr(_sCnpj) + QStringLiteral(" AND AD_DATA=") + QuotedStr(_sMes);
    SelectMemTable(_sSql, mem_ArquivosXML);
    ListView_ArquivosXML->Items().Clear();
    ListView_ArquivosXML->BeginUpdate();
    while (!mem_ArquivosXML->Eof()) {
        TListViewItem* ItemAdd = ListView_ArquivosXML->Items().Add();
        ItemAdd->setData(QStringLiteral("Text1"), mem_ArquivosXML->FieldByName(QStringLiteral("AD_NUMERO")).AsString());
        ItemAdd->setData(QStringLiteral("Text2"), mem_ArquivosXML->FieldByName(QStringLiteral("AD_VALOR")).AsString());
        ItemAdd->setData(QStringLiteral("Text3"), QStringLiteral("Arquivo: "));
        ItemAdd->setData(QStringLiteral("Text4"), QStringLiteral("Valor: "));
        mem_ArquivosXML->Next();
    }
    ListView_ArquivosXML->EndUpdate();
    ListView_ArquivosXML->setItemIndex(ListView_ArquivosXML->Items().Count() > 0 ? 0 : -1);
    // Empty when the table has no rows; a closed table fails here.
    Memo1->setText(QString::fromLatin1(mem_ArquivosXML->FieldByName(QStringLiteral("AD_XML")).AsBytes()));
}

// Writes the totals by CFOP of the loaded NF-e documents into Memo4's lines.
void TFmMain::Button4Click(QObject*) { ExecutarTotaisPorCFOP(ACBrNFe1, Memo4->Lines()); }

// Turns AD_EMISSAO from YYYYMMDD digits into DD/MM/YYYY text, reaching the fields through the
// global FmMain.
void TFmMain::mem_ArquivosXML_RelatCalcFields(TFDMemTable&) {
    const QString e = FmMain->mem_ArquivosXML_RelatAD_EMISSAO->AsString();
    FmMain->mem_ArquivosXML_RelatvirtualData->setAsString(e.mid(6, 2) + QLatin1Char('/') + e.mid(4, 2) +
                                                          QLatin1Char('/') + e.mid(0, 4));
}

// ---------------------------------------------------------------------------
// Hidden test actions

void TFmMain::Button3Click(QObject*) {
    const int index = ListView_empresa->ItemIndex();
    const QString cnpj = ListView_empresa->Items()[index].Data(QStringLiteral("Text2"));
    const QString fantasia = ListView_empresa->Items()[index].Data(QStringLiteral("Text1"));
    TfrxVariables& v = frxReport1->Variables();
    v.SetVariable(QStringLiteral("EMPRESA_NOME"), QuotedStr(fantasia));
    v.SetVariable(QStringLiteral("EMPRESA_CNPJ"), QuotedStr(cnpj));
    v.SetVariable(QStringLiteral("MES"), QuotedStr(UpperCase(DateEdit1->Text())));
    const QString sql =
        QStringLiteral("SELECT *,LEFT(right(AD_NUMERO,16),6) as X_NUMERO FROM QZT_SAD where AD_CNPJ=") +
        QuotedStr(cnpj) + QStringLiteral(" AND AD_DATA=") + QuotedStr(MonthText());
    SelectMemTable(sql, mem_ArquivosXML_Relat);
    mem_ArquivosXML->SaveToFile(ArquivoTesteJSON(), sfJSON);
    frxReport1->ShowReport(true);
}

// Loads at most ten rows whose AD_NUMEROCFE is null or empty and whose AD_NUMERO starts with CFe,
// ordered by AD_NUMERO.
void TFmMain::Button5Click(QObject*) {
    SelectMemTable(QStringLiteral("SELECT TOP 10 * FROM QZT_SAD where (AD_NUMEROCFE IS NULL OR AD_NUMEROCFE=") +
                       QuotedStr(QString()) + QStringLiteral(") AND AD_NUMERO LIKE ") + QuotedStr(QStringLiteral("CFe%")) +
                       QStringLiteral("  ORDER BY AD_NUMERO "),
                   mem_ArquivosXML);
}
