/*
 * Gives the information dialogs their shared behaviour: labels that act as links, divider colours,
 * placement over the main window and the filling in of names in texts. A link is an event filter
 * that restyles its label on hover and calls a stored function on a click. ExecAndRelease takes a
 * dialog from sizing to deletion.
 */
#include "info/InfoCommon.h"

#include "app/SharedFunctions.h"
#include "app/ColorScheme.h"
#include "app/Palette.h"
#include "app/Services.h"
#include "platform/ui/Dialogs.h"

#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>

namespace qv::info {
namespace {

const QColor kLinkColor(0x2B, 0x5E, 0xC4);
const QColor kLinkHoverColor(0xFF, 0x6F, 0x4B);

// The label is the filter's QObject parent, so the filter is deleted with it and m_label never
// outlives its target.
class LinkFilter : public QObject {
public:
    LinkFilter(QLabel* label, std::function<void()> onClick, bool underlined)
        : QObject(label), m_label(label), m_onClick(std::move(onClick)), m_underlined(underlined) {
        paint(false);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_label)
            return false;
        switch (event->type()) {
        case QEvent::Enter:
            paint(true);
            break;
        case QEvent::Leave:
            paint(false);
            break;
        case QEvent::MouseButtonRelease:
            // The release counts only inside the label, so a user who presses on the link can
            // still drag off it and let go without opening anything.
            if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                m_label->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()) && m_onClick) {
                m_onClick();
                return true;
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    void paint(bool hover) {
        // Starting from the label's current font and palette changes only weight, underline and
        // text colour; its size and family stay.
        QFont f = m_label->font();
        f.setBold(true);
        f.setUnderline(hover || m_underlined);
        m_label->setFont(f);
        QPalette pal = m_label->palette();
        pal.setColor(QPalette::WindowText, hover ? kLinkHoverColor : kLinkColor);
        m_label->setPalette(pal);
    }

    QLabel* m_label;
    std::function<void()> m_onClick;
    bool m_underlined;
};

} // namespace

void MakeLinkLabel(QLabel* Label, std::function<void()> OnClick, bool AlwaysUnderlined) {
    SetHandCursor(Label);
    Label->installEventFilter(new LinkFilter(Label, std::move(OnClick), AlwaysUnderlined));
}

void SetFrameColor(QFrame* Frame) {
    if (!Frame)
        return;
    QPalette pal = Frame->palette();
    // A plain frame draws its line in the WindowText colour, hence this role.
    pal.setColor(QPalette::WindowText, paletteColor(colorPalette().ShadowColor));
    Frame->setPalette(pal);
}

QWidget* MainWidget() {
    return qv::app::mainWindow() ? qv::app::mainWindow()->mainWidget() : nullptr;
}

void CenterOverMainWindow(QWidget* Window) {
    PlaceOverMainWindow(MainWidget(), Window);
}

void ExecAndRelease(QDialog* Dialog, const QString& Name) {
    // The size must be settled before the dialog is centred. The dialog has to come from new, and
    // the caller must not touch it afterwards.
    Dialog->adjustSize();
    CenterOverMainWindow(Dialog);
    qv::execDialog(Dialog, Name);
    delete Dialog;
}

QString ReplaceFirst(QString Text, const QString& Name) {
    // In "About %s" the mark is found at 6 and its two characters are replaced; -1 means there is
    // none.
    const qsizetype at = Text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        Text.replace(at, 2, Name);
    return Text;
}

QString ReplaceAll(QString Text, const QString& Name) {
    return Text.replace(QLatin1String("%s"), Name);
}

} // namespace qv::info
