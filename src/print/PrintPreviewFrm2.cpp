/*
 * Builds a modal preview dialog around a QPrintPreviewWidget that is fed by the report's shared
 * printer and paginator. The constructor sets up the toolbar, the pages and the texts; Connect
 * then lays out the pages and goes to page 1. Toolbar commands act on the widget, and its
 * previewChanged signal brings the real zoom and page back into the zoom box, the page label and
 * the navigation buttons. Printing is not done here: the Print button leaves a flag for the opener
 * and closes the dialog.
 */
#include "print/PrintPreviewFrm2.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "editor/RichTextActionsDM.h"
#include "platform/richtext/Paginator.h"
#include "platform/ui/AccessibleNames.h"
#include "platform/ui/MessageBox.h"
#include "print/ReportCommands.h"
#include "ui_PrintPreviewFrm2.h"

#include <QAction>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewWidget>
#include <QToolBar>
#include <QWidget>

#include <cmath>

namespace {
// Zoom limits in percent, both inclusive. ApplyZoomText checks against them and also puts them
// into its message, so the two cannot drift apart. The list entries filled in by the constructor
// have to stay within them.
constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 500;
} // namespace

TPrintPreviewFrm2::TPrintPreviewFrm2(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TPrintPreviewFrm2>()) {
    // Creates the toolbar and the preview border used below, so it has to come before any access
    // to m_ui's widgets.
    m_ui->setupUi(this);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMaximizeButtonHint);
    resize(655, 459);
    setMinimumSize(600, 400);

    QToolBar* bar = m_ui->dxBarManagerStandardBar;
    // Adds a command and gives the same object name to the action and to the tool button the bar
    // made for it, so that either can be found by name. The captions and hints passed in are
    // provisional: ApplyLanguage replaces them before the constructor ends.
    auto button = [this, bar](const char* name, const QString& caption, const QString& hint) {
        QAction* a = bar->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        if (QWidget* w = bar->widgetForAction(a)) {
            w->setObjectName(QString::fromLatin1(name));
            w->setAccessibleName(hint);
        }
        return a;
    };
    m_printAction = button("dxBarButtonPrint", QStringLiteral("Print..."), QStringLiteral("Print"));
    connect(m_printAction, &QAction::triggered, this, &TPrintPreviewFrm2::dxBarButtonPrintClick);
    // This action belongs to the shared module, so it is only added to the bar, not created or
    // renamed. Where the command does not work, m_pageSetupAction stays null and must be tested
    // before use.
    if (RichTextActionsDM && RichTextActionsDM->CommandWorks(QStringLiteral("ActionPageSetup1"))) {
        m_pageSetupAction = RichTextActionsDM->Action(QStringLiteral("ActionPageSetup1"));
        bar->addAction(m_pageSetupAction);
        // The module runs the dialog first (its connection is older); the pages follow what it left.
        connect(m_pageSetupAction, &QAction::triggered, this, [this] {
            // The pages are laid out anew first, since paper or margins may differ; then the zoom
            // is set again from the box's text, and last the label and buttons take the new page
            // count.
            m_pages->updatePreview();
            ApplyZoomText();
            UpdatePageNavigation();
        });
    }
    bar->addSeparator();
    auto* zoomLabel = new QLabel(QStringLiteral("Zoom:"), bar);
    zoomLabel->setObjectName(QStringLiteral("dxBarComboZoomCaption"));
    bar->addWidget(zoomLabel);
    m_zoomCombo = new QComboBox(bar);
    m_zoomCombo->setObjectName(QStringLiteral("dxBarComboZoom"));
    m_zoomCombo->setEditable(true);
    m_zoomCombo->setInsertPolicy(QComboBox::NoInsert);
    // Typed digits stay as typed: "5" must not complete to "50%".
    m_zoomCombo->setCompleter(nullptr);
    // The box hands an Enter its line edit passed up straight back to it: one Enter, one zoom.
    m_zoomCombo->installEventFilter(this);
    m_zoomCombo->setFixedWidth(135);
    m_zoomCombo->setToolTip(QStringLiteral("Zoom"));
    qv::setBoxName(m_zoomCombo, QStringLiteral("Zoom"));
    zoomLabel->setBuddy(m_zoomCombo);
    bar->addWidget(m_zoomCombo);
    // A list entry picked, or any text confirmed with Enter (the box keeps typed texts out of its list).
    connect(m_zoomCombo, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // Enter on a typed text can report the last picked entry; only a real pick counts here.
        if (!FUpdatingZoom && m_zoomCombo->currentText() == m_zoomCombo->itemText(index))
            ApplyZoomText();
    });
    // Handles only texts that are not in the list, such as "80%". A text equal to an entry, such
    // as "75%", is left to the activated handler above, so the zoom is not applied twice.
    connect(m_zoomCombo->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (!FUpdatingZoom && m_zoomCombo->findText(m_zoomCombo->currentText()) < 0)
            ApplyZoomText();
    });
    bar->addSeparator();
    m_firstPageAction = button("dxBarButtonFirst", QStringLiteral("First"), QStringLiteral("First"));
    m_previousPageAction = button("dxBarButtonPrevious", QStringLiteral("Previous"), QStringLiteral("Previous"));
    m_pageNumber = new QLabel(QStringLiteral("Page Number"), bar);
    m_pageNumber->setObjectName(QStringLiteral("dxBarStaticPageNumber"));
    // Read out as its text: the page number text.
    m_pageNumber->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(m_pageNumber);
    m_nextPageAction = button("dxBarButtonNext", QStringLiteral("Next"), QStringLiteral("Next"));
    m_lastPageAction = button("dxBarButtonLast", QStringLiteral("Last"), QStringLiteral("Last"));
    connect(m_firstPageAction, &QAction::triggered, this, &TPrintPreviewFrm2::dxBarButtonFirstClick);
    connect(m_previousPageAction, &QAction::triggered, this, &TPrintPreviewFrm2::dxBarButtonPreviousClick);
    connect(m_nextPageAction, &QAction::triggered, this, &TPrintPreviewFrm2::dxBarButtonNextClick);
    connect(m_lastPageAction, &QAction::triggered, this, &TPrintPreviewFrm2::dxBarButtonLastClick);
    // Close sits at the right end of the bar.
    auto* stretch = new QWidget(bar);
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(stretch);
    bar->addSeparator();
    m_closeAction = button("dxBarButtonClose", QStringLiteral("Close"), QStringLiteral("Close"));
    connect(m_closeAction, &QAction::triggered, this, &QDialog::reject);

    // The preview uses the report's own printer, so its page size and margins are those of the
    // printout. connectPreview below ties it to the same paginator from which UpdatePageNavigation
    // takes the page count.
    m_pages = new QPrintPreviewWidget(qv::print::ReportPrinter(), m_ui->previewBorder);
    m_pages->setObjectName(QStringLiteral("RVPrintPreview1"));
    m_pages->setAccessibleName(QStringLiteral("Pages"));
    QPalette pal = m_pages->palette();
    pal.setColor(QPalette::Window, QColor(144, 153, 174));
    pal.setColor(QPalette::Base, QColor(144, 153, 174));
    m_pages->setPalette(pal);
    m_ui->previewBorder->layout()->addWidget(m_pages);
    qv::rt::connectPreview(m_pages, qv::print::ReportPaginator());
    // Catches changes that no button handler sees, such as scrolling to another page or a fitted
    // zoom that follows the window's size.
    connect(m_pages, &QPrintPreviewWidget::previewChanged, this, [this] {
        RVPrintPreview1ZoomChanged();
        UpdatePageNavigation();
    });

    // Has to run before the list is filled: the last two entries are the translated texts, and
    // ApplyZoomText recognizes them by comparing the box's text with the same members.
    ApplyLanguage();
    m_zoomCombo->clear();
    m_zoomCombo->addItems({QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("100%"),
                           QStringLiteral("75%"), QStringLiteral("50%"), QStringLiteral("25%"), QStringLiteral("10%"),
                           FPageWidthText, FWholePageText});
    // Filling an empty box selects its first entry, here 200%. No entry may be current, because
    // the text is to show the zoom the widget really has.
    m_zoomCombo->setCurrentIndex(-1);
    ApplyColorScheme();
    RegisterColorSchemeWindow(QStringLiteral("PrintPreviewFrm2"), this, [this] { ApplyColorScheme(); });
}

