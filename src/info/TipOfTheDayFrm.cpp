/*
 * Shows one tip at a time from a fixed table and pages through it, wrapping at both ends. Being
 * shown makes the window build FTips from the table in the current language, then read the stored
 * tip number and check box; closing it moves on one tip and stores both. FTipIndex is the shared
 * state: it picks the text from FTips and the help topic from kTips, so the two lists must keep
 * the same order. ShowTipOfTheDay is the way in and reuses a window that is still open.
 */
#include "info/TipOfTheDayFrm.h"

#include "ui_TipOfTheDayFrm.h"

#include "app/ColorScheme.h"
#include "app/FormRegistry.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "info/InfoCommon.h"

#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>

namespace {

// Parentless for its own taskbar button, so no window owns it: it releases itself on close.
QPointer<TTipOfTheDayFrm> g_window;

// The key finds a translation in the language section, the text is the English wording handed over
// as its default, and the topic goes to ShowHelpTopic.
struct TipDef {
    const char* key;
    const char* text;
    int topic;
};

// A stored tip number is a position in this table, not a key, so moving rows changes which tip
// comes up next. TipCount must be changed together with the rows: an extra row does not compile,
// and a missing one leaves an entry with null pointers. Each "%s" is filled in by ApplyLanguage.
const TipDef kTips[TTipOfTheDayFrm::TipCount] = {
    {"Tip19",
     "Quorvel draws a calendar with your entries directly on Desktop. You can change its size, position and "
     "appearance in the program Options.",
     8},
    {"Tip20",
     "You can simply double click any calendar cell on your Desktop to add or edit entries. Also you can work with "
     "the entries in the program's main window.",
     21},
    {"Tip21",
     "Single click the navigation arrows on the calendar header to change months or years. Also you can change the "
     "calendar date using the commands of popup menu, which appear when you click the program's icon in system "
     "tray.",
     21},
    {"Tip22",
     "When you close %s, it will be minimized to system tray (this option is active by default). To open the "
     "program again, simply click on its icon in system tray. To exit the program, please click the \"File - "
     "Exit\" main menu item.",
     21},
    {"Tip1",
     "%s supports various interface types and color schemes. To change the interface type, use the \"View\" main "
     "menu item and to change the color, \"View \u2013 Color Scheme\" main menu item.",
     22},
    {"Tip10",
     "All description areas support rich text formatting (RTF), images, tables and hyperlink insertion. You can "
     "add a link to any URL, external file or any entry in the %s database.",
     15},
    {"Tip11",
     "You can paste contents of the clipboard into a description area in various ways using the \"Paste "
     "Special\" popup menu item. Also you can simply drag and drop text from other programs into the description.",
     15},
    {"Tip17",
     "If you drag any Appointment record to the program's calendar in the main window, its start and end date "
     "will change.",
     1},
    {"Tip14",
     "If you are interested in %s updates, you can subscribe to a special newsletter using \"Help - Information "
     "about updates\" main menu item.",
     20},
};

const QString kSection = QStringLiteral("Tip of the Day");

} // namespace

TTipOfTheDayFrm::TTipOfTheDayFrm(QWidget* parent) : QDialog(parent), m_ui(std::make_unique<Ui::TTipOfTheDayFrm>()) {
    m_ui->setupUi(this);
    // Without a parent the window gets its own taskbar button.
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Closing deletes the object, which turns g_window null, so the next ShowTipOfTheDay builds a
    // fresh window with FClosed false again.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowIcon(style()->standardIcon(QStyle::SP_MessageBoxQuestion));
    m_ui->tipIcon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));

    QFont heading(QStringLiteral("Arial"));
    heading.setPointSize(10);
    heading.setBold(true);
    m_ui->didYouKnowLabel->setFont(heading);
    QPalette grey = m_ui->didYouKnowLabel->palette();
    grey.setColor(QPalette::WindowText, QColor(0x66, 0x66, 0x66));
    m_ui->didYouKnowLabel->setPalette(grey);

    QFont memoFont(QStringLiteral("Arial"));
    memoFont.setPointSize(10);
    m_ui->tipText->setFont(memoFont);
    QPalette memo = m_ui->tipText->palette();
    memo.setColor(QPalette::Base, Qt::white);
    memo.setColor(QPalette::Text, QColor(0x66, 0x66, 0x66));
    m_ui->tipText->setPalette(memo);

    m_ui->moreInfoLink->setFont(heading);
    qv::info::MakeLinkLabel(
        m_ui->moreInfoLink, [this] { Label1Click(); }, false);
    // The rule is a plain widget whose painting is done in eventFilter, which saves a widget class
    // of its own.
    m_ui->headingRule->installEventFilter(this);

    connect(m_ui->previousButton, &QToolButton::clicked, this, &TTipOfTheDayFrm::BtnPrevClick);
    connect(m_ui->nextButton, &QToolButton::clicked, this, &TTipOfTheDayFrm::BtnNextClick);
    connect(m_ui->okButton, &QPushButton::clicked, this, &QDialog::accept);

    // Colours are applied once directly; the same method is then registered as the callback for
    // the colour scheme. The texts are left to showEvent, which calls ApplyLanguage.
    ApplyColorScheme();
    RegisterColorSchemeWindow(QStringLiteral("TipOfTheDayFrm"), this, [this] { ApplyColorScheme(); });
    qv::app::registerForm(this, qv::app::FormRank::TipOfTheDayFrm, [this] { ApplyLanguage(); });
}

