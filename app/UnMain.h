// The main window: e-mail identification, the company list, the month
// download with its number check and report, the update check at start-up,
// and the one routine through which every cloud query runs.
#pragma once

#include <QDate>
#include <QPointF>
#include <QString>
#include <QWidget>

#include "ui_UnMain.h"

class QFileDialog;
class TACBrNFe;
class TDSRestConnection;
class TFDMemTable;
class TField;
class TListItemDrawable;
class TServerMethods1Client;
class TfrxDBDataset;
class TfrxReport;

class TFmMain : public QWidget, public Ui::TFmMain {
    Q_OBJECT

public:
    explicit TFmMain(QWidget* parent = nullptr);
    ~TFmMain() override;

    // Non-visual components of the window.
    TDSRestConnection* DSRestConnection1 = nullptr;
    TFDMemTable* memTable_Usuarios = nullptr;
    TFDMemTable* memTable_Empresas = nullptr;
    TFDMemTable* mem_ArquivosXML = nullptr;
    TFDMemTable* mem_ArquivosXML_Relat = nullptr;
    QFileDialog* SaveDialog1 = nullptr;
    TfrxReport* frxReport1 = nullptr;
    TfrxDBDataset* frxDBDataset1 = nullptr;
    TACBrNFe* ACBrNFe1 = nullptr;

    // Persistent fields of the report table.
    TField* mem_ArquivosXML_RelatAD_EMISSAO = nullptr;
    TField* mem_ArquivosXML_RelatvirtualData = nullptr;

    // Event handlers, each entered through the application's dispatcher.
    void FormShow(QObject* Sender);
    void FormClose(QObject* Sender, bool& Action);
    void Edit_EmailExit(QObject* Sender);
    void Button1Click(QObject* Sender);
    void ListView_EmpresaItemClickEx(QObject* Sender, int ItemIndex, const QPointF& LocalClickPos,
                                     const TListItemDrawable* ItemObject);
    void CornerButton1Click(QObject* Sender);
    void CornerButton2Click(QObject* Sender);
    void Button3Click(QObject* Sender);
    void Button4Click(QObject* Sender);
    void Button5Click(QObject* Sender);
    void mem_ArquivosXML_RelatCalcFields(TFDMemTable& DataSet);

    // Runs one SQL text on the cloud server and loads the one data set of the
    // reply into `Sender` (a memory table). Reports nothing: a failure leaves
    // the table as it was, or closed when loading the reply failed.
    void SelectMemTable(const QString& _Sintaxe, QObject* Sender);
    // Sends one SQL text through ExecuteCloud; not called by any action.
    void ExecuteSQL(const QString& _Sintaxe);

    // True while a long action (company list, download) runs; a second one is
    // not started from its pumping points.
    bool Busy() const { return busy_; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ConnectEvents();
    void RunPendingExit();
    void CreateComponents();
    void SetupCompanyAppearance();
    void SetupDocumentAppearance();
    void DefineReportFields();
    void UpdateCheck();
    void PaintBeforeWaiting();
    void ShowBusy(const QString& text);
    void DownloadCompanyMonth(int itemIndex);
    void WriteDocuments(const QString& folder);
    void BuildMissingNumbers();
    void ShowMonthReport(const QString& tradeName, const QString& cnpj);
    QString MonthText() const;

    bool busy_ = false;
    bool exitPending_ = false;
};

// The reference month shown at start-up: the given day moved back by one
// calendar month (the last day of that month when it is shorter).
QDate PreviousMonthOf(const QDate& today);

// True when the text has the form of an e-mail address: the access code stands
// for the administrator address; then, after trimming, a first "@" that is not
// the first character, and a "." in the part after it with at least two
// characters before that ".".
bool ValidarEMail(const QString& email);

// The file into which the hidden report action writes the scratch table.
QString ArquivoTesteJSON();

// The administrator identity: its address and the access code standing for it.
extern const QString EmailAdministrador;
extern const QString CodigoAcessoAdministrador;

extern TFmMain* FmMain;
extern TServerMethods1Client* ClientREST;
