/*
 * Reads CF-e SAT XML files into two in-memory tables and builds a fixed-width text summary of them
 * in Memo2. LerXml takes a file as a sale, which adds item rows to memTable_CFOP and, when a
 * payment group exists, a document row to memTable_Docto, or, by its name, as a cancellation,
 * which adds a document row, zeroes the cancelled sale's row and deletes its items. The
 * AfterScroll handler keeps memTable_CFOP filtered to the current document's number, and FormShow
 * relies on that as it walks the documents, writing one block each, gap lines, totals per CFOP and
 * the sequence gathered in Memo3.
 */
#include "UnResumo.h"

#include <QEvent>
#include <QFile>
#include <QGraphicsDropShadowEffect>
#include <QResizeEvent>
#include <QShowEvent>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "Dialogs.h"
#include "SysUtils.h"
#include "FormFonts.h"
#include "TApplication.h"
#include "TStrings.h"
#include "XmlElementValues.h"

TFmResumo* FmResumo = nullptr;

namespace {

// Frame and header lines of the summary table (97 characters each).
const QString kBorda = QStringLiteral(
    "+------------+------------+---------------+------+---------------+------------------------------+");
const QString kCabecalho = QStringLiteral(
    "| DATA       | NUMERO CFe |   VALOR TOTAL | CFOP | VALOR P/ CFOP | OBSERVACOES                  |");
const QString kValor = QStringLiteral("###,##0.00");
const QString kNumero = QStringLiteral("000000");

// File name without its folder (either separator) and without its last extension.
QString NomeSemPastaNemExtensao(const QString& _sArquivo) {
    // With no separator, max gives -1 and mid(0) keeps the whole text; only the last extension
    // goes, so "a.b.xml" gives "a.b".
    const qsizetype _iBarra = std::max(_sArquivo.lastIndexOf(QLatin1Char('/')), _sArquivo.lastIndexOf(QLatin1Char('\\')));
    QString _sNome = _sArquivo.mid(_iBarra + 1);
    const qsizetype _iPonto = _sNome.lastIndexOf(QLatin1Char('.'));
    if (_iPonto >= 0) _sNome.truncate(_iPonto);
    return _sNome;
}

// XML decimals use "."; the conversion uses the regional separator.
QString TrocarPonto(const QString& _sTexto) {
    QString _sResultado = _sTexto;
    // E.g. "12.50" becomes "12,50" where the regional separator is a comma, so StrToFloat can read
    // it.
    return _sResultado.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
}

// yyyymmdd -> dd/mm/yyyy; missing characters are simply left out.
QString DataDoDEmi(const QString& _Stri_dEmi) {
    // E.g. "abcdefgh" gives "gh/ef/abcd"; a four-character text gives "//" followed by that text.
    return _Stri_dEmi.mid(6, 2) + QLatin1Char('/') + _Stri_dEmi.mid(4, 2) + QLatin1Char('/') + _Stri_dEmi.mid(0, 4);
}

// E.g. 1234.5 formats to 8 characters ("1,234.50" with the regional separators) and gets 5 blanks
// in front, 13 characters that fill the 15-wide value columns together with their two spaces.
QString FormatarValor(double _rValor) { return Espacar(FormatFloat(kValor, _rValor), QStringLiteral("D"), 12); }

// E.g. 42 becomes "000042" and then gets 4 blanks in front, 10 characters for the 12-wide "NUMERO
// CFe" column; a number past six digits gets longer and widens its row.
QString FormatarNumero(qint64 _iNumero) {
    return Espacar(FormatFloat(kNumero, static_cast<double>(_iNumero)), QStringLiteral("D"), 9);
}

// The regional short month name followed by the two-digit year.
QString FormatarMMMyy(const QDate& _dData) {
    const QStringList& _Meses = FormatSettings().ShortMonthNames;
    const QString _sMes = _Meses.value(_dData.month() - 1);
    // Month 1 reads index 0 (value() gives an empty name past the list's end); the year keeps two
    // zero-padded digits, so a year ending in 5 adds "05".
    return _sMes + QStringLiteral("%1").arg(_dData.year() % 100, 2, 10, QLatin1Char('0'));
}

}  // namespace