TTipOfTheDayFrm::~TTipOfTheDayFrm() = default;

// An index outside the table gives topic 0 instead of reading past the array: HelpTopic(0) is 8,
// HelpTopic(9) is 0.
int TTipOfTheDayFrm::HelpTopic(int Index) {
    return Index >= 0 && Index < TipCount ? kTips[Index].topic : 0;
}

void TTipOfTheDayFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    ApplyContentColor(m_ui->tipFrame);
    qv::info::SetFrameColor(m_ui->tipFrame);
    // The gradient is mixed from the palettes set just above, so the rule has to be repainted
    // after them.
    m_ui->headingRule->update();
}

// Rebuilds the whole list in table order, so FTipIndex still means the same tip after a change of
// language, and ends by showing that tip again.
void TTipOfTheDayFrm::ApplyLanguage() {
    const bool translated = LanguageFile() != nullptr;
    FTips.clear();
    for (const TipDef& tip : kTips) {
        QString text = QString::fromUtf8(tip.text);
        if (translated)
            text = GetLanguageText(kSection, QString::fromLatin1(tip.key), text);
        // Every tip, not only those that name the product: a translation may add the name anywhere,
        // and a literal "%s" must never reach the user.
        FTips << qv::info::ReplaceAll(text, qv::info::kProductName);
    }
    // Without a language file only the title is set here; the other controls keep the texts they
    // already have.
    if (translated) {
        setWindowTitle(ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Tip of the day"),
                                        QStringLiteral("Tip of the day")));
        m_ui->okButton->setText(
            ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("OK"), QStringLiteral("OK")));
        m_ui->didYouKnowLabel->setText(
            AddEllipsis(ReadLanguageText(kSection, QStringLiteral("Did you know"), QStringLiteral("Did you know"))));
        m_ui->moreInfoLink->setText(
            AddEllipsis(ReadLanguageText(kSection, QStringLiteral("More info"), QStringLiteral("More info"))));
        m_ui->previousButton->setToolTip(
            ReadLanguageText(kSection, QStringLiteral("Previous Tip"), QStringLiteral("Previous Tip")));
        m_ui->nextButton->setToolTip(
            ReadLanguageText(kSection, QStringLiteral("Next Tip"), QStringLiteral("Next Tip")));
        m_ui->showAtStartupBox->setText(
            ReadLanguageText(kSection, QStringLiteral("Show tips at startup"), QStringLiteral("Show tips at startup")));
    } else {
        setWindowTitle(QStringLiteral("Tip of the day"));
    }
    // Accessible names are copied from the captions and tool tips, so this must stay after the
    // block that translates them.
    m_ui->didYouKnowLabel->setAccessibleName(m_ui->didYouKnowLabel->text());
    m_ui->moreInfoLink->setAccessibleName(m_ui->moreInfoLink->text());
    m_ui->previousButton->setAccessibleName(m_ui->previousButton->toolTip());
    m_ui->nextButton->setAccessibleName(m_ui->nextButton->toolTip());
    m_ui->showAtStartupBox->setAccessibleName(m_ui->showAtStartupBox->text());
    // The tip is read under its heading, beside the window's picture.
    m_ui->tipText->setAccessibleName(m_ui->didYouKnowLabel->text());
    m_ui->tipIcon->setAccessibleName(windowTitle());
    ShowTip();
}

