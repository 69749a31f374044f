#include "Dialogs.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QCoreApplication>
#include <map>

namespace {
struct ButtonKind {
    QMessageBox::StandardButton standard;  // NoButton: a button of our own
    TModalResult result;
};

ButtonKind KindOf(TMsgDlgBtn button) {
    switch (button) {
    case TMsgDlgBtn::mbYes: return {QMessageBox::Yes, mrYes};
    case TMsgDlgBtn::mbNo: return {QMessageBox::No, mrNo};
    case TMsgDlgBtn::mbOK: return {QMessageBox::Ok, mrOk};
    case TMsgDlgBtn::mbCancel: return {QMessageBox::Cancel, mrCancel};
    case TMsgDlgBtn::mbAbort: return {QMessageBox::Abort, mrAbort};
    case TMsgDlgBtn::mbRetry: return {QMessageBox::Retry, mrRetry};
    case TMsgDlgBtn::mbIgnore: return {QMessageBox::Ignore, mrIgnore};
    case TMsgDlgBtn::mbAll: return {QMessageBox::NoButton, mrAll};
    case TMsgDlgBtn::mbNoToAll: return {QMessageBox::NoToAll, mrNoToAll};
    case TMsgDlgBtn::mbYesToAll: return {QMessageBox::YesToAll, mrYesToAll};
    case TMsgDlgBtn::mbHelp: return {QMessageBox::Help, mrHelp};
    case TMsgDlgBtn::mbClose: return {QMessageBox::Close, mrClose};
    }
    return {QMessageBox::Ok, mrOk};
}

QMessageBox::Icon IconOf(TMsgDlgType type) {
    switch (type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: return QMessageBox::NoIcon;
    }
    return QMessageBox::NoIcon;
}

// A message box shows no more than this many characters: messages may carry
// texts from the server (a document id, a file path), and laying out a huge
// one would hold the window for seconds to show what no screen can hold.
constexpr qsizetype kMostShown = 2000;

// CR LF and a lone CR both end a line on screen; a text too long for any
// screen ends in an ellipsis.
QString ScreenText(QString text) {
    if (text.size() > kMostShown) text = text.left(kMostShown) + QChar(0x2026);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}
}  // namespace

TModalResult ShowMessageBox(QMessageBox::Icon icon, const QString& text, const TMsgDlgButtons& buttons) {
    QMessageBox box(icon, QCoreApplication::applicationName(), ScreenText(text));
    // Messages may carry markup-like text (parser errors): never render it.
    box.setTextFormat(Qt::PlainText);
    std::map<QAbstractButton*, TModalResult> results;
    const TMsgDlgButtons shown = buttons.empty() ? TMsgDlgButtons{TMsgDlgBtn::mbOK} : buttons;
    for (TMsgDlgBtn button : shown) {
        const ButtonKind kind = KindOf(button);
        QAbstractButton* added = kind.standard != QMessageBox::NoButton
                                     ? box.addButton(kind.standard)
                                     : box.addButton(QStringLiteral("All"), QMessageBox::AcceptRole);
        results[added] = kind.result;
    }
    box.exec();
    const auto found = results.find(box.clickedButton());
    return found != results.end() ? found->second : mrCancel;
}

void ShowMessage(const QString& text) { ShowMessageBox(QMessageBox::NoIcon, text, {TMsgDlgBtn::mbOK}); }

TModalResult MessageDlg(const QString& text, TMsgDlgType type, const TMsgDlgButtons& buttons, int helpContext) {
    (void)helpContext;
    return ShowMessageBox(IconOf(type), text, buttons);
}
