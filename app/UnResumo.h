// The summary window: a fixed-width text summary of the CF-e documents that
// the last download read back, and the holder of the CF-e reader with its two
// in-memory tables (one row per document, one row per sold item).
//
// The window is created at start-up and never shown by an action; the
// download prepares its heading (Memo2, Label1), empties its tables and calls
// LerXml once per written file.
#pragma once

#include <QDate>
#include <QFileDialog>
#include <QString>
#include <QWidget>
#include <functional>

#include "TFDMemTable.h"
#include "TXMLDocument.h"
#include "XmlElementValues.h"
#include "ui_UnResumo.h"

class QShowEvent;
class QResizeEvent;

// Pads `_sTexto` with blanks up to one more than `_iTam` characters: in front
// when `_sTipo` is "D" (right alignment), behind otherwise. A text longer than
// `_iTam` comes back unchanged; nothing is ever cut.
QString Espacar(const QString& _sTexto, const QString& _sTipo, int _iTam);

class TFmResumo : public QWidget, public Ui_TFmResumo {
    Q_OBJECT

public:
    explicit TFmResumo(QWidget* parent = nullptr);
    ~TFmResumo() override;

    // --- components beside those of the window definition -----------------
    QFileDialog* SaveDialog1 = nullptr;
    TXMLDocument XMLDocument1;
    // One row per CF-e document, ordered by CZ_NUMDOC.
    TFDMemTable* memTable_Docto = nullptr;
    TField* memTable_DoctoCZ_NUMDOC = nullptr;
    TField* memTable_DoctoCZ_SERIAL = nullptr;
    TField* memTable_DoctoCZ_VALORCFE = nullptr;
    TField* memTable_DoctoCZ_DATA = nullptr;
    TField* memTable_DoctoCZ_OBSERV = nullptr;
    // One row per sold item, ordered by CFOP.
    TFDMemTable* memTable_CFOP = nullptr;
    TField* memTable_CFOPNumero = nullptr;
    TField* memTable_CFOPSerie = nullptr;
    TField* memTable_CFOPCFOP = nullptr;
    TField* memTable_CFOPValTot = nullptr;

    // The month whose short name goes into the proposed file name of
    // "Salvar"; the main window sets it to read its month picker.
    std::function<QDate()> ReferenceMonth;

    // Reads one XML file as a CF-e SAT sale or cancellation into the two
    // tables. Raises when the file cannot be read or is not a valid CF-e
    // (see the source for the exact rules); rows posted before stay.
    void LerXml(const QString& _sArquivo);
    // The same, with `_Acompanhante` reading the file's text along in the one
    // parse of it (null: none); it is told how that parse ended.
    void LerXml(const QString& _sArquivo, XmlStreamCompanion* _Acompanhante);

    // --- event handlers ------------------------------------------------------
    // Builds the summary of the two tables below the current text of Memo2.
    void FormShow(QObject* Sender);
    // "Sair": hides the window.
    void Button1Click(QObject* Sender);
    // "Salvar": saves the text of Memo2 to a file the user chooses.
    void Button2Click(QObject* Sender);
    // Filters memTable_CFOP to the items of the current document.
    void memTable_DoctoAfterScroll(TFDMemTable& DataSet);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateTables();
    void PlaceButtons();
    void CenterAviso();
    void CenterOnMainForm();

    // Reading roads of LerXml.
    void LerVenda(const QString& _sArquivo, const QByteArray& _Bytes);
    void LerCancelamento(const QString& _sArquivo, const QByteArray& _Bytes);
    void LerItens(const XmlElementValues& _Valores, const QString& _Stri_nCFe);
    bool ConferirPagamento(const XmlElementValues& _Valores);
    void GravarDocto(const QString& _sNumero, const QString& _sValor, const QString& _sData, const QString& _sObserv);
    void CancelarVenda(const QString& _sDocumentoCancelado, const QString& _Stri_nCFe);
    void ApagarItens(const QString& _sNumero);
    void CarregarXml(const QString& _sArquivo, const QByteArray& _Bytes, XmlElementValues& _Valores);
    QString TextoDaTag(const XmlElementValues& _Valores, const QString& _sTag) const;

    // The reader along the parse of the file LerXml is reading; used once.
    XmlStreamCompanion* acompanhante_ = nullptr;

    // Steps of the summary build (FormShow).
    void AvisarProgresso();
    void SomarGrupos(std::vector<std::pair<QString, double>>& _Grupos);
    void AdicionarLacunas(qint64 _iCfeATual, qint64 _iCfeProximo);
    void AdicionarTotaisCFOP();
    void AdicionarSequencia();
};

// The summary window, created at start-up.
extern TFmResumo* FmResumo;
