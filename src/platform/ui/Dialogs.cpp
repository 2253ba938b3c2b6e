/*
 * Puts one gate, DialogSeam::run, in front of the modal dialogs opened here, so that a program or
 * a test can answer them without a screen. A wrapper such as getOpenFileName packs its arguments
 * into a DialogRequest, passes a closure that shows the real Qt dialog, and turns the DialogAnswer
 * into its own return value and out parameters. In order, run lets the shutdown state, an
 * installed handler, the log named by QUORVEL_DIALOG_LOG or the closure decide. The handler and
 * the position in the scripted answers are static and shared by the whole process.
 */
#include "platform/ui/Dialogs.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/ModalLoops.h"
#include "platform/winmsg/ModalDialog.h"

#include <QColorDialog>
#include <QDebug>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLoggingCategory>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSetupDialog>
#include <QPrintDialog>

#include <optional>

namespace qv {

namespace {

Q_LOGGING_CATEGORY(lcDialogs, "qv.ui")

DialogSeam::Handler& installedHandler() {
    // Built on first use, so setting a handler does not depend on the order in which other statics
    // are constructed.
    static DialogSeam::Handler handler;
    return handler;
}

// Consumes the next scripted result code of QUORVEL_DIALOG_ANSWERS; a changed list starts over.
bool nextScriptedCode(int* code) {
    // Both statics outlive the call, which is how successive dialogs get successive codes. With
    // "1,x,6" the first call yields 1, the second skips x and yields 6, the third returns false.
    static QByteArray script;
    static int next = 0;
    const QByteArray current = qgetenv("QUORVEL_DIALOG_ANSWERS");
    // Setting the same list again does not rewind it, because only a different value resets the
    // position.
    if (current != script) {
        script = current;
        next = 0;
    }
    const QList<QByteArray> codes = script.split(',');
    while (next < codes.size()) {
        // The position advances before the entry is parsed, so an unreadable entry is passed over
        // once and not met again.
        const QByteArray entry = codes.at(next++).trimmed();
        bool ok = false;
        const int value = entry.toInt(&ok);
        if (ok) {
            *code = value;
            return true;
        }
    }
    // The caller's code is left untouched here, so its default answer stands once the list has run
    // out.
    return false;
}

DialogAnswer answerFromLog(const DialogRequest& request, const QString& logPath) {
    DialogAnswer answer = DialogSeam::defaultAnswer(request);
    // Only result codes can be scripted: file, colour, font and printer dialogs stay cancelled, so a
    // program run by a test never writes, picks or prints anything it was not told to.
    int code = 0;
    // The kind is tested first because nextScriptedCode uses up an entry: a file dialog between
    // two message boxes must not swallow the second one's code.
    if ((request.kind == DialogKind::MessageBox || request.kind == DialogKind::Dialog) && nextScriptedCode(&code))
        answer = DialogAnswer::code(code);

    // Built after the script was consulted, so the result written is the one the caller receives.
    QJsonObject line{{QStringLiteral("kind"), dialogKindName(request.kind)},
                     {QStringLiteral("caption"), request.caption},
                     {QStringLiteral("text"), request.text},
                     {QStringLiteral("flags"), qint64(request.flags)},
                     {QStringLiteral("result"), answer.result}};
    if (!request.name.isEmpty())
        line.insert(QStringLiteral("name"), request.name);
    QFile log(logPath);
    if (log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        // One write per line, so lines of several processes never interleave.
        log.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    } else {
        // A log that cannot be opened costs only the line; the dialog is still answered.
        qWarning("Quorvel: cannot write the dialog log %s", qPrintable(logPath));
    }
    return answer;
}

DialogRequest makeRequest(DialogKind kind, QWidget* parent, const QString& caption) {
    DialogRequest r;
    r.kind = kind;
    r.parent = parent;
    r.caption = caption;
    return r;
}

DialogRequest fileRequest(DialogKind kind, QWidget* parent, const QString& caption, const QString& dir,
                          const QString& filter = {}, const QString* selectedFilter = nullptr) {
    DialogRequest r = makeRequest(kind, parent, caption);
    r.directory = dir;
    r.filter = filter;
    // The filter is copied, so the caller's string keeps its value until the answer is in.
    if (selectedFilter)
        r.selectedFilter = *selectedFilter;
    return r;
}

} // namespace

// These names end up in the log as "kind", so whoever reads the log depends on their spelling. The
// switch has no default, which lets a compiler warn when a new kind lacks a name.
QString dialogKindName(DialogKind kind) {
    switch (kind) {
    case DialogKind::MessageBox:
        return QStringLiteral("messageBox");
    case DialogKind::OpenFile:
        return QStringLiteral("openFile");
    case DialogKind::OpenFiles:
        return QStringLiteral("openFiles");
    case DialogKind::SaveFile:
        return QStringLiteral("saveFile");
    case DialogKind::Directory:
        return QStringLiteral("directory");
    case DialogKind::Color:
        return QStringLiteral("color");
    case DialogKind::Font:
        return QStringLiteral("font");
    case DialogKind::Print:
        return QStringLiteral("print");
    case DialogKind::PageSetup:
        return QStringLiteral("pageSetup");
    case DialogKind::Dialog:
        return QStringLiteral("dialog");
    }
    return {};
}

DialogAnswer DialogAnswer::code(int result) {
    DialogAnswer a;
    a.result = result;
    // IDOK is 1, the same as QDialog::Accepted, so codes from message boxes and from
    // QDialog::exec() both fit. Any other code, say 5, is kept in result but does not count as
    // accepted.
    a.accepted = result == IDOK || result == IDYES;
    return a;
}

DialogAnswer DialogAnswer::file(const QString& path, const QString& selectedFilter) {
    DialogAnswer a = accept();
    a.path = path;
    a.paths = QStringList{path};
    a.selectedFilter = selectedFilter;
    return a;
}

DialogAnswer DialogAnswer::files(const QStringList& paths, const QString& selectedFilter) {
    DialogAnswer a = accept();
    // value(0) gives an empty path for an empty list, where at(0) would be out of range.
    a.path = paths.value(0);
    a.paths = paths;
    a.selectedFilter = selectedFilter;
    return a;
}

DialogAnswer DialogAnswer::colour(const QColor& color) {
    DialogAnswer a = accept();
    a.color = color;
    return a;
}

DialogAnswer DialogAnswer::fontChoice(const QFont& font) {
    DialogAnswer a = accept();
    a.font = font;
    return a;
}

DialogAnswer DialogAnswer::accept() {
    DialogAnswer a;
    a.result = QDialog::Accepted;
    a.accepted = true;
    return a;
}

DialogAnswer DialogAnswer::cancel() {
    DialogAnswer a;
    a.result = QDialog::Rejected;
    a.accepted = false;
    return a;
}

// For a dialog that has already finished. Unlike code(), only QDialog::Accepted counts as accepted
// here, so a result of IDYES (6) does not. A null dialog reads as rejected.
DialogAnswer DialogAnswer::fromDialog(const QDialog* dialog) {
    DialogAnswer a;
    a.result = dialog ? dialog->result() : int(QDialog::Rejected);
    a.accepted = a.result == QDialog::Accepted;
    return a;
}

// Replaces the previous handler; there is one for the whole process, not a stack.
void DialogSeam::setHandler(Handler handler) {
    installedHandler() = std::move(handler);
}

void DialogSeam::clearHandler() {
    installedHandler() = nullptr;
}

// Refers to the live handler, so whoever wants to restore it later must take a copy before calling
// setHandler.
const DialogSeam::Handler& DialogSeam::handler() {
    return installedHandler();
}

// The answer when nobody is asked: a message box gets the result its flags imply, everything else
// is cancelled. Both the shutdown path and the log path start from it.
DialogAnswer DialogSeam::defaultAnswer(const DialogRequest& request) {
    if (request.kind == DialogKind::MessageBox)
        return DialogAnswer::code(messageBoxDefaultResult(request.flags));
    return DialogAnswer::cancel();
}

DialogAnswer DialogSeam::run(const DialogRequest& request, const std::function<DialogAnswer()>& show) {
    // Optional because only some requests raise the flag. Declared first, it covers every way out
    // of this function and is released after the loop scope below.
    std::optional<ModalDialogGuard> guard;
    if (request.raisesModalFlag)
        guard.emplace();
    // Comes before the handler and the log, so during shutdown neither of them sees the request.
    if (shutdownBegun()) {
        qCWarning(lcDialogs).noquote() << QStringLiteral("Not shown while the program ends: %1 %2")
                                              .arg(request.caption,
                                                   request.text.isEmpty() ? request.name : request.text);
        return DialogSeam::defaultAnswer(request);
    }
    // Whoever answers, the windows the dialog belongs to stay until it has been answered.
    const ModalLoopScope loop(request.parent, request.dialog);
    // A handler takes precedence over the log. It gets a copy of the request with showOnScreen
    // filled in, so it can still bring up the real dialog. The wrappers' closures refer to their
    // local variables, so showOnScreen must not be called after the handler has returned.
    if (const Handler& h = installedHandler()) {
        DialogRequest asked = request;
        asked.showOnScreen = show;
        return h(asked);
    }
    // Read on every call, so logging can be switched while the program runs. When it is set, show
    // is not called.
    const QString logPath = qEnvironmentVariable("QUORVEL_DIALOG_LOG");
    if (!logPath.isEmpty())
        return answerFromLog(request, logPath);
    return show();
}

QString getOpenFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter) {
    const DialogRequest r = fileRequest(DialogKind::OpenFile, parent, caption, dir, filter, selectedFilter);
    const DialogAnswer a = DialogSeam::run(r, [&] {
        // Qt writes the chosen filter into this copy; the caller's string changes only after run
        // has returned.
        QString chosenFilter = r.selectedFilter;
        DialogAnswer ans =
            DialogAnswer::file(QFileDialog::getOpenFileName(parent, caption, dir, filter, &chosenFilter), chosenFilter);
        return ans;
    });
    // An empty path means nothing was picked, and an answer may name a path without a filter. In
    // both cases the caller's filter stays as it was.
    if (selectedFilter && !a.path.isEmpty() && !a.selectedFilter.isEmpty())
        *selectedFilter = a.selectedFilter;
    return a.path;
}

