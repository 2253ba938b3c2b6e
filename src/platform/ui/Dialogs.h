#pragma once

#include "platform/winmsg/ModalDialog.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>

class QDialog;
class QPrinter;
class QWidget;

namespace qv {

struct DialogAnswer;

enum class DialogKind { MessageBox, OpenFile, OpenFiles, SaveFile, Directory, Color, Font, Print, PageSetup, Dialog };

// Stable names of the kinds, as written to the dialog log ("messageBox", "openFile", ...).
QString dialogKindName(DialogKind kind);

// Everything a dialog of the program was asked to show.
struct DialogRequest {
    DialogKind kind = DialogKind::MessageBox;
    QWidget* parent = nullptr;
    QString caption;
    QString text;       // message boxes
    unsigned flags = 0; // message boxes: MB_* flags
    QString directory;  // file and folder dialogs
    QString filter;
    QString selectedFilter;
    QColor initialColor;
    QFont initialFont;
    QPrinter* printer = nullptr;
    QDialog* dialog = nullptr;   // execDialog
    QString name;                // execDialog: which of our dialogs
    bool raisesModalFlag = true; // ModalDialogActive is raised while the request is up
    // Shows the real dialog and returns its answer: a handler may let the user answer it on screen.
    std::function<DialogAnswer()> showOnScreen;
};

// How a request was answered. Message boxes and execDialog use result; file dialogs return path or
// paths (empty = cancelled); colour, font, printer and page-setup dialogs use accepted.
struct DialogAnswer {
    int result = 0;
    bool accepted = false;
    QString path;
    QStringList paths;
    QString selectedFilter;
    QColor color;
    QFont font;

    static DialogAnswer code(int result);
    static DialogAnswer file(const QString& path, const QString& selectedFilter = {});
    static DialogAnswer files(const QStringList& paths, const QString& selectedFilter = {});
    static DialogAnswer colour(const QColor& color);
    static DialogAnswer fontChoice(const QFont& font);
    static DialogAnswer accept();
    static DialogAnswer cancel();
    // Whatever the dialog itself ended with (for handlers that click a dialog's buttons).
    static DialogAnswer fromDialog(const QDialog* dialog);
};

// The one place every dialog passes through. With a handler installed nothing is shown and the
// handler answers; tests install one (see DialogRecorder). With QUORVEL_DIALOG_LOG set, requests are
// appended there as JSON lines and answered from QUORVEL_DIALOG_ANSWERS (result codes for message
// boxes and our own dialogs, in order) or by default. Otherwise the real dialog is shown.
class DialogSeam {
public:
    using Handler = std::function<DialogAnswer(const DialogRequest&)>;

    static void setHandler(Handler handler);
    static void clearHandler();
    static const Handler& handler();

    // The answer of a user who only confirms or closes: a message box's default button, everything
    // else cancelled, our own dialogs rejected.
    static DialogAnswer defaultAnswer(const DialogRequest& request);
    // Runs a request through the seam: handler, log, or show(request) for the real dialog.
    static DialogAnswer run(const DialogRequest& request, const std::function<DialogAnswer()>& show);
};

QString getOpenFileName(QWidget* parent = nullptr, const QString& caption = {}, const QString& dir = {},
                        const QString& filter = {}, QString* selectedFilter = nullptr);
QStringList getOpenFileNames(QWidget* parent = nullptr, const QString& caption = {}, const QString& dir = {},
                             const QString& filter = {}, QString* selectedFilter = nullptr);
QString getSaveFileName(QWidget* parent = nullptr, const QString& caption = {}, const QString& dir = {},
                        const QString& filter = {}, QString* selectedFilter = nullptr);
QString getExistingDirectory(QWidget* parent = nullptr, const QString& caption = {}, const QString& dir = {});
// Invalid colour when cancelled.
QColor getColor(const QColor& initial = Qt::white, QWidget* parent = nullptr, const QString& title = {},
                bool* ok = nullptr);
// The initial font when cancelled. With color, the dialog also offers a text colour (labelled
// colorLabel), which starts at and is returned in *color.
QFont getFont(bool* ok, const QFont& initial, QWidget* parent = nullptr, const QString& title = {},
              QColor* color = nullptr, const QString& colorLabel = {});
bool execPrintDialog(QPrinter* printer, QWidget* parent = nullptr);
bool execPageSetupDialog(QPrinter* printer, QWidget* parent = nullptr);
// Runs one of our own modal dialogs; returns QDialog::Accepted, QDialog::Rejected or a done() code.
int execDialog(QDialog* dialog, const QString& name);

} // namespace qv
