#include "print/PrintPreviewFrm2.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/Palette.h"
#include "app/SharedFunctions.h"
#include "editor/RichTextActionsDM.h"
#include "platform/richtext/Paginator.h"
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
constexpr int kMinZoom = 10;
constexpr int kMaxZoom = 500;
} // namespace

TPrintPreviewFrm2::TPrintPreviewFrm2(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TPrintPreviewFrm2>()) {
    m_ui->setupUi(this);
    setWindowFlags((windowFlags() & ~Qt::WindowContextHelpButtonHint) | Qt::WindowMaximizeButtonHint);
    resize(655, 459);
    setMinimumSize(600, 400);

    QToolBar* bar = m_ui->dxBarManagerStandardBar;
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
    dxBarButtonPrint = button("dxBarButtonPrint", QStringLiteral("Print..."), QStringLiteral("Print"));
    connect(dxBarButtonPrint, &QAction::triggered, this, &TPrintPreviewFrm2::dxBarButtonPrintClick);
    if (RichTextActionsDM && RichTextActionsDM->CommandWorks(QStringLiteral("ActionPageSetup1"))) {
        dxBarButtonPageSetup = RichTextActionsDM->Action(QStringLiteral("ActionPageSetup1"));
        bar->addAction(dxBarButtonPageSetup);
        // The module runs the dialog first (its connection is older); the pages follow what it left.
        connect(dxBarButtonPageSetup, &QAction::triggered, this, [this] {
            RVPrintPreview1->updatePreview();
            ApplyZoomText();
            UpdatePageNavigation();
        });
    }
    bar->addSeparator();
    auto* zoomLabel = new QLabel(QStringLiteral("Zoom:"), bar);
    zoomLabel->setObjectName(QStringLiteral("dxBarComboZoomCaption"));
    bar->addWidget(zoomLabel);
    dxBarComboZoom = new QComboBox(bar);
    dxBarComboZoom->setObjectName(QStringLiteral("dxBarComboZoom"));
    dxBarComboZoom->setEditable(true);
    dxBarComboZoom->setInsertPolicy(QComboBox::NoInsert);
    // Typed digits stay as typed: "5" must not complete to "50%".
    dxBarComboZoom->setCompleter(nullptr);
    // The box hands an Enter its line edit passed up straight back to it: one Enter, one zoom.
    dxBarComboZoom->installEventFilter(this);
    dxBarComboZoom->setFixedWidth(135);
    dxBarComboZoom->setToolTip(QStringLiteral("Zoom"));
    dxBarComboZoom->setAccessibleName(QStringLiteral("Zoom"));
    zoomLabel->setBuddy(dxBarComboZoom);
    bar->addWidget(dxBarComboZoom);
    // A list entry picked, or any text confirmed with Enter (the box keeps typed texts out of its list).
    connect(dxBarComboZoom, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        // Enter on a typed text can report the last picked entry; only a real pick counts here.
        if (!FUpdatingZoom && dxBarComboZoom->currentText() == dxBarComboZoom->itemText(index))
            ApplyZoomText();
    });
    connect(dxBarComboZoom->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        if (!FUpdatingZoom && dxBarComboZoom->findText(dxBarComboZoom->currentText()) < 0)
            ApplyZoomText();
    });
    bar->addSeparator();
    dxBarButtonFirst = button("dxBarButtonFirst", QStringLiteral("First"), QStringLiteral("First"));
    dxBarButtonPrevious = button("dxBarButtonPrevious", QStringLiteral("Previous"), QStringLiteral("Previous"));
    m_pageNumber = new QLabel(QStringLiteral("Page Number"), bar);
    m_pageNumber->setObjectName(QStringLiteral("dxBarStaticPageNumber"));
    // Read out as its text: the page number text.
    m_pageNumber->setContentsMargins(6, 0, 6, 0);
    bar->addWidget(m_pageNumber);
    dxBarButtonNext = button("dxBarButtonNext", QStringLiteral("Next"), QStringLiteral("Next"));
    dxBarButtonLast = button("dxBarButtonLast", QStringLiteral("Last"), QStringLiteral("Last"));
    connect(dxBarButtonFirst, &QAction::triggered, this, &TPrintPreviewFrm2::dxBarButtonFirstClick);
    connect(dxBarButtonPrevious, &QAction::triggered, this, &TPrintPreviewFrm2::dxBarButtonPreviousClick);
    connect(dxBarButtonNext, &QAction::triggered, this, &TPrintPreviewFrm2::dxBarButtonNextClick);
    connect(dxBarButtonLast, &QAction::triggered, this, &TPrintPreviewFrm2::dxBarButtonLastClick);
    // Close sits at the right end of the bar.
    auto* stretch = new QWidget(bar);
    stretch->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(stretch);
    bar->addSeparator();
    dxBarButtonClose = button("dxBarButtonClose", QStringLiteral("Close"), QStringLiteral("Close"));
    connect(dxBarButtonClose, &QAction::triggered, this, &QDialog::reject);

    RVPrintPreview1 = new QPrintPreviewWidget(qv::print::ReportPrinter(), m_ui->previewBorder);
    RVPrintPreview1->setObjectName(QStringLiteral("RVPrintPreview1"));
    RVPrintPreview1->setAccessibleName(QStringLiteral("Pages"));
    QPalette pal = RVPrintPreview1->palette();
    pal.setColor(QPalette::Window, QColor(144, 153, 174));
    pal.setColor(QPalette::Base, QColor(144, 153, 174));
    RVPrintPreview1->setPalette(pal);
    m_ui->previewBorder->layout()->addWidget(RVPrintPreview1);
    qv::rt::connectPreview(RVPrintPreview1, qv::print::ReportPaginator());
    connect(RVPrintPreview1, &QPrintPreviewWidget::previewChanged, this, [this] {
        RVPrintPreview1ZoomChanged();
        UpdatePageNavigation();
    });

    ApplyLanguage();
    dxBarComboZoom->clear();
    dxBarComboZoom->addItems({QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("100%"),
                              QStringLiteral("75%"), QStringLiteral("50%"), QStringLiteral("25%"),
                              QStringLiteral("10%"), FPageWidthText, FWholePageText});
    dxBarComboZoom->setCurrentIndex(-1);
    ApplyColorScheme();
    RegisterColorSchemeWindow(QStringLiteral("PrintPreviewFrm2"), this, [this] { ApplyColorScheme(); });
}