// E.g. "abc" with "D" and 5: 2 characters are missing, so 3 blanks give "   abc" of 6 characters;
// "abcde" gets one blank, "abcdef" comes back as it is.
QString Espacar(const QString& _sTexto, const QString& _sTipo, int _iTam) {
    const qint64 _iFalta = static_cast<qint64>(_iTam) - _sTexto.size();
    if (_iFalta < 0) return _sTexto;
    const QString _sBrancos(static_cast<qsizetype>(_iFalta + 1), QLatin1Char(' '));
    // Any type other than "D", such as the "E" used by the summary, pads behind.
    return _sTipo == QLatin1String("D") ? _sBrancos + _sTexto : _sTexto + _sBrancos;
}

TFmResumo::TFmResumo(QWidget* parent) : QWidget(parent) {
    setupUi(this);
    UseDefinitionFontSizes(this);
    QFont _Fonte = Memo2->font();
    _Fonte.setStyleHint(QFont::TypeWriter);  // a fixed-width face where Courier New is missing
    Memo2->setFont(_Fonte);

    auto* _Sombra = new QGraphicsDropShadowEffect(Panel_Aviso);
    // Alpha 153 of 255 makes the shadow about 60 percent opaque.
    _Sombra->setColor(QColor(0, 0, 0, 153));
    _Sombra->setOffset(8 * std::cos(std::numbers::pi / 4), 8 * std::sin(std::numbers::pi / 4));  // distance 8, direction 45
    _Sombra->setBlurRadius(8);
    Panel_Aviso->setGraphicsEffect(_Sombra);

    SaveDialog1 = new QFileDialog(this, QStringLiteral("Salvar resumo"));
    SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
    SaveDialog1->setFileMode(QFileDialog::AnyFile);
    // With this option, an existing file is replaced without asking when Salvar saves.
    SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);

    CreateTables();

    // The click handlers run through Application->Dispatch instead of inside the signal's
    // emission.
    connect(Button1, &QPushButton::clicked, this, [this] { Application->Dispatch([this] { Button1Click(Button1); }); });
    connect(Button2, &QPushButton::clicked, this, [this] { Application->Dispatch([this] { Button2Click(Button2); }); });
    // Panel1's resize events reach eventFilter, which places the buttons again for the new size.
    Panel1->installEventFilter(this);
    ReferenceMonth = [] { return QDate::currentDate(); };
}

TFmResumo::~TFmResumo() {
    // The tables go with the window as its children; nothing may call back into it then.
    memTable_Docto->AfterScroll = nullptr;
}

void TFmResumo::CreateTables() {
    memTable_Docto = new TFDMemTable(QStringLiteral("memTable_Docto"), this);
    memTable_Docto->FieldDefs().Add(QStringLiteral("CZ_NUMDOC"), ftString, 9);
    memTable_Docto->FieldDefs().Add(QStringLiteral("CZ_SERIAL"), ftString, 15);
    memTable_Docto->FieldDefs().Add(QStringLiteral("CZ_VALORCFE"), ftFloat);
    memTable_Docto->FieldDefs().Add(QStringLiteral("CZ_DATA"), ftString, 10);
    memTable_Docto->FieldDefs().Add(QStringLiteral("CZ_OBSERV"), ftString, 100);
    memTable_DoctoCZ_NUMDOC = memTable_Docto->AddField(QStringLiteral("CZ_NUMDOC"), ftString, 9);
    memTable_DoctoCZ_SERIAL = memTable_Docto->AddField(QStringLiteral("CZ_SERIAL"), ftString, 15);
    memTable_DoctoCZ_VALORCFE = memTable_Docto->AddField(QStringLiteral("CZ_VALORCFE"), ftFloat);
    memTable_DoctoCZ_DATA = memTable_Docto->AddField(QStringLiteral("CZ_DATA"), ftString, 10);
    memTable_DoctoCZ_OBSERV = memTable_Docto->AddField(QStringLiteral("CZ_OBSERV"), ftString, 100);
    // The index orders documents by the text of CZ_NUMDOC, which is the order in which FormShow
    // walks them and compares neighbouring numbers.
    memTable_Docto->setIndexFieldNames(QStringLiteral("CZ_NUMDOC"));

    memTable_CFOP = new TFDMemTable(QStringLiteral("memTable_CFOP"), this);
    memTable_CFOPNumero = memTable_CFOP->AddField(QStringLiteral("Numero"), ftString, 9);
    memTable_CFOPSerie = memTable_CFOP->AddField(QStringLiteral("Serie"), ftString, 15);
    memTable_CFOPCFOP = memTable_CFOP->AddField(QStringLiteral("CFOP"), ftString, 5);
    memTable_CFOPValTot = memTable_CFOP->AddField(QStringLiteral("ValTot"), ftFloat);
    // Ordering items by CFOP puts equal CFOPs next to each other, which SomarGrupos needs to
    // gather them as runs.
    memTable_CFOP->setIndexFieldNames(QStringLiteral("CFOP"));

    // From here on, AfterScroll refilters memTable_CFOP to the current document; FormShow's First
    // and Next rely on it to show one document's items at a time.
    memTable_Docto->AfterScroll = [this](TFDMemTable& DataSet) { memTable_DoctoAfterScroll(DataSet); };
    memTable_Docto->Open();
    memTable_CFOP->Open();
}