QStringList getOpenFileNames(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                             QString* selectedFilter) {
    const DialogRequest r = fileRequest(DialogKind::OpenFiles, parent, caption, dir, filter, selectedFilter);
    const DialogAnswer a = DialogSeam::run(r, [&] {
        QString chosenFilter = r.selectedFilter;
        const QStringList paths = QFileDialog::getOpenFileNames(parent, caption, dir, filter, &chosenFilter);
        return DialogAnswer::files(paths, chosenFilter);
    });
    // Goes by the list and not by the single path, so a handler has to fill paths, as
    // DialogAnswer::files does.
    if (selectedFilter && !a.paths.isEmpty() && !a.selectedFilter.isEmpty())
        *selectedFilter = a.selectedFilter;
    return a.paths;
}

QString getSaveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                        QString* selectedFilter) {
    const DialogRequest r = fileRequest(DialogKind::SaveFile, parent, caption, dir, filter, selectedFilter);
    const DialogAnswer a = DialogSeam::run(r, [&] {
        QString chosenFilter = r.selectedFilter;
        // Qt itself asks before an existing file is overwritten. An answer given without showing
        // this dialog comes without that question.
        const QString path = QFileDialog::getSaveFileName(parent, caption, dir, filter, &chosenFilter);
        return DialogAnswer::file(path, chosenFilter);
    });
    if (selectedFilter && !a.path.isEmpty() && !a.selectedFilter.isEmpty())
        *selectedFilter = a.selectedFilter;
    return a.path;
}