TPrintPreviewFrm2::~TPrintPreviewFrm2() {
    // No signal of a child being torn down may reach this part of the object any more.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

void TPrintPreviewFrm2::Connect() {
    RVPrintPreview1->setZoomMode(QPrintPreviewWidget::FitInView);
    RVPrintPreview1->updatePreview();
    dxBarButtonFirstClick();
}

void TPrintPreviewFrm2::ApplyZoomText() {
    const QString text = dxBarComboZoom->currentText().trimmed();
    if (text == FPageWidthText) {
        RVPrintPreview1->setZoomMode(QPrintPreviewWidget::FitToWidth);
        return;
    }
    if (text == FWholePageText) {
        RVPrintPreview1->setZoomMode(QPrintPreviewWidget::FitInView);
        return;
    }
    QString number = text;
    if (!number.isEmpty() && number.endsWith(QLatin1Char('%')))
        number.chop(1);
    // A blank inside ("75 %") makes it no number; QString::toInt alone would forgive it.
    bool ok = number.trimmed() == number;
    int percent = ok ? number.toInt(&ok, 10) : 0;
    if (!ok)
        percent = 0;
    if (percent >= kMinZoom && percent <= kMaxZoom) {
        RVPrintPreview1->setZoomMode(QPrintPreviewWidget::CustomZoom);
        RVPrintPreview1->setZoomFactor(percent / 100.0);
        return;
    }
    const QString english = QStringLiteral("Invalid input value. Please enter a value between <%v1> and <%v2>.");
    QString message = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message4"), english);
    if (!message.contains(QLatin1String("<%v1>")) || !message.contains(QLatin1String("<%v2>")))
        message = english;
    message.replace(message.indexOf(QLatin1String("<%v1>")), 5, QString::number(kMinZoom));
    message.replace(message.indexOf(QLatin1String("<%v2>")), 5, QString::number(kMaxZoom));
    // The zoom stays, and so does the typed text.
    const QString typed = dxBarComboZoom->currentText();
    qv::messageBox(message, MB_OK | MB_ICONWARNING, this);
    dxBarComboZoom->setEditText(typed);
}

void TPrintPreviewFrm2::RVPrintPreview1ZoomChanged() {
    const int percent = int(std::lround(RVPrintPreview1->zoomFactor() * 100));
    if (percent == m_shownPercent)
        return;
    m_shownPercent = percent;
    FUpdatingZoom = true;
    dxBarComboZoom->setEditText(QString::number(percent) + QLatin1Char('%'));
    FUpdatingZoom = false;
}

void TPrintPreviewFrm2::UpdatePageNavigation() {
    const int count = qv::print::ReportPaginator()->pageCount();
    const int page = RVPrintPreview1->currentPage();
    const QString hint = m_pageNumber->toolTip();
    m_pageNumber->setText(QString::number(page) + QLatin1Char(' ') + FOfText + QLatin1Char(' ') +
                          QString::number(count));
    m_pageNumber->setToolTip(hint);
    dxBarButtonFirst->setEnabled(page != 1);
    dxBarButtonPrevious->setEnabled(page != 1);
    dxBarButtonNext->setEnabled(page != count);
    dxBarButtonLast->setEnabled(page != count);
}

void TPrintPreviewFrm2::goTo(int page) {
    const int count = std::max(1, RVPrintPreview1->pageCount());
    RVPrintPreview1->setCurrentPage(std::clamp(page, 1, count));
    UpdatePageNavigation();
}

void TPrintPreviewFrm2::dxBarButtonFirstClick() {
    goTo(1);
}

void TPrintPreviewFrm2::dxBarButtonPreviousClick() {
    goTo(RVPrintPreview1->currentPage() - 1);
}

void TPrintPreviewFrm2::dxBarButtonNextClick() {
    goTo(RVPrintPreview1->currentPage() + 1);
}

void TPrintPreviewFrm2::dxBarButtonLastClick() {
    goTo(RVPrintPreview1->pageCount());
}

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
    auto text = [](const char* section, const char* key) {
        return GetLanguageText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(key));
    };
    FPageWidthText = text("Print", "Page width");
    FWholePageText = text("Print", "Whole page");
    FOfText = text("Print", "of");
    setWindowTitle(text("Text Editor Toolbars", "Print Preview"));
    dxBarButtonPrint->setText(AddEllipsis(text("Toolbars", "Print")));
    dxBarButtonClose->setText(text("Buttons", "Close"));
    if (auto* caption = findChild<QLabel*>(QStringLiteral("dxBarComboZoomCaption")))
        caption->setText(AddColon(text("Print", "Zoom")));
    dxBarComboZoom->setToolTip(text("Print", "Zoom"));
    m_pageNumber->setText(text("Print", "Page Number"));
    dxBarButtonFirst->setText(text("Print", "First Page"));
    dxBarButtonPrevious->setText(text("Print", "Previous Page"));
    dxBarButtonNext->setText(text("Print", "Next Page"));
    dxBarButtonLast->setText(text("Print", "Last Page"));
    for (QAction* a :
         {dxBarButtonFirst, dxBarButtonPrevious, dxBarButtonNext, dxBarButtonLast, dxBarButtonPrint, dxBarButtonClose})
        if (QWidget* w = m_ui->dxBarManagerStandardBar->widgetForAction(a))
            w->setAccessibleName(QString(a->text()).remove(QLatin1Char('&')).remove(QStringLiteral("...")));
}

bool TPrintPreviewFrm2::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dxBarComboZoom && event->type() == QEvent::KeyPress) {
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
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && dxBarComboZoom->hasFocus())
        return;
    QDialog::keyPressEvent(event);
}