// --- layout -----------------------------------------------------------------------

void TFmResumo::PlaceButtons() {
    // Both buttons stand at the bar's right edge, Button2 left of Button1, margins 5.
    const int _iAltura = Panel1->height() - 10;
    // E.g. a 400-wide, 40-high bar with 75-wide buttons puts Button1 at x 320 and Button2 at x
    // 235, 10 apart, both 30 high at y 5.
    const int _iX1 = Panel1->width() - 5 - Button1->width();
    Button1->setGeometry(_iX1, 5, Button1->width(), _iAltura);
    Button2->setGeometry(_iX1 - 10 - Button2->width(), 5, Button2->width(), _iAltura);
}

void TFmResumo::CenterAviso() {
    // Runs on each resize and before the summary build shows the panel.
    Panel_Aviso->move((width() - Panel_Aviso->width()) / 2, (height() - Panel_Aviso->height()) / 2);
}

void TFmResumo::CenterOnMainForm() {
    QWidget* _Main = Application->MainForm();
    // Without a main form, or when this window is the main form, the position stays as it is.
    if (_Main == nullptr || _Main == this) return;
    const QRect _Area = _Main->frameGeometry();
    move(_Area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
}

bool TFmResumo::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Panel1 && event->type() == QEvent::Resize) PlaceButtons();
    return QWidget::eventFilter(watched, event);
}

void TFmResumo::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    CenterAviso();
}

void TFmResumo::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (event->spontaneous()) return;  // the system showing it again (restored), not a Show
    CenterOnMainForm();
    // FormShow runs through Dispatch after the base show handling, so each show that is not
    // spontaneous builds the summary once more.
    Application->Dispatch([this] { FormShow(this); });
}

// --- CF-e reader ------------------------------------------------------------------------

namespace {
// The tags the reader takes its texts from.
const QStringList kTagsLidas = {QStringLiteral("nserieSAT"), QStringLiteral("nCFe"),  QStringLiteral("dEmi"),
                                QStringLiteral("vCFe"),      QStringLiteral("CFOP"),  QStringLiteral("vItem"),
                                QStringLiteral("cMP"),       QStringLiteral("vMP"),   QStringLiteral("vTroco")};

// The value of element k of a list; a missing element, or one without any
// child node, raises as reading the first child of a missing node does.
QString TextoDoElemento(const XmlElementValues::Values& _Node_, size_t k) {
    if (k >= _Node_.size() || !_Node_[k]) throw EDOMError(QStringLiteral("Access to a missing XML node"));
    return *_Node_[k];
}

QByteArray LerArquivo(const QString& _sArquivo) {
    QFile _Arquivo(_sArquivo);
    if (!_Arquivo.open(QIODevice::ReadOnly))
        throw EFileStreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(_sArquivo, _Arquivo.errorString()));
    QByteArray _Bytes = _Arquivo.readAll();
    // readAll can stop short on a read error, so the device's error is checked afterwards instead
    // of trusting the returned bytes.
    if (_Arquivo.error() != QFileDevice::NoError)
        throw EFileStreamError(QStringLiteral("Cannot read file \"%1\". %2").arg(_sArquivo, _Arquivo.errorString()));
    return _Bytes;
}
}  // namespace