QString getExistingDirectory(QWidget* parent, const QString& caption, const QString& dir) {
    const DialogRequest r = fileRequest(DialogKind::Directory, parent, caption, dir);
    return DialogSeam::run(r,
                           [&] { return DialogAnswer::file(QFileDialog::getExistingDirectory(parent, caption, dir)); })
        .path;
}

QColor getColor(const QColor& initial, QWidget* parent, const QString& title, bool* ok) {
    DialogRequest r = makeRequest(DialogKind::Color, parent, title);
    r.initialColor = initial;
    const DialogAnswer a = DialogSeam::run(r, [&] {
        const QColor chosen = QColorDialog::getColor(initial, parent, title);
        // Qt reports a cancelled colour dialog as an invalid colour, which becomes a cancelled
        // answer here.
        return chosen.isValid() ? DialogAnswer::colour(chosen) : DialogAnswer::cancel();
    });
    // A handler may accept without supplying a colour; that counts as not chosen. On cancel the
    // result is an invalid colour, not the initial one, unlike getFont.
    const bool accepted = a.accepted && a.color.isValid();
    if (ok)
        *ok = accepted;
    return accepted ? a.color : QColor();
}

namespace {

// The font dialog with a colour button under it, for fonts that carry their colour.
DialogAnswer showFontWithColour(const QFont& initial, QWidget* parent, const QString& title, const QColor& start,
                                const QString& colorLabel) {
    QDialog dialog(parent);
    dialog.setWindowTitle(title.isEmpty() ? QFontDialog::tr("Select Font") : title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* fonts = new QFontDialog(initial, &dialog);
    // The font dialog is embedded as a plain child widget: its own buttons go, since the outer
    // dialog has OK and Cancel, and the Qt::Widget flag keeps it from being a window of its own.
    fonts->setOptions(QFontDialog::NoButtons);
    fonts->setWindowFlags(Qt::Widget);
    layout->addWidget(fonts);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(colorLabel.isEmpty() ? QStringLiteral("Color:") : colorLabel, &dialog);
    auto* button = new QPushButton(&dialog);
    button->setObjectName(QStringLiteral("FontColorButton"));
    // The button's text is a colour code such as #ff0000, so a screen reader needs the label's
    // words to tell what it sets.
    button->setAccessibleName(label->text());
    label->setBuddy(button);
    // Both lambdas hold this by reference. That works because exec() below does not return until
    // the dialog is closed.
    QColor colour = start;
    const auto show = [button, &colour] {
        QPixmap swatch(32, 12);
        // An invalid colour is drawn black without a text but stays invalid. Pressing OK without
        // picking one therefore returns no colour, and getFont leaves the caller's as it was.
        swatch.fill(colour.isValid() ? colour : QColor(Qt::black));
        button->setIcon(QIcon(swatch));
        button->setText(colour.isValid() ? colour.name() : QString());
    };
    show();
    QObject::connect(button, &QPushButton::clicked, &dialog, [&] {
        bool chosen = false;
        // Goes through getColor and so through DialogSeam::run again: a handler sees this as a
        // separate colour request, parented to the font dialog.
        const QColor c = getColor(colour.isValid() ? colour : QColor(Qt::black), &dialog, {}, &chosen);
        if (chosen && c.isValid()) {
            colour = c;
            show();
        }
    });
    row->addWidget(label);
    row->addWidget(button);
    row->addStretch();
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted)
        return DialogAnswer::cancel();
    DialogAnswer a = DialogAnswer::fontChoice(fonts->currentFont());
    a.color = colour;
    return a;
}

} // namespace

