#include "editor/FindFrm.h"

#include "app/ColorScheme.h"
#include "app/FormRegistry.h"
#include "app/Localization.h"
#include "app/Palette.h"
#include "app/Services.h"
#include "app/SharedFunctions.h"
#include "editor/EntrySearch.h"
#include "editor/ReportSeam.h"
#include "editor/RichTextActionsDM.h"
#include "editor/SearchSettings.h"
#include "mainwin/MainFrm.h"
#include "platform/richtext/RichText.h"
#include "platform/ui/MessageBox.h"
#include "store/DatabasesDM.h"
#include "store/EntryStorage.h"
#include "ui_FindFrm.h"

#include <QAction>
#include <QBuffer>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTimer>

#include <cmath>

Q_LOGGING_CATEGORY(lcFindFrm, "qv.editor")

TFindFrm* FindFrm = nullptr;

namespace {

constexpr int kIdRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectColumnWidth = 20;
// Rows read per slice, and how long a slice may keep the window from answering.
constexpr int kRowsPerStep = 256;
constexpr int kSliceMs = 30;

// Spaces and control characters off both ends.
QString trimmedText(const QString& s) {
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= ' ')
        ++b;
    while (e > b && s.at(e - 1).unicode() <= ' ')
        --e;
    return s.mid(b, e - b);
}

// The row icons: 0 an entry, 6 "select it in the grid"; the others are not used.
QIcon listImage(const QWidget* w, int index) {
    return w->style()->standardIcon(index == 6 ? QStyle::SP_ArrowRight : QStyle::SP_FileIcon);
}

void recordNotFound() {
    qv::messageBox(GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Records message4"),
                                   QStringLiteral("Record not found.")),
                   MB_OK | MB_ICONWARNING);
}

} // namespace

TFindFrm::TFindFrm(QWidget* parent) : QWidget(parent, Qt::Window), ui(std::make_unique<Ui::TFindFrm>()) {
    ui->setupUi(this);
    FindFrm = this;
    setAttribute(Qt::WA_DeleteOnClose);
    m_sliceTimer = new QTimer(this);
    m_sliceTimer->setInterval(0);
    connect(m_sliceTimer, &QTimer::timeout, this, &TFindFrm::SearchSlice);
    connect(ui->cxButton1, &QPushButton::clicked, this, [this] {
        if (Searching())
            StopSearch();
        else
            cxButton1Click();
    });
    connect(ui->cxButton2, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->cxButton3, &QPushButton::clicked, this, &TFindFrm::cxButton3Click);
    connect(ui->cxComboBox3, &QComboBox::editTextChanged, this, &TFindFrm::cxComboBox3PropertiesChange);
    connect(ui->cxListView1, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* item) { OpenItem(item, 1); });
    ui->cxListView1->installEventFilter(this);
    ui->cxListView1->viewport()->installEventFilter(this);
    ui->cxListView1->viewport()->setMouseTracking(true);
    QHeaderView* header = ui->cxListView1->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    header->setSectionResizeMode(1, QHeaderView::Fixed);
    header->resizeSection(1, kSelectColumnWidth);
    FormCreate();
    qv::app::registerForm(this, qv::app::FormRank::FindFrm, [this] { ApplyLanguage(); });
    RegisterColorSchemeWindow(QStringLiteral("FindFrm"), this, [this] { ApplyColorScheme(); });
    if (mainFrm()) {
        // The main window's Show Completed sets this window's box while it is open.
        if (QAction* showCompleted = mainFrm()->action(QStringLiteral("dxBarButtonShowCompleted")))
            connect(showCompleted, &QAction::toggled, ui->cxCheckBox5, &QCheckBox::setChecked);
        connect(mainFrm(), &QObject::destroyed, this, [this] { delete this; });
    }
}

TFindFrm::~TFindFrm() {
    qv::app::unregisterForm(this);
    UnregisterColorSchemeWindow(this);
    if (FindFrm == this)
        FindFrm = nullptr;
}