// Qt deletes the child widgets in the base class destructor, when m_ui and the other members are
// already gone. The search is recursive, so nested children such as m_pages inside the border are
// covered too.
TPrintPreviewFrm2::~TPrintPreviewFrm2() {
    // No signal of a child being torn down may reach this part of the object any more.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

// Call after construction. The pages must be generated before going to the first one, because goTo
// limits its target to the page count the widget knows.
void TPrintPreviewFrm2::Connect() {
    m_pages->setZoomMode(QPrintPreviewWidget::FitInView);
    m_pages->updatePreview();
    dxBarButtonFirstClick();
}

// Turns the box's text into a zoom: the two named modes by exact comparison, anything else as a
// whole number with an optional percent sign. "75%" loses its sign, gives 75 and sets the factor
// 0.75; "5" is below the minimum and brings up the message.
void TPrintPreviewFrm2::ApplyZoomText() {
    const QString text = m_zoomCombo->currentText().trimmed();
    if (text == FPageWidthText) {
        m_pages->setZoomMode(QPrintPreviewWidget::FitToWidth);
        return;
    }
    if (text == FWholePageText) {
        m_pages->setZoomMode(QPrintPreviewWidget::FitInView);
        return;
    }
    QString number = text;
    if (!number.isEmpty() && number.endsWith(QLatin1Char('%')))
        number.chop(1);
    // A blank inside ("75 %") makes it no number; QString::toInt alone would forgive it.
    bool ok = number.trimmed() == number;
    // Empty, non-numeric and overflowing texts all end as 0, which lies below kMinZoom, so one
    // range check sends every bad input to the message.
    int percent = ok ? number.toInt(&ok, 10) : 0;
    if (!ok)
        percent = 0;
    if (percent >= kMinZoom && percent <= kMaxZoom) {
        // Leaves the fitting modes, which would compute the factor anew when the window is
        // resized.
        m_pages->setZoomMode(QPrintPreviewWidget::CustomZoom);
        m_pages->setZoomFactor(percent / 100.0);
        return;
    }
    const QString english = QStringLiteral("Invalid input value. Please enter a value between <%v1> and <%v2>.");
    QString message = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message4"), english);
    // A translation lacking either placeholder is dropped for the English text; otherwise indexOf
    // would give -1 and the replacements below would have no valid position.
    if (!message.contains(QLatin1String("<%v1>")) || !message.contains(QLatin1String("<%v2>")))
        message = english;
    // The 5 is the length of "<%v1>", angle brackets included, so the message reads "between 10
    // and 500".
    message.replace(message.indexOf(QLatin1String("<%v1>")), 5, QString::number(kMinZoom));
    message.replace(message.indexOf(QLatin1String("<%v2>")), 5, QString::number(kMaxZoom));
    // The zoom stays, and so does the typed text.
    const QString typed = m_zoomCombo->currentText();
    qv::messageBox(message, MB_OK | MB_ICONWARNING, this);
    m_zoomCombo->setEditText(typed);
}

// Rounds because the factor is a binary fraction: 0.29 * 100 comes out just under 29 and would be
// cut to 28. An unchanged percentage returns early, which keeps a text being typed from being
// overwritten by every previewChanged. The initial -1 matches no zoom, so the first call writes
// the box.
void TPrintPreviewFrm2::RVPrintPreview1ZoomChanged() {
    const int percent = int(std::lround(m_pages->zoomFactor() * 100));
    if (percent == m_shownPercent)
        return;
    m_shownPercent = percent;
    FUpdatingZoom = true;
    m_zoomCombo->setEditText(QString::number(percent) + QLatin1Char('%'));
    FUpdatingZoom = false;
}

// On page 7 of 7 the label reads "7 of 7" with Next and Last disabled; on page 1 First and
// Previous are. A single page disables all four.
void TPrintPreviewFrm2::UpdatePageNavigation() {
    const int count = qv::print::ReportPaginator()->pageCount();
    const int page = m_pages->currentPage();
    const QString hint = m_pageNumber->toolTip();
    m_pageNumber->setText(QString::number(page) + QLatin1Char(' ') + FOfText + QLatin1Char(' ') +
                          QString::number(count));
    m_pageNumber->setToolTip(hint);
    m_firstPageAction->setEnabled(page != 1);
    m_previousPageAction->setEnabled(page != 1);
    m_nextPageAction->setEnabled(page != count);
    m_lastPageAction->setEnabled(page != count);
}

void TPrintPreviewFrm2::goTo(int page) {
    // With no pages yet the count would be 0, and std::clamp is undefined when its upper bound is
    // below its lower one. With 7 pages, a request for 8 stays at 7 and one for 0 at 1, so the
    // button handlers can pass their targets unchecked.
    const int count = std::max(1, m_pages->pageCount());
    m_pages->setCurrentPage(std::clamp(page, 1, count));
    UpdatePageNavigation();
}

void TPrintPreviewFrm2::dxBarButtonFirstClick() {
    goTo(1);
}

void TPrintPreviewFrm2::dxBarButtonPreviousClick() {
    goTo(m_pages->currentPage() - 1);
}

void TPrintPreviewFrm2::dxBarButtonNextClick() {
    goTo(m_pages->currentPage() + 1);
}

void TPrintPreviewFrm2::dxBarButtonLastClick() {
    goTo(m_pages->pageCount());
}

// reject gives the same dialog result as Close, so FPrintRequested alone tells the opener to
// print. It is set first because reject ends the modal run.
void TPrintPreviewFrm2::dxBarButtonPrintClick() {
    FPrintRequested = true;
    reject();
}

void TPrintPreviewFrm2::ApplyColorScheme() {
    ApplyContentColor(this);
    QPalette pal = m_ui->previewBorder->palette();
    pal.setColor(QPalette::WindowText, paletteColor(colorPalette().ShadowColor));
    m_ui->previewBorder->setPalette(pal);
    m_ui->previewArea->SetColor(paletteColor(colorPalette().ContentColor));
}

void TPrintPreviewFrm2::ApplyLanguage() {
    // The key doubles as the English text handed over as the fallback.
    auto text = [](const char* section, const char* key) {
        return GetLanguageText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(key));
    };
    FPageWidthText = text("Print", "Page width");
    FWholePageText = text("Print", "Whole page");
    FOfText = text("Print", "of");
    setWindowTitle(text("Text Editor Toolbars", "Print Preview"));
    m_printAction->setText(AddEllipsis(text("Toolbars", "Print")));
    m_closeAction->setText(text("Buttons", "Close"));
    // The caption label is a local of the constructor with no member pointing to it, so it is
    // looked up by its object name.
    if (auto* caption = findChild<QLabel*>(QStringLiteral("dxBarComboZoomCaption")))
        caption->setText(AddColon(text("Print", "Zoom")));
    m_zoomCombo->setToolTip(text("Print", "Zoom"));
    qv::setBoxName(m_zoomCombo, m_zoomCombo->toolTip());
    // Stands only until UpdatePageNavigation writes the page and count over it.
    m_pageNumber->setText(text("Print", "Page Number"));
    m_firstPageAction->setText(text("Print", "First Page"));
    m_previousPageAction->setText(text("Print", "Previous Page"));
    m_nextPageAction->setText(text("Print", "Next Page"));
    m_lastPageAction->setText(text("Print", "Last Page"));
    // A button's hint, which a reader speaks as its description, says what its caption says.
    for (QAction* a :
         {m_firstPageAction, m_previousPageAction, m_nextPageAction, m_lastPageAction, m_printAction, m_closeAction}) {
        // "&Print..." becomes "Print": the shortcut mark and the dots are for the eye and should
        // not be spoken. Page Setup is not in this list, since its texts belong to the module.
        const QString spoken = QString(a->text()).remove(QLatin1Char('&')).remove(QStringLiteral("..."));
        a->setToolTip(spoken);
        if (QWidget* w = m_ui->dxBarManagerStandardBar->widgetForAction(a))
            w->setAccessibleName(spoken);
    }
    m_pages->setAccessibleName(text("Print", "Pages"));
}

bool TPrintPreviewFrm2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_zoomCombo && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPrintPreviewFrm2::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(13);
        return;
    }
    // Enter belongs to the zoom box, not to a default button.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_zoomCombo->hasFocus())
        return;
    // The base class keeps its usual keys: Escape rejects the dialog, and Enter outside the zoom
    // box may press the default button.
    QDialog::keyPressEvent(event);
}
