/*
 * Helpers that fill and read back the summary form's two in-memory tables, write small CF-e XML
 * texts for the reading tests, and answer the modal dialogs the form opens. Rows go in through
 * AddDoc and AddItem (Append, set fields, Post) and come out through DocRows and ItemRows, which
 * walk each table's cursor from First to Eof. SaleXml and CancellationXml build texts that
 * ScratchFolder::Write puts on disk for LerXml, and ReadFails turns an exception thrown from
 * LerXml into true. DialogAnswerer re-arms a single-shot timer on every poll, so it answers any
 * modal box that opens while it lives, provided an event loop is running, such as the modal
 * dialog's own loop.
 */
#include "ResumoTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

// Lets gtest print a row in failure messages; an empty valor prints as "null", so a null value
// field can be told apart from 0.
void PrintTo(const DocRow& row, std::ostream* os) {
    *os << "{" << row.numero.toStdString() << ", "
        << (row.valor ? std::to_string(*row.valor) : std::string("null")) << ", " << row.data.toStdString() << ", "
        << row.observ.toStdString() << "}";
}

// Same role for item rows; valor is always printed because ItemRow has no null case.
void PrintTo(const ItemRow& row, std::ostream* os) {
    *os << "{" << row.numero.toStdString() << ", " << row.cfop.toStdString() << ", " << row.valor << "}";
}

// Leaves the cursor at Eof. A null CZ_VALORCFE becomes an empty valor, so a document with no value
// compares unequal to one whose value is 0.
std::vector<DocRow> DocRows(TFmResumo& form) {
    std::vector<DocRow> rows;
    TFDMemTable& t = *form.memTable_Docto;
    for (t.First(); !t.Eof(); t.Next()) {
        DocRow row{form.memTable_DoctoCZ_NUMDOC->AsString(), std::nullopt, form.memTable_DoctoCZ_DATA->AsString(),
                   form.memTable_DoctoCZ_OBSERV->AsString()};
        if (!form.memTable_DoctoCZ_VALORCFE->IsNull()) row.valor = form.memTable_DoctoCZ_VALORCFE->AsFloat();
        // Every row is also checked to have a null CZ_SERIAL.
        EXPECT_TRUE(form.memTable_DoctoCZ_SERIAL->IsNull());
        rows.push_back(row);
    }
    return rows;
}

std::vector<ItemRow> ItemRows(TFmResumo& form) {
    std::vector<ItemRow> rows;
    TFDMemTable& t = *form.memTable_CFOP;
    // Switches off any filter first, so every row is walked, not only those a filter would keep.
    t.setFiltered(false);
    for (t.First(); !t.Eof(); t.Next()) {
        rows.push_back({form.memTable_CFOPNumero->AsString(), form.memTable_CFOPCFOP->AsString(),
                        form.memTable_CFOPValTot->AsFloat()});
        EXPECT_TRUE(form.memTable_CFOPSerie->IsNull());
    }
    return rows;
}

// Posts each row at once, so the table's CZ_NUMDOC index orders the rows whatever order the tests
// add them in.
void AddDoc(TFmResumo& form, const DocRow& row) {
    form.memTable_Docto->Append();
    form.memTable_DoctoCZ_NUMDOC->setAsString(row.numero);
    // CZ_VALORCFE is written only when valor is set; otherwise it stays null, which the "no value"
    // case relies on.
    if (row.valor) form.memTable_DoctoCZ_VALORCFE->setAsFloat(*row.valor);
    form.memTable_DoctoCZ_DATA->setAsString(row.data);
    form.memTable_DoctoCZ_OBSERV->setAsString(row.observ);
    form.memTable_Docto->Post();
}

void AddItem(TFmResumo& form, const ItemRow& row) {
    form.memTable_CFOP->Append();
    form.memTable_CFOPNumero->setAsString(row.numero);
    form.memTable_CFOPCFOP->setAsString(row.cfop);
    form.memTable_CFOPValTot->setAsFloat(row.valor);
    form.memTable_CFOP->Post();
}

// Joins the name onto the folder named by the QZT_CFE_DATA macro; the file is not checked for
// existence.
QString CfeFixture(const char* name) { return QDir(QStringLiteral(QZT_CFE_DATA)).filePath(QLatin1String(name)); }

namespace {
// A missing text gives no element at all; an empty text gives "<tag></tag>". For example
// element("CFOP", "5102") yields "<CFOP>5102</CFOP>". The text is inserted as is.
QString element(const char* tag, const std::optional<QString>& text) {
    if (!text) return QString();
    return QStringLiteral("<%1>%2</%1>").arg(QLatin1String(tag), *text);
}
}  // namespace