void TFindFrm::FormCreate() {
    setWindowIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    ui->Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(32, 32));
    ApplyColorScheme();
    // Opens at least this large; the layout keeps the minimum, so that a longer translation widens it.
    resize(minimumSizeHint().expandedTo(QSize(359, 320)));
    if (TRichTextActionsDM* dm = RichTextActionsDM) {
        ui->cxComboBox3->addItems(dm->FSearchHistory);
        ui->cxComboBox3->setEditText(dm->FLastSearchText);
        ui->cxCheckBox3->setChecked(dm->FWholeWords);
        ui->cxCheckBox4->setChecked(dm->FMatchCase);
        ui->cxCheckBox1->setChecked(dm->FSearchDescription);
    } else {
        ui->cxCheckBox1->setChecked(true);
    }
    ui->cxCheckBox5->setChecked(mainFrm() ? mainFrm()->FShowCompleted : true);
    ApplyLanguage();
    cxComboBox3PropertiesChange();
    ui->cxButton3->setEnabled(false);
}

void TFindFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    ui->MyDrawPanel1->SetColor(palette().color(QPalette::Window));
    ui->MyDrawPanel1->SetBorders(false);
    QPalette shadow = ui->Shape1->palette();
    shadow.setColor(QPalette::WindowText, paletteColor(colorPalette().ShadowColor));
    ui->Shape1->setPalette(shadow);
    ui->Shape3->setPalette(shadow);
}

void TFindFrm::ApplyLanguage() {
    const bool showingHeading = ui->Label1->text() == FResultsHeading;
    FResultsHeading = QStringLiteral("Search results:");
    FFoundText = QStringLiteral("Found %s record(s)");
    FSearchingText = QStringLiteral("Search...");
    m_stopText = QStringLiteral("Stop");
    m_unreadNotesText = QStringLiteral("%s note(s) could not be read.");
    setWindowTitle(QStringLiteral("Find"));
    QString showCompleted = QStringLiteral("Show Completed");
    if (mainFrm())
        if (QAction* a = mainFrm()->action(QStringLiteral("dxBarButtonShowCompleted")))
            showCompleted = a->toolTip();
    ui->cxCheckBox5->setText(showCompleted);
    if (LanguageFile()) {
        const auto text = [](const char* section, const char* key) {
            return ReadLanguageText(QString::fromLatin1(section), QString::fromLatin1(key), QString::fromLatin1(key));
        };
        setWindowTitle(text("Toolbars", "Find"));
        ui->cxButton1->setText(text("Toolbars", "Find"));
        ui->cxButton3->setText(text("Toolbars", "Print"));
        ui->cxButton2->setText(text("Buttons", "Close"));
        ui->Label3->setText(AddColon(text("Find and Replace", "Text to find")));
        ui->cxCheckBox3->setText(text("Find and Replace", "Whole words only"));
        ui->cxCheckBox4->setText(text("Find and Replace", "Case sensitive"));
        ui->cxCheckBox1->setText(text("Find and Replace", "Search in description"));
        FResultsHeading = AddColon(text("Find and Replace", "Search results"));
        const QString found =
            GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Application message6"), FFoundText);
        // A translation that lost its place for the number would hide the count.
        if (found.contains(QLatin1String("%s")))
            FFoundText = found;
        FSearchingText = AddEllipsis(text("Toolbars", "Search"));
        m_stopText = text("Buttons", "Stop");
        const QString unread =
            GetLanguageText(QStringLiteral("Find and Replace"), QStringLiteral("Notes not read"), m_unreadNotesText);
        if (unread.contains(QLatin1String("%s")))
            m_unreadNotesText = unread;
    } else {
        ui->cxButton1->setText(QStringLiteral("Find"));
        ui->cxButton3->setText(QStringLiteral("Print"));
        ui->cxButton2->setText(QStringLiteral("Close"));
        ui->Label3->setText(QStringLiteral("Text to find:"));
        ui->cxCheckBox3->setText(QStringLiteral("Whole words only"));
        ui->cxCheckBox4->setText(QStringLiteral("Case sensitive"));
        ui->cxCheckBox1->setText(QStringLiteral("Search in description"));
    }
    if (showingHeading || ui->Label1->text().isEmpty())
        ui->Label1->setText(FResultsHeading);
    if (Searching()) {
        ui->cxButton1->setText(m_stopText);
        ui->Label1->setText(FSearchingText);
    }
    setAccessibleName(windowTitle());
    for (QAbstractButton* b :
         {static_cast<QAbstractButton*>(ui->cxButton1), static_cast<QAbstractButton*>(ui->cxButton2),
          static_cast<QAbstractButton*>(ui->cxButton3), static_cast<QAbstractButton*>(ui->cxCheckBox1),
          static_cast<QAbstractButton*>(ui->cxCheckBox3), static_cast<QAbstractButton*>(ui->cxCheckBox4),
          static_cast<QAbstractButton*>(ui->cxCheckBox5)})
        b->setAccessibleName(b->text());
    ui->Label3->setAccessibleName(ui->Label3->text());
    ui->cxComboBox3->setAccessibleName(ui->Label3->text());
    ui->cxListView1->setAccessibleName(FResultsHeading);
}