// The check is against FTips and not TipCount, so a call made before ApplyLanguage has filled the
// list leaves the text as it is.
void TTipOfTheDayFrm::ShowTip() {
    if (FTipIndex >= 0 && FTipIndex < FTips.size())
        m_ui->tipText->setPlainText(FTips.at(FTipIndex));
}

void TTipOfTheDayFrm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A spontaneous event comes from the window system, for example when a minimized window is
    // restored. Going on would reload the stored number and undo the user's paging and check box.
    if (event->spontaneous())
        return;
    // FTips must be filled before the ShowTip below can find the stored tip.
    ApplyLanguage();
    const TTipSettings s = LoadTipSettings();
    m_ui->showAtStartupBox->setChecked(s.ShowTips);
    // A number from outside the nine tips can only come from an edited registry: start over.
    FTipIndex = s.TipNumber >= 0 && s.TipNumber < TipCount ? s.TipNumber : 0;
    ShowTip();
}

void TTipOfTheDayFrm::BtnPrevClick() {
    // From the first tip this goes to the last: 0 becomes 8.
    FTipIndex = FTipIndex <= 0 ? TipCount - 1 : FTipIndex - 1;
    ShowTip();
}

void TTipOfTheDayFrm::BtnNextClick() {
    // From the last tip this goes to the first: 8 becomes 0.
    FTipIndex = FTipIndex >= TipCount - 1 ? 0 : FTipIndex + 1;
    ShowTip();
}

void TTipOfTheDayFrm::Label1Click() {
    ShowHelpTopic(HelpTopic(FTipIndex));
}

void TTipOfTheDayFrm::keyPressEvent(QKeyEvent* event) {
    // F1 does the same as the link and is not passed on to the dialog.
    if (event->key() == Qt::Key_F1) {
        Label1Click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TTipOfTheDayFrm::done(int result) {
    // OK, Escape and the title bar all end here; store once, the tip after the one shown.
    if (!FClosed) {
        // Set before anything else, so a second call only reaches the base class.
        FClosed = true;
        // Steps with the same wrap as the button, so closing on tip 8 stores 0. This has to come
        // before the save, which takes FTipIndex as it then stands.
        BtnNextClick();
        SaveTipSettings(m_ui->showAtStartupBox->isChecked(), FTipIndex);
    }
    QDialog::done(result);
}

bool TTipOfTheDayFrm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_ui->headingRule && event->type() == QEvent::Paint) {
        // From the form's colour at both ends to the mean of it and the frame's colour in the middle.
        QPainter p(m_ui->headingRule);
        const QColor c1 = m_ui->tipFrame->palette().color(QPalette::WindowText);
        const QColor c2 = palette().color(QPalette::Window);
        const int w = m_ui->headingRule->width();
        const int h = m_ui->headingRule->height();
        for (int x = 0; x < w; ++x) {
            // Mixes one colour channel for column x, multiplying before the integer division to
            // keep precision. With a1 = 0, a2 = 200 and w = 100, x = 0 gives 200, x = 50 gives 100
            // and x = 75 gives 150. A width of 0 never divides, as the loop does not run.
            auto channel = [&](int a1, int a2) { return x <= w / 2 ? a2 - (a2 - a1) * x / w : a1 - (a1 - a2) * x / w; };
            p.fillRect(
                x, 0, 1, h,
                QColor(channel(c1.red(), c2.red()), channel(c1.green(), c2.green()), channel(c1.blue(), c2.blue())));
        }
        // The paint event ends here, so the widget's own painting cannot cover the gradient.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TTipOfTheDayFrm::ShowTipOfTheDay() {
    if (!g_window)
        g_window = new TTipOfTheDayFrm(nullptr);
    TTipOfTheDayFrm* window = g_window;
    // The size must be settled first, because centring depends on it.
    window->adjustSize();
    qv::info::CenterOverMainWindow(window);
    // On a window already visible this sends no show event, so the tip being read stays.
    window->show();
    // Shown, its frame is known: centred by its outer size.
    qv::info::CenterOverMainWindow(window);
    window->raise();
    window->activateWindow();
}

// Null when no window is open, since the QPointer clears itself on deletion.
TTipOfTheDayFrm* tipOfTheDayFrm() {
    return g_window;
}