// Element order is ide (fixed nserieSAT, then nCFe and dEmi), one det per item, total, then pgto.
// Inside pgto, every MP comes before every vTroco.
QByteArray SaleXml(const CfeSale& sale) {
    QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CFe>\n<infCFe versao=\"0.08\">\n<ide>") +
                  element("nserieSAT", QStringLiteral("900001234")) + element("nCFe", sale.nCFe) +
                  element("dEmi", sale.dEmi) + QStringLiteral("</ide>\n");
    // Numbers det items from 1 in list order, so two items give nItem="1" and nItem="2".
    int n = 0;
    for (const CfeItem& item : sale.items)
        xml += QStringLiteral("<det nItem=\"%1\"><prod>").arg(++n) + element("CFOP", item.cfop) +
               element("vItem", item.vItem) + QStringLiteral("</prod></det>\n");
    xml += QStringLiteral("<total>") + element("vCFe", sale.vCFe) + QStringLiteral("</total>\n");
    // The whole pgto element is left out when there are neither payments nor change texts.
    if (!sale.payments.empty() || !sale.change.empty()) {
        xml += QStringLiteral("<pgto>");
        for (const CfePayment& p : sale.payments)
            xml += QStringLiteral("<MP>") + element("cMP", p.cMP) + element("vMP", p.vMP) + QStringLiteral("</MP>");
        for (const QString& c : sale.change) xml += element("vTroco", c);
        xml += QStringLiteral("</pgto>\n");
    }
    xml += QStringLiteral("</infCFe>\n</CFe>\n");
    return xml.toUtf8();
}

// Joins a fixed prefix, the given number and a fixed suffix; the number is not padded, so callers
// pass it already formatted.
QString SaleKey(const QString& nCFe) {
    return QStringLiteral("3521031111111100019159900001234") + nCFe + QStringLiteral("6543217");
}

// The Id attribute is "CFe" followed by SaleKey(nCFe), so it matches the sale with the same
// number. A fixed dEmi element also sits before ide, apart from the one built from the dEmi
// argument.
QByteArray CancellationXml(const QString& nCFe, const std::optional<QString>& chCanc, const QString& dEmi) {
    const QString attribute = chCanc ? QStringLiteral(" chCanc=\"%1\"").arg(*chCanc) : QString();
    return (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CFeCanc>\n<infCFe Id=\"CFe%1\"%2 "
                           "versao=\"0.08\">\n<dEmi>20210319</dEmi>\n<ide><nserieSAT>900001234</nserieSAT>")
                .arg(SaleKey(nCFe), attribute) +
            element("nCFe", nCFe) + element("dEmi", dEmi) +
            QStringLiteral("</ide>\n<total><vCFe>0.00</vCFe></total>\n</infCFe>\n</CFeCanc>\n"))
        .toUtf8();
}

// Creates any missing parent folders and truncates an existing file. A failed open is recorded as
// a test failure, but the path is still returned.
QString ScratchFolder::Write(const QString& relativePath, const QByteArray& bytes) {
    const QString path = dir_.filePath(relativePath);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    return path;
}

// Only exceptions derived from std::exception count as a failure; any other kind of exception
// propagates to the test.
bool ReadFails(TFmResumo& form, const QString& path) {
    try {
        form.LerXml(path);
        return false;
    } catch (const std::exception&) {
        return true;
    }
}

// A zero interval makes the first poll run on the next pass of whatever event loop is active,
// which is usually the loop of the first dialog to open.
DialogAnswerer::DialogAnswerer(std::function<void(QFileDialog&)> onFileDialog)
    : onFileDialog_(std::move(onFileDialog)) {
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(0);
}

// Stops the timer so no further poll is queued once the answerer ends.
DialogAnswerer::~DialogAnswerer() { timer_.stop(); }

// Looks only at the active modal widget, and only once it is visible, so one poll handles at most
// one dialog.
void DialogAnswerer::Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* box = qobject_cast<QMessageBox*>(modal); box != nullptr && box->isVisible()) {
        messages_.push_back({box->text(), box->icon()});
        // buttons().value(0) is null when the box has no buttons; in that case the message is
        // recorded but nothing is clicked.
        if (QAbstractButton* button = box->buttons().value(0)) button->click();
    } else if (auto* dialog = qobject_cast<QFileDialog*>(modal); dialog != nullptr && dialog->isVisible()) {
        ++fileDialogs_;
        if (onFileDialog_)
            onFileDialog_(*dialog);
        else
            dialog->reject();
    }
    // Re-armed on every pass, whether or not a dialog was found, so a later box opened by the same
    // action is answered too.
    timer_.start(5);
}