// E.g. three nCFe elements give the third one's text and none gives an empty text; one without a
// child node raises even if later ones have one.
QString TFmResumo::TextoDaTag(const XmlElementValues& _Valores, const QString& _sTag) const {
    // The last element of the name wins; every one of them must have a child node.
    const XmlElementValues::Values& _Node_ = _Valores.Of(_sTag);
    QString _Stri_;
    for (size_t i = 0; i < _Node_.size(); ++i) _Stri_ = TextoDoElemento(_Node_, i);
    return _Stri_;
}

void TFmResumo::CarregarXml(const QString& _sArquivo, const QByteArray& _Bytes, XmlElementValues& _Valores) {
    // The file's text, already read, is parsed once while the tags are taken
    // from it; the document holds it and builds its tree only if asked.
    XMLDocument1.setActive(false);
    XMLDocument1.setFileName(_sArquivo);
    // std::exchange takes the companion and clears the member, so a companion is handed to at most
    // one read even if CarregarXml runs again.
    XmlStreamCompanion* const _Acompanhante = std::exchange(acompanhante_, nullptr);
    // When ReadStream succeeds, the document only takes the already parsed text; otherwise it is
    // activated from the file and the tags are taken from its tree.
    if (_Valores.ReadStream(_Bytes, _Acompanhante)) {
        XMLDocument1.ActivateParsedText(_Bytes);
        return;
    }
    XMLDocument1.setActive(true);
    _Valores.ReadTree(XMLDocument1);
}

void TFmResumo::LerXml(const QString& _sArquivo) { LerXml(_sArquivo, nullptr); }

void TFmResumo::LerXml(const QString& _sArquivo, XmlStreamCompanion* _Acompanhante) {
    // The guard clears acompanhante_ on every exit, raises included, so a companion passed to one
    // call never reaches a later one.
    struct Acompanhar {
        XmlStreamCompanion*& slot;
        ~Acompanhar() { slot = nullptr; }
    } _Acompanhar{acompanhante_};
    acompanhante_ = _Acompanhante;
    // Memo1 holds the file's lines, as loading it from the file gives them.
    const QByteArray _Bytes = LerArquivo(_sArquivo);
    // Latin-1 maps each byte to one character, so bytes that are not valid text still give lines.
    Memo1->Lines().setText(QString::fromLatin1(_Bytes));
    if (Memo1->Lines().IsEmpty()) return;  // an empty file: nothing to read, no failure
    const QString _sNomeDoXML = NomeSemPastaNemExtensao(_sArquivo);
    // Any file name containing "CFeC", such as "CFeC123", is read as a cancellation; every other
    // name is read as a sale.
    if (_sNomeDoXML.contains(QLatin1String("CFeC")))
        LerCancelamento(_sArquivo, _Bytes);
    else
        LerVenda(_sArquivo, _Bytes);
    // Lets pending window events run between files while a download reads many of them.
    Application->ProcessMessages();
}

void TFmResumo::LerVenda(const QString& _sArquivo, const QByteArray& _Bytes) {
    XmlElementValues _Valores(kTagsLidas);
    CarregarXml(_sArquivo, _Bytes, _Valores);
    TextoDaTag(_Valores, QStringLiteral("nserieSAT"));  // read for its failure only
    const QString _Stri_nCFe = TextoDaTag(_Valores, QStringLiteral("nCFe"));
    const QString _Stri_dEmi = TextoDaTag(_Valores, QStringLiteral("dEmi"));
    const QString _sData = DataDoDEmi(_Stri_dEmi);
    // vCFe stays text here; GravarDocto stores it through the float field's setAsString.
    const QString _Stri_vCFe = TrocarPonto(TextoDaTag(_Valores, QStringLiteral("vCFe")));

    // Items carry nCFe as Numero, which links them to the document row through the AfterScroll
    // filter and through ApagarItens.
    LerItens(_Valores, _Stri_nCFe);
    if (!ConferirPagamento(_Valores)) return;  // no payment group: item rows only
    GravarDocto(_Stri_nCFe, _Stri_vCFe, _sData, QString());
}

