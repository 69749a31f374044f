// Shared helpers of the summary-window tests: reading the two tables back,
// building small CF-e texts, and answering the modal dialogs the window opens.
#pragma once

#include <QByteArray>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

#include "UnResumo.h"

struct DocRow {
    QString numero;
    std::optional<double> valor;  // empty when the value field is null
    QString data;
    QString observ;
    bool operator==(const DocRow&) const = default;
};

struct ItemRow {
    QString numero;
    QString cfop;
    double valor = 0;
    bool operator==(const ItemRow&) const = default;
};

inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
void PrintTo(const DocRow& row, std::ostream* os);
void PrintTo(const ItemRow& row, std::ostream* os);

// Every row of memTable_Docto in table order (moves its cursor).
std::vector<DocRow> DocRows(TFmResumo& form);
// Every row of memTable_CFOP in table order, with its filter switched off.
std::vector<ItemRow> ItemRows(TFmResumo& form);

// Appends rows directly, for the summary tests.
void AddDoc(TFmResumo& form, const DocRow& row);
void AddItem(TFmResumo& form, const ItemRow& row);

QString CfeFixture(const char* name);

// Text of a CF-e sale. A std::nullopt element is left out; an empty text
// gives an empty element (no child node).
struct CfeItem {
    std::optional<QString> cfop;
    std::optional<QString> vItem;
};
struct CfePayment {
    std::optional<QString> cMP;
    std::optional<QString> vMP;
};
struct CfeSale {
    std::optional<QString> nCFe = QStringLiteral("000100");
    std::optional<QString> dEmi = QStringLiteral("20210319");
    std::optional<QString> vCFe = QStringLiteral("10.00");
    std::vector<CfeItem> items = {{QStringLiteral("5102"), QStringLiteral("10.00")}};
    std::vector<CfePayment> payments = {{QStringLiteral("01"), QStringLiteral("10.00")}};
    std::vector<QString> change;  // vTroco texts
};
QByteArray SaleXml(const CfeSale& sale);

// The 44-digit access key of a sale of the fixtures' SAT with the given number.
QString SaleKey(const QString& nCFe);
// Text of a CF-e cancellation numbered `nCFe` whose chCanc attribute holds
// `chCanc` (no attribute when it is std::nullopt).
QByteArray CancellationXml(const QString& nCFe, const std::optional<QString>& chCanc,
                           const QString& dEmi = QStringLiteral("20210320"));

// A scratch folder that writes files for LerXml.
class ScratchFolder {
public:
    QString Write(const QString& relativePath, const QByteArray& bytes);
    QString Path(const QString& relativePath) const { return dir_.filePath(relativePath); }

private:
    QTemporaryDir dir_;
};

// True when LerXml raised.
bool ReadFails(TFmResumo& form, const QString& path);

// Answers modal dialogs while alive: each message box is recorded and its
// first button pressed; a file dialog is handed to `onFileDialog` (rejected
// when none is given). Polls through a re-armed single-shot timer.
struct SeenMessage {
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};
class DialogAnswerer {
public:
    explicit DialogAnswerer(std::function<void(QFileDialog&)> onFileDialog = {});
    ~DialogAnswerer();

    const std::vector<SeenMessage>& Messages() const { return messages_; }
    int FileDialogs() const { return fileDialogs_; }

private:
    void Poll();

    std::function<void(QFileDialog&)> onFileDialog_;
    QTimer timer_;
    std::vector<SeenMessage> messages_;
    int fileDialogs_ = 0;
};