QString TFindFrm::FoundCountText(const QString& Pattern, int Count) {
    QString text = Pattern;
    const qsizetype at = text.indexOf(QLatin1String("%s"));
    if (at >= 0)
        text.replace(at, 2, QString::number(Count));
    return text;
}

void TFindFrm::cxComboBox3PropertiesChange() {
    if (!Searching())
        ui->cxButton1->setEnabled(!trimmedText(ui->cxComboBox3->currentText()).isEmpty());
}

void TFindFrm::UpdateSearchHistory(QStringList& List, QComboBox* Combo) {
    const QString typed = Combo->currentText();
    if (!AddToHistory(List, typed))
        return;
    Combo->clear();
    Combo->addItems(List);
    if (Combo->currentText() != typed)
        Combo->setEditText(typed);
}

void TFindFrm::AddResultItem(int ImageIndex, const QString& Title, qint64 Id) {
    auto* item = new QTreeWidgetItem(ui->cxListView1);
    item->setText(0, Title);
    item->setIcon(0, listImage(this, ImageIndex));
    item->setData(0, kIdRole, Id);
    item->setData(0, kImageRole, ImageIndex);
    item->setIcon(1, listImage(this, 6));
}

void TFindFrm::cxButton1Click() {
    const QString typed = ui->cxComboBox3->currentText();
    if (trimmedText(typed).isEmpty() || Searching())
        return;
    if (TRichTextActionsDM* dm = RichTextActionsDM) {
        dm->FLastSearchText = typed;
        UpdateSearchHistory(dm->FSearchHistory, ui->cxComboBox3);
        dm->FMatchCase = ui->cxCheckBox4->isChecked();
        dm->FWholeWords = ui->cxCheckBox3->isChecked();
        dm->FSearchDescription = ui->cxCheckBox1->isChecked();
        SaveSearchSettings();
    }
    ui->cxListView1->clear();
    m_shownHits = 0;
    ui->cxButton3->setEnabled(false);
    ui->Label1->setText(FSearchingText);
    TEntrySearchOptions options;
    options.text = typed;
    options.matchCase = ui->cxCheckBox4->isChecked();
    options.wholeWords = ui->cxCheckBox3->isChecked();
    options.searchDescription = ui->cxCheckBox1->isChecked();
    options.showCompleted = ui->cxCheckBox5->isChecked();
    if (!databasesDM() || !databasesDM()->ADOConnection1.isConnected()) {
        FinishSearch(false);
        return;
    }
    try {
        m_search = std::make_unique<TEntrySearch>(databasesDM()->ADOConnection1, EntriesStorage(), options);
    } catch (const std::exception& e) {
        qCWarning(lcFindFrm) << "search not started:" << e.what();
        FinishSearch(false);
        ShowExceptionMessage(e);
        return;
    }
    setCursor(Qt::BusyCursor);
    ui->cxProgressBar1->setRange(0, std::max(1, m_search->Total()));
    ui->cxProgressBar1->setValue(0);
    ui->cxButton1->setText(m_stopText);
    ui->cxButton1->setAccessibleName(m_stopText);
    ui->cxButton1->setEnabled(true);
    m_sliceTimer->start();
}

void TFindFrm::SearchSlice() {
    if (!m_search)
        return;
    QElapsedTimer clock;
    clock.start();
    bool more = true;
    try {
        while (more && clock.elapsed() < kSliceMs)
            more = m_search->Step(kRowsPerStep);
    } catch (const std::exception& e) {
        qCWarning(lcFindFrm) << "search ended by an error:" << e.what();
        FinishSearch(true);
        ShowExceptionMessage(e);
        return;
    }
    const auto& hits = m_search->Hits();
    ui->cxListView1->setUpdatesEnabled(false);
    for (; m_shownHits < int(hits.size()); ++m_shownHits)
        AddResultItem(0, hits[std::size_t(m_shownHits)].title, hits[std::size_t(m_shownHits)].id);
    ui->cxListView1->setUpdatesEnabled(true);
    ui->cxProgressBar1->setValue(std::min(m_search->RowsRead(), ui->cxProgressBar1->maximum()));
    if (!more)
        FinishSearch(false);
}