void TFmResumo::LerItens(const XmlElementValues& _Valores, const QString& _Stri_nCFe) {
    // A failing item ends the item rows; the rows posted before it stay.
    try {
        const XmlElementValues::Values& _Node_CFOP = _Valores.Of(QStringLiteral("CFOP"));
        const XmlElementValues::Values& _Node_vItem = _Valores.Of(QStringLiteral("vItem"));
        // E.g. three CFOP and two vItem elements: rows for items 0 and 1 are posted, then reading
        // vItem 2 raises and ends the loop; Serie is left unset.
        for (size_t k = 0; k < _Node_CFOP.size(); ++k) {
            const QString _Stri_CFOP = TextoDoElemento(_Node_CFOP, k);
            const QString _Stri_vItem = TrocarPonto(TextoDoElemento(_Node_vItem, k));
            memTable_CFOP->Append();
            memTable_CFOPValTot->setAsFloat(StrToFloat(_Stri_vItem));
            memTable_CFOPNumero->setAsString(_Stri_nCFe);
            memTable_CFOPCFOP->setAsString(_Stri_CFOP);
            memTable_CFOP->Post();
        }
    } catch (const std::exception&) {
        memTable_CFOP->Cancel();  // an appended row of the failing item is dropped, not half-stored
    }
}

bool TFmResumo::ConferirPagamento(const XmlElementValues& _Valores) {
    const XmlElementValues::Values& _Node_cMP = _Valores.Of(QStringLiteral("cMP"));
    const XmlElementValues::Values& _Node_vMP = _Valores.Of(QStringLiteral("vMP"));
    // No cMP element means no payment group, and the caller then posts no document row.
    if (_Node_cMP.empty()) return false;
    // Each means of payment needs a code and the amount at the same position.
    for (size_t k = 0; k < _Node_cMP.size(); ++k) {
        // The parsed values are thrown away; the conversions run only to raise on bad text, e.g.
        // two cMP with one vMP raise at the second.
        StrToInt(TextoDoElemento(_Node_cMP, k));
        StrToFloat(TrocarPonto(TextoDoElemento(_Node_vMP, k)));
    }
    const XmlElementValues::Values& _Node_vTroco = _Valores.Of(QStringLiteral("vTroco"));
    // vTroco may be absent; each one present must convert.
    for (size_t k = 0; k < _Node_vTroco.size(); ++k) StrToFloat(TrocarPonto(TextoDoElemento(_Node_vTroco, k)));
    return true;
}

void TFmResumo::GravarDocto(const QString& _sNumero, const QString& _sValor, const QString& _sData,
                            const QString& _sObserv) {
    if (!memTable_Docto->Active()) memTable_Docto->Open();
    memTable_Docto->Append();
    try {
        memTable_DoctoCZ_NUMDOC->setAsString(_sNumero);
        memTable_DoctoCZ_VALORCFE->setAsString(_sValor);  // empty: the value stays empty
        memTable_DoctoCZ_DATA->setAsString(_sData);
        // An empty observation leaves the field untouched.
        if (!_sObserv.isEmpty()) memTable_DoctoCZ_OBSERV->setAsString(_sObserv);
        memTable_Docto->Post();
    } catch (...) {
        memTable_Docto->Cancel();  // a row that failed halfway is not kept
        throw;
    }
}