QFont getFont(bool* ok, const QFont& initial, QWidget* parent, const QString& title, QColor* color,
              const QString& colorLabel) {
    DialogRequest r = makeRequest(DialogKind::Font, parent, title);
    r.initialFont = initial;
    if (color)
        r.initialColor = *color;
    const DialogAnswer a = DialogSeam::run(r, [&] {
        // The colour pointer picks the dialog: without one, Qt's plain font dialog is enough.
        if (color)
            return showFontWithColour(initial, parent, title, *color, colorLabel);
        bool chosen = false;
        const QFont font = QFontDialog::getFont(&chosen, initial, parent, title);
        return chosen ? DialogAnswer::fontChoice(font) : DialogAnswer::cancel();
    });
    if (ok)
        *ok = a.accepted;
    if (color && a.accepted && a.color.isValid())
        *color = a.color;
    // Cancelling hands back the initial font, so callers can use the result without looking at ok.
    // A handler that accepts must fill in the font, since it is returned unchecked.
    return a.accepted ? a.font : initial;
}

bool execPrintDialog(QPrinter* printer, QWidget* parent) {
    DialogRequest r = makeRequest(DialogKind::Print, parent, {});
    r.printer = printer;
    return DialogSeam::run(r,
                           [&] {
                               // Created inside the closure, so no print dialog exists when
                               // something else answers. On acceptance Qt stores the choices in
                               // the caller's printer; an answer given without the dialog leaves
                               // the printer as it was.
                               QPrintDialog dialog(printer, parent);
                               return dialog.exec() == QDialog::Accepted ? DialogAnswer::accept()
                                                                         : DialogAnswer::cancel();
                           })
        .accepted;
}

bool execPageSetupDialog(QPrinter* printer, QWidget* parent) {
    DialogRequest r = makeRequest(DialogKind::PageSetup, parent, {});
    r.printer = printer;
    return DialogSeam::run(r,
                           [&] {
                               QPageSetupDialog dialog(printer, parent);
                               return dialog.exec() == QDialog::Accepted ? DialogAnswer::accept()
                                                                         : DialogAnswer::cancel();
                           })
        .accepted;
}

// Returns the result code itself, so a dialog that ends with its own codes, say 5, keeps them. The
// dialog stays the caller's and is not deleted here. If a handler or the script answers without
// showing it, exec() does not run and its fields keep what they held. A null dialog gives
// QDialog::Rejected when shown.
int execDialog(QDialog* dialog, const QString& name) {
    DialogRequest r = makeRequest(DialogKind::Dialog, dialog ? dialog->parentWidget() : nullptr,
                                  dialog ? dialog->windowTitle() : QString());
    // Lets a handler reach the dialog's widgets, and lets run keep the dialog in its loop scope
    // until it is answered.
    r.dialog = dialog;
    r.name = name;
    return DialogSeam::run(r, [&] { return DialogAnswer::code(dialog ? dialog->exec() : int(QDialog::Rejected)); })
        .result;
}

} // namespace qv