void TFindFrm::StopSearch() {
    if (Searching())
        FinishSearch(true);
}

void TFindFrm::FinishSearch(bool Stopped) {
    Q_UNUSED(Stopped);
    m_sliceTimer->stop();
    const int unread = m_search ? m_search->UnreadNotes() : 0;
    m_search.reset();
    ui->cxProgressBar1->setValue(ui->cxProgressBar1->maximum());
    unsetCursor();
    QString label = FoundCountText(FFoundText, ui->cxListView1->topLevelItemCount());
    if (unread > 0)
        label += QLatin1Char(' ') + FoundCountText(m_unreadNotesText, unread);
    ui->Label1->setText(label);
    ui->cxProgressBar1->setValue(0);
    ui->cxButton1->setText(
        LanguageFile() ? ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Find"), QStringLiteral("Find"))
                       : QStringLiteral("Find"));
    ui->cxButton1->setAccessibleName(ui->cxButton1->text());
    cxComboBox3PropertiesChange();
    UpdatePrintButton();
    if (ui->cxListView1->topLevelItemCount() > 0) {
        ui->cxListView1->setCurrentItem(ui->cxListView1->topLevelItem(0));
        ui->cxListView1->setFocus();
    }
}

void TFindFrm::OpenItem(QTreeWidgetItem* Item, int Mode) {
    if (!Item || Item->data(0, kImageRole).toInt() != 0)
        return;
    OpenFoundRecord(QString::number(Item->data(0, kIdRole).toLongLong()), Mode);
}

void TFindFrm::OpenFoundRecord(const QString& Id, int Mode) {
    if (!databasesDM() || !mainFrm())
        return;
    try {
        qv::db::Table& table = databasesDM()->ADOTableCalendar;
        bool numeric = false;
        const qint64 key = Id.toLongLong(&numeric);
        if (table.isActive())
            table.refresh();
        if (Id.isEmpty() || !numeric || !table.isActive() || !table.locate(key)) {
            recordNotFound();
            return;
        }
        const double first = std::floor(table.value(QStringLiteral("B_Date")).toDouble());
        const double last = std::floor(table.value(QStringLiteral("End_Date")).toDouble());
        if (table.value(QStringLiteral("Repeat")).toString() == QLatin1String("0")) {
            mainFrm()->GoToEntry(Id, false, 0, first, last, Mode, true);
        } else if (table.value(QStringLiteral("OwnerID")).toLongLong() != 0) {
            mainFrm()->GoToEntry(Id, true, table.value(QStringLiteral("RecurrenceIndex")).toInt(), first, last, Mode,
                                 true);
        } else {
            const TSeriesRow row{key, table.value(QStringLiteral("Per_Type")).toString(),
                                 table.value(QStringLiteral("Repeat_Count")).toInt()};
            qv::SchedulerEvent* series = nullptr;
            const int n = FindFirstLiveOccurrence(EntriesStorage(), row, &series);
            double start = 0;
            if (n < 0 || !series || !series->calculator().occurrence(n + 1, &start)) {
                recordNotFound();
                return;
            }
            const double finish = start + series->calculator().duration();
            mainFrm()->GoToEntry(Id, true, n, std::floor(start), std::floor(finish), Mode, true);
        }
    } catch (const std::exception& e) {
        ShowExceptionMessage(e);
    }
}

void TFindFrm::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    UpdatePrintButton();
}

void TFindFrm::UpdatePrintButton() {
    // Without the report window there is nowhere to print the list to.
    ui->cxButton3->setEnabled(!Searching() && ui->cxListView1->topLevelItemCount() > 0 && bool(ReportOutput().Show));
}