void TFmResumo::LerCancelamento(const QString& _sArquivo, const QByteArray& _Bytes) {
    XmlElementValues _Valores(kTagsLidas);
    CarregarXml(_sArquivo, _Bytes, _Valores);
    TextoDaTag(_Valores, QStringLiteral("nserieSAT"));  // read for its failure only
    const QString _Stri_nCFe = TextoDaTag(_Valores, QStringLiteral("nCFe"));
    const QString _Stri_dEmi = TextoDaTag(_Valores, QStringLiteral("dEmi"));
    const QString _sData = DataDoDEmi(_Stri_dEmi);

    // The cancelled sale's number: digits 32 to 37 of the access key in chCanc="CFe<key>".
    Memo1->Lines().Clear();
    // The file is read a second time here, replacing the Latin-1 text that LerXml put in Memo1.
    Memo1->Lines().LoadFromFile(_sArquivo);
    const QString _sTexto = Memo1->Text();
    const qsizetype _iPos = _sTexto.indexOf(QLatin1String("chCanc="));
    QString _sDocumentoCancelado;
    // The cut is not checked against the text's length: a text that ends early gives a shorter or
    // empty number, and no "chCanc=" leaves it empty.
    if (_iPos >= 0) _sDocumentoCancelado = _sTexto.mid(_iPos + 42, 6);

    // The cancellation's own row is stored with value 0 whether or not the cancelled number is
    // found.
    GravarDocto(_Stri_nCFe, QStringLiteral("0"), _sData, QStringLiteral("CANCELAMENTO DO CFE ") + _sDocumentoCancelado);
    // Without a cancelled number there is nothing to match: an empty number
    // would otherwise hit the rows of documents read without a number.
    if (_sDocumentoCancelado.isEmpty()) return;
    // CancelarVenda's Locate moves the document cursor and with it the item filter; ApagarItens
    // then sets its own filter and clears it at the end.
    CancelarVenda(_sDocumentoCancelado, _Stri_nCFe);
    ApagarItens(_sDocumentoCancelado);
}

void TFmResumo::CancelarVenda(const QString& _sDocumentoCancelado, const QString& _Stri_nCFe) {
    // A cancelled sale that is not among the rows read, e.g. one from another download, changes
    // nothing.
    if (!memTable_Docto->Locate(QStringLiteral("CZ_NUMDOC"), _sDocumentoCancelado)) return;
    memTable_Docto->Edit();
    try {
        memTable_DoctoCZ_VALORCFE->setAsString(QStringLiteral("0"));
        memTable_DoctoCZ_OBSERV->setAsString(QStringLiteral("CANCELADO PELO DO CFE ") + _Stri_nCFe);
        memTable_Docto->Post();
    } catch (...) {
        // A failed edit is cancelled, so the row keeps its old value and observation.
        memTable_Docto->Cancel();
        throw;
    }
}

void TFmResumo::ApagarItens(const QString& _sNumero) {
    memTable_CFOP->setFiltered(false);
    memTable_CFOP->setFilter(QStringLiteral("Numero=") + QuotedStr(_sNumero));
    memTable_CFOP->setFiltered(true);
    while (!memTable_CFOP->Eof()) memTable_CFOP->Delete();
    // With the filter cleared, all items show until the document cursor moves again.
    memTable_CFOP->setFiltered(false);
}

void TFmResumo::memTable_DoctoAfterScroll(TFDMemTable& /*DataSet*/) {
    memTable_CFOP->setFiltered(false);
    // Item rows match when Numero equals the document's CZ_NUMDOC text; QuotedStr makes the number
    // a quoted literal of the filter.
    memTable_CFOP->setFilter(QStringLiteral("Numero=") + QuotedStr(memTable_DoctoCZ_NUMDOC->AsString()));
    memTable_CFOP->setFiltered(true);
}

// --- summary ----------------------------------------------------------------------------

void TFmResumo::AvisarProgresso() {
    // E.g. at the third of ten documents, the label ends in "3/10".
    Label_Aviso->setText(QStringLiteral("Aguarde - Preparando relatorio...") + QString::number(ProgressBar1->value()) +
                         QLatin1Char('/') + QString::number(ProgressBar1->maximum()));
    Memo2->setFocus();
    // Moving the focus and processing messages let the label repaint during the long build.
    Application->ProcessMessages();
}

// E.g. CFOP rows 5102 at 10, 5102 at 5 and 5405 at 3 give (5102, 15) and (5405, 3); equal texts
// merge only when adjacent, so this relies on the CFOP index, and callers pass an empty vector.
void TFmResumo::SomarGrupos(std::vector<std::pair<QString, double>>& _Grupos) {
    // Runs of equal CFOP text among the rows memTable_CFOP shows, with their totals.
    memTable_CFOP->First();
    while (!memTable_CFOP->Eof()) {
        const QString _sCFOP = memTable_CFOPCFOP->AsString();
        if (_Grupos.empty() || _Grupos.back().first != _sCFOP) _Grupos.emplace_back(_sCFOP, 0.0);
        _Grupos.back().second += memTable_CFOPValTot->AsFloat();
        memTable_CFOP->Next();
    }
}

