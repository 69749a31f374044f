// Modal message dialogs: a plain message with one OK button, and a dialog of
// a given kind with a chosen set of buttons that returns the button pressed.
// Every dialog is titled with the application name and shows its text as
// plain text; a lone CR in the text breaks the line, as a lone LF does. A text
// longer than 2,000 characters is shown cut, ending in an ellipsis.
#pragma once

#include <QMessageBox>
#include <QString>
#include <set>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel, mbAbort, mbRetry, mbIgnore, mbAll, mbNoToAll, mbYesToAll,
                        mbHelp, mbClose };

using TMsgDlgButtons = std::set<TMsgDlgBtn>;

// The button that closed a modal dialog.
using TModalResult = int;
constexpr TModalResult mrNone = 0;
constexpr TModalResult mrOk = 1;
constexpr TModalResult mrCancel = 2;
constexpr TModalResult mrAbort = 3;
constexpr TModalResult mrRetry = 4;
constexpr TModalResult mrIgnore = 5;
constexpr TModalResult mrYes = 6;
constexpr TModalResult mrNo = 7;
constexpr TModalResult mrClose = 8;
constexpr TModalResult mrHelp = 9;
constexpr TModalResult mrAll = 12;
constexpr TModalResult mrNoToAll = 13;
constexpr TModalResult mrYesToAll = 14;

// Message box without icon and with one OK button; returns when dismissed.
void ShowMessage(const QString& text);

// Dialog of the given kind with the given buttons (OK when the set is empty);
// returns the result of the button pressed, mrCancel when the dialog was
// closed without one. The help context is accepted and not used.
TModalResult MessageDlg(const QString& text, TMsgDlgType type, const TMsgDlgButtons& buttons, int helpContext);

// The dialog behind both: runs a modal message box and returns the result.
TModalResult ShowMessageBox(QMessageBox::Icon icon, const QString& text, const TMsgDlgButtons& buttons);