void TFindFrm::cxButton3Click() {
    const TReportOutput& report = ReportOutput();
    if (!report.Show || (report.Busy && report.Busy()))
        return;
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat keywords;
    keywords.setFontFamilies({QStringLiteral("Arial")});
    keywords.setFontPointSize(10);
    keywords.setFontWeight(QFont::Bold);
    keywords.setFontItalic(true);
    keywords.setForeground(QColor(0x03, 0x7E, 0xE2));
    c.setBlockCharFormat(keywords);
    c.insertText(FResultsHeading, keywords);
    c.insertBlock(QTextBlockFormat(), keywords);
    c.insertBlock(QTextBlockFormat(), keywords);
    const int rows = ui->cxListView1->topLevelItemCount();
    qv::rt::TableStyle style;
    style.color = clWhite;
    style.borderColor = style.cellBorderColor = qv::rgbColor(0xF4, 0xF4, 0xF4);
    style.borderWidth = style.cellBorderWidth = 1;
    style.widthPercent = 100;
    style.cellPadding = 2;
    QTextTable* table = qv::rt::insertTable(c, rows + 1, 2, style);
    QTextTableFormat tf = table->format();
    tf.setColumnWidthConstraints({QTextLength(QTextLength::FixedLength, 20), QTextLength()});
    table->setFormat(tf);
    QTextCharFormat subheading = keywords;
    subheading.setForeground(Qt::black);
    for (int col = 0; col < 2; ++col) {
        QTextTableCell cell = table->cellAt(0, col);
        QTextCharFormat f = cell.format();
        f.setBackground(QColor(0xF4, 0xF4, 0xF4));
        cell.setFormat(f);
    }
    QTextCursor title = table->cellAt(0, 1).firstCursorPosition();
    title.insertText(QStringLiteral("Title"), subheading);
    qv::rt::setCellVerticalAlignment(table, 0, 1, Qt::AlignVCenter);
    QByteArray icon;
    {
        QBuffer buffer(&icon);
        buffer.open(QIODevice::WriteOnly);
        listImage(this, 0).pixmap(16, 16).toImage().save(&buffer, "PNG");
    }
    for (int i = 0; i < rows; ++i) {
        QTextCursor picture = table->cellAt(i + 1, 0).firstCursorPosition();
        qv::rt::insertPicture(picture, icon);
        QTextCursor text = table->cellAt(i + 1, 1).firstCursorPosition();
        text.insertText(ui->cxListView1->topLevelItem(i)->text(0), QTextCharFormat());
        qv::rt::setCellVerticalAlignment(table, i + 1, 1, Qt::AlignVCenter);
    }
    doc.setModified(false);
    report.Show(doc);
}

void TFindFrm::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F1:
        ShowHelpTopic(14);
        return;
    case Qt::Key_Escape:
        close();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Find is the default button, except while the list has the focus (Enter opens there).
        if (!ui->cxListView1->hasFocus() && ui->cxButton1->isEnabled() && !Searching()) {
            ui->cxButton1->click();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(e);
}

bool TFindFrm::eventFilter(QObject* Watched, QEvent* Event) {
    QTreeWidget* list = ui->cxListView1;
    if (Watched == list) {
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                OpenItem(list->currentItem(), 1);
                return true;
            }
        } else if (Event->type() == QEvent::FocusIn) {
            ui->cxButton1->setDefault(false);
        } else if (Event->type() == QEvent::FocusOut) {
            ui->cxButton1->setDefault(true);
        }
    } else if (Watched == list->viewport()) {
        if (Event->type() == QEvent::MouseMove || Event->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(Event);
            const QPoint p = me->position().toPoint();
            QTreeWidgetItem* item = list->itemAt(p);
            const bool onSelectIcon =
                item && p.x() >= list->header()->sectionViewportPosition(1) && item->data(0, kImageRole).toInt() == 0;
            if (Event->type() == QEvent::MouseMove) {
                if (onSelectIcon)
                    SetHandCursor(list->viewport());
                else
                    list->viewport()->unsetCursor();
            } else if (onSelectIcon && me->button() == Qt::LeftButton) {
                list->setCurrentItem(item);
                OpenItem(item, 2);
                return true;
            }
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TFindFrm::closeEvent(QCloseEvent* e) {
    StopSearch();
    QWidget::closeEvent(e);
}

void RegisterFindWindow() {
    class TFindWindow : public FindWindowServices {
    public:
        QWidget* openFindWindow() override { return m_window.data(); }
        QWidget* createFindWindow() override {
            if (!m_window)
                m_window = FindFrm ? FindFrm : new TFindFrm;
            return m_window.data();
        }

    private:
        QPointer<QWidget> m_window;
    };
    static TFindWindow window;
    qv::app::setFindWindow(&window);
}