void TFmResumo::AdicionarLacunas(qint64 _iCfeATual, qint64 _iCfeProximo) {
    TStrings& _Linhas = Memo2->Lines();
    // Adds no gap when the next number is at most one above, which includes equal or lower
    // numbers.
    if (_iCfeProximo - 1 <= _iCfeATual) return;
    // E.g. 10 then 13 add rows for 11 and 12; 10 then 300 add one restart row showing 300, since
    // the difference reaches 200.
    if (_iCfeProximo - _iCfeATual >= 200) {
        // A jump this large is taken for a restart of the SAT; it shows the number after the jump.
        const QString _sNumero = FormatarNumero(_iCfeProximo);
        _Linhas.Add(QStringLiteral("|            | ") + _sNumero +
                    QStringLiteral(" |  Possivel reinicio do SAT  |      |               |                              |"));
        Memo3->Lines().Add(QStringLiteral("| ") + _sNumero + QStringLiteral(" | **REINICIO** |"));
        return;
    }
    for (qint64 k = _iCfeATual + 1; k <= _iCfeProximo - 1; ++k) {
        const QString _sNumero = FormatarNumero(k);
        _Linhas.Add(QStringLiteral("|            | ") + _sNumero +
                    QStringLiteral(" |  ** FALTA **  |      |               |                              |"));
        Memo3->Lines().Add(QStringLiteral("| ") + _sNumero + QStringLiteral(" | ***FALTA *** |"));
    }
}

void TFmResumo::AdicionarTotaisCFOP() {
    TStrings& _Linhas = Memo2->Lines();
    // With the filter off, the groups cover every item of every document, so each CFOP gets one
    // line for the whole download.
    memTable_CFOP->setFiltered(false);
    memTable_CFOP->First();
    _Linhas.Add(QStringLiteral("+-----------------------+ "));
    _Linhas.Add(QStringLiteral("|    TOTAIS POR CFOP    |"));
    _Linhas.Add(QStringLiteral("+-------+---------------+"));
    std::vector<std::pair<QString, double>> _Grupos;
    SomarGrupos(_Grupos);
    double _rTotalGerar = 0;
    for (const auto& [_sCFOP, _rValTot] : _Grupos) {
        AvisarProgresso();
        _rTotalGerar += _rValTot;
        _Linhas.Add(QStringLiteral("|  ") + _sCFOP + QStringLiteral(" | ") + FormatarValor(_rValTot) +
                    QStringLiteral(" |"));
    }
    _Linhas.Add(QStringLiteral("+-------+---------------+"));
    _Linhas.Add(QStringLiteral("|       | ") + FormatarValor(_rTotalGerar) + QStringLiteral(" |"));
    _Linhas.Add(QStringLiteral("+-------+---------------+ "));
}

void TFmResumo::AdicionarSequencia() {
    TStrings& _Linhas = Memo2->Lines();
    _Linhas.Add(QStringLiteral("+---------------------------+"));
    _Linhas.Add(QStringLiteral("|    SEQUENCIA DE CUPONS    |"));
    _Linhas.Add(QStringLiteral("+------------+--------------+"));
    TStrings& _Sequencia = Memo3->Lines();
    // Memo3 holds the first number, the gap and restart rows and the last number, in the order
    // they were added.
    for (int i = 0; i < _Sequencia.Count(); ++i) _Linhas.Add(_Sequencia.Strings(i));
    _Linhas.Add(QStringLiteral("+------------+--------------+"));
}

void TFmResumo::FormShow(QObject* /*Sender*/) {
    CenterAviso();
    Panel_Aviso->raise();
    Panel_Aviso->show();
    // Memo3 is emptied so the sequence holds only this build's numbers.
    Memo3->Lines().Clear();
    memTable_Docto->Open();
    memTable_Docto->First();  // filters memTable_CFOP to the first document
    // The bar counts documents, so its end is the number of documents.
    ProgressBar1->setMaximum(memTable_Docto->RecordCount());
    ProgressBar1->setValue(0);
    // The first document's number opens the sequence as "Primeiro".
    Memo3->Lines().Add(QStringLiteral("| ") + Espacar(memTable_DoctoCZ_NUMDOC->AsString(), QStringLiteral("D"), 9) +
                       QStringLiteral(" | Primeiro     |"));

    TStrings& _Linhas = Memo2->Lines();
    _Linhas.Add(kBorda);
    _Linhas.Add(kCabecalho);
    _Linhas.Add(kBorda);

    while (!memTable_Docto->Eof()) {
        ProgressBar1->setValue(ProgressBar1->value() + 1);
        AvisarProgresso();

        std::vector<std::pair<QString, double>> _Grupos;
        SomarGrupos(_Grupos);
        // The first CFOP group shares the document's line; a document without items shows an empty
        // CFOP and 0.
        const QString _sCFOP = _Grupos.empty() ? QString() : _Grupos.front().first;
        const double _rValTot = _Grupos.empty() ? 0.0 : _Grupos.front().second;
        _Linhas.Add(QStringLiteral("| ") + memTable_DoctoCZ_DATA->AsString() + QStringLiteral(" | ") +
                    Espacar(memTable_DoctoCZ_NUMDOC->AsString(), QStringLiteral("D"), 9) + QStringLiteral(" | ") +
                    FormatarValor(memTable_DoctoCZ_VALORCFE->AsFloat()) + QStringLiteral(" | ") +
                    Espacar(_sCFOP, QStringLiteral("E"), 4) + QStringLiteral("| ") + FormatarValor(_rValTot) +
                    QStringLiteral(" | ") + Espacar(memTable_DoctoCZ_OBSERV->AsString(), QStringLiteral("E"), 27) +
                    QStringLiteral(" |"));
        // Each further group gets a line of its own below the document line, with the date, number
        // and total columns left blank.
        for (size_t g = 1; g < _Grupos.size(); ++g) {
            AvisarProgresso();
            _Linhas.Add(QStringLiteral("|            |            |               | ") + _Grupos[g].first +
                        QStringLiteral(" | ") + FormatarValor(_Grupos[g].second) + QStringLiteral(" |"));
        }
        _Linhas.Add(kBorda);

        // The current number is read before Next, which moves the cursor and with it the item
        // filter.
        const qint64 _iCfeATual = StrToInt(memTable_DoctoCZ_NUMDOC->AsString());
        memTable_Docto->Next();
        const qint64 _iCfeProximo = StrToInt(memTable_DoctoCZ_NUMDOC->AsString());
        AdicionarLacunas(_iCfeATual, _iCfeProximo);
    }
    // The number field is read again after the loop for the sequence's "Ultimo" line.
    Memo3->Lines().Add(QStringLiteral("| ") + Espacar(memTable_DoctoCZ_NUMDOC->AsString(), QStringLiteral("D"), 9) +
                       QStringLiteral(" | Ultimo       |"));

    // The totals follow the per-document blocks, and two empty lines then set the sequence apart.
    AdicionarTotaisCFOP();
    _Linhas.Add(QString());
    _Linhas.Add(QString());
    AdicionarSequencia();

    Panel_Aviso->hide();
    MessageDlg(QStringLiteral("Processo concluido !"), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
}

void TFmResumo::Button1Click(QObject* /*Sender*/) { close(); }

void TFmResumo::Button2Click(QObject* /*Sender*/) {
    // An unset ReferenceMonth falls back to today.
    const QDate _dMes = ReferenceMonth ? ReferenceMonth() : QDate::currentDate();
    // The proposed name is "Resumo_", the month's short name with two year digits, "_", Label1's
    // text and ".txt".
    SaveDialog1->selectFile(QStringLiteral("Resumo_") + FormatarMMMyy(_dMes) + QLatin1Char('_') + Label1->text() +
                            QStringLiteral(".txt"));
    if (SaveDialog1->exec() != QDialog::Accepted) return;
    const QStringList _Arquivos = SaveDialog1->selectedFiles();
    // Without a chosen file, nothing is saved.
    if (_Arquivos.isEmpty()) return;
    Memo2->Lines().SaveToFile(_Arquivos.first());
}
