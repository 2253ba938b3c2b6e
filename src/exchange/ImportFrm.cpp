/*
 * Runs the import window as a wizard of four pages: choice of a file, preview of a text file,
 * mapping of its fields, and the run with its results. A text file goes through all four, while a
 * database goes from the first page straight to the run. The names picked in the mapping lists are
 * kept in m_mapped, by destination, and become column numbers just before the run. The importers
 * work on the caller's thread and call back after a row; that callback counts progress and,
 * through pump, lets the window draw and take a cancel. m_running and m_stop carry that state:
 * closing during a run only asks it to stop, and the importer reads m_stop through a pointer.
 * After a run the outcome is worked into one message, and entries and grids are reloaded where the
 * run may have changed them.
 */
#include "exchange/ImportFrm.h"

#include "app/ColorScheme.h"
#include "app/DialogPanel.h"
#include "app/FittedTextDelegate.h"
#include "app/Localization.h"
#include "app/OptionSettings.h"
#include "app/OptionsControls.h"
#include "app/PaintHelpers.h"
#include "app/Palette.h"
#include "app/Services.h"
#include "app/SharedFunctions.h"
#include "exchange/ImportModels.h"
#include "exchange/ImportRun.h"
#include "exchange/OwnFiles.h"
#include "mainwin/MainFrm.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "store/DatabaseFailure.h"
#include "store/DatabasesDM.h"
#include "store/DatabasesExp.h"
#include "store/Entries.h"
#include "ui_ImportFrm.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QTableView>
#include <QToolButton>

Q_LOGGING_CATEGORY(lcImport, "qv.exchange")

using qv::exchange::ImportResultsModel;

namespace {

// The least time in milliseconds between two unforced refreshes of the window during a run, so
// that a file of many short rows does not spend its time on drawing.
constexpr int kPumpMs = 40;

// Keeps the closing slash: "C:/data/list.csv" gives "C:/data/", and a bare "list.csv" gives an
// empty string.
QString folderPart(const QString& path) {
    const qsizetype at = path.lastIndexOf(QLatin1Char('/'));
    return at < 0 ? QString() : path.left(at + 1);
}

// Shared by the preview and results grids, which must have their models set before or after this
// without harm: only headers, selection and drawing are touched here, no column by number.
void styleGrid(QTableView* grid) {
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(20);
    grid->horizontalHeader()->setFixedHeight(23);
    grid->horizontalHeader()->setMinimumSectionSize(30);
    grid->horizontalHeader()->setSectionsMovable(false);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter | Qt::AlignVCenter);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setStyleSheet(QStringLiteral("QTableView { gridline-color: #A0A0A0; }"));
    // A field of the file may be a million characters long: it is drawn as far as its cell shows it.
    grid->setItemDelegate(new TFittedTextDelegate(grid));
}

} // namespace

// Builds the window in an order that matters: the combo boxes are filled before their signals are
// connected, since adding the first item changes the current index and would already run the
// change slots. The texts come last, as ApplyLanguage writes into widgets and combo items that
// must exist by then.
TImportFrm::TImportFrm(QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::TImportFrm>()), m_databases(std::make_unique<TDatabasesEx>()),
      m_preview(new qv::exchange::CsvPreviewModel(this)), m_results(new ImportResultsModel(this)) {
    SetUpDialog(this, QStringLiteral("ImportFrm"));
    m_ui->setupUi(this);
    // The layout alone decides the size: the window takes its size hint and the user cannot drag
    // it larger or smaller.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Three empty items hold the places of the formats; ApplyLanguage gives them their texts by
    // index. Index 0 is text and the other two are databases, an order that filter and
    // cxButton1Click depend on.
    m_ui->formatCombo->addItems({QString(), QString(), QString()});
    // The order is the one separator() reads back by index; the captions themselves are never
    // parsed.
    m_ui->separatorCombo->addItems({QStringLiteral("  ,  "), QStringLiteral("  ;  "), QStringLiteral("Tab")});
    m_ui->previewGrid->setModel(m_preview);
    m_ui->previewGrid->horizontalHeader()->setDefaultSectionSize(100);
    styleGrid(m_ui->previewGrid);
    m_ui->resultsGrid->setModel(m_results);
    styleGrid(m_ui->resultsGrid);
    m_ui->resultsGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The title column takes whatever width the state column, fixed at first to 80 pixels, leaves
    // over, so the hidden horizontal scroll bar is not missed.
    m_ui->resultsGrid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_ui->resultsGrid->horizontalHeader()->resizeSection(1, 80);
    ButtonFieldsMenu = new QMenu(this);
    ButtonFieldsMenu->setObjectName(QStringLiteral("ButtonFieldsMenu"));
    // The button has two uses: a plain click unmaps the whole selected row, while its menu offers
    // the fields of that row one by one.
    m_ui->deleteMappingButton->setMenu(ButtonFieldsMenu);
    m_ui->backButton->hide();
    showPage(1);

    connect(m_ui->nextButton, &QPushButton::clicked, this, &TImportFrm::cxButton1Click);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &TImportFrm::cancelButtonClick);
    connect(m_ui->backButton, &QPushButton::clicked, this, &TImportFrm::cxButton3Click);
    connect(m_ui->formatCombo, &QComboBox::currentIndexChanged, this, &TImportFrm::cxComboBox1PropertiesChange);
    connect(m_ui->separatorCombo, &QComboBox::currentIndexChanged, this, &TImportFrm::cxComboBox3PropertiesChange);
    connect(m_ui->fileEdit, &TButtonEdit::buttonClicked, this, &TImportFrm::cxButtonEdit1PropertiesButtonClick);
    connect(m_ui->fileEdit, &TButtonEdit::editValueChanged, this, &TImportFrm::cxButtonEdit1PropertiesEditValueChanged);
    connect(m_ui->sourceFieldsList, &QListWidget::itemSelectionChanged, this, &TImportFrm::cxListBox1Click);
    connect(m_ui->destinationFieldsList, &QListWidget::itemSelectionChanged, this, &TImportFrm::cxListBox1Click);
    connect(m_ui->mappingList, &QListWidget::itemSelectionChanged, this, &TImportFrm::cxListBox3Click);
    // A view does not take ownership of its delegate, so each delegate gets its list as parent and
    // goes with it.
    for (QListWidget* list : {m_ui->sourceFieldsList, m_ui->mappingList}) // the file's field names
        list->setItemDelegate(new TFittedTextDelegate(list));
    connect(m_ui->mapButton, &QPushButton::clicked, this, &TImportFrm::cxButton7Click);
    connect(m_ui->deleteMappingButton, &QToolButton::clicked, this, &TImportFrm::cxButton4Click);
    connect(ButtonFieldsMenu, &QMenu::aboutToShow, this, &TImportFrm::cxButton4DropDownMenuPopup);
    connect(m_ui->clearMappingButton, &QPushButton::clicked, this, &TImportFrm::cxButton5Click);

    RegisterColorSchemeWindow(QStringLiteral("ImportFrm"), this, [this] { ApplyColorScheme(); });
    ApplyColorScheme();
    ApplyLanguage();
    // With all three lists still empty, this leaves the Map, Delete and Clear buttons disabled
    // from the start.
    updateMappingButtons();
}

TImportFrm::~TImportFrm() {
    // The base class hides the window as it goes, which takes the focus out of the file box: its
    // last edit must not reach this window, half gone by then.
    m_ui->fileEdit->disconnect(this);
}

// Starts from each widget's own palette and changes only the roles named here, so it can be run
// again whenever the colours change.
void TImportFrm::ApplyColorScheme() {
    ApplyContentColor(this);
    // In the native style the headers take the system's tooltip background, otherwise the info
    // colour of the application's palette.
    const QColor info = lookAndFeelController().NativeStyle ? palette().color(QPalette::ToolTipBase)
                                                            : paletteColor(colorPalette().InfoColor);
    for (QFrame* shape : {m_ui->sourceHeader, m_ui->previewHeader, m_ui->mappingHeader, m_ui->resultsHeader}) {
        QPalette pal = shape->palette();
        pal.setColor(QPalette::WindowText, paletteColor(colorPalette().ShadowColor));
        // The mapping header gets the new line colour but keeps the background it has.
        if (shape != m_ui->mappingHeader)
            pal.setColor(QPalette::Window, info);
        shape->setPalette(pal);
    }
    // The lists in the list colours, once a palette has been loaded.
    if (colorPalette().ListColor != colorPalette().ListTextColor) {
        for (QListWidget* list : {m_ui->sourceFieldsList, m_ui->destinationFieldsList, m_ui->mappingList}) {
            QPalette pal = list->palette();
            pal.setColor(QPalette::Base, paletteColor(colorPalette().ListColor));
            pal.setColor(QPalette::Text, paletteColor(colorPalette().ListTextColor));
            pal.setColor(QPalette::Highlight, paletteColor(colorPalette().SelectionColor));
            pal.setColor(QPalette::HighlightedText, paletteColor(colorPalette().SelectionTextColor));
            list->setPalette(pal);
        }
    }
}

// Sets every text that depends on the language, and can be called again after a change of
// language. The visible caption of the main button is not set here: setMainButton does that from
// FNextText and FImportText, first when the window is shown.
void TImportFrm::ApplyLanguage() {
    // The English texts are put back first because the reads below pass these same members as
    // their defaults. Without this, a second call with a language that lacks a key would keep the
    // text of the language before.
    FNextText = QStringLiteral("Next");
    FImportText = QStringLiteral("Import");
    FCloseText = QStringLiteral("Close");
    FDoneText = QStringLiteral("Done");
    FFailedText = QStringLiteral("Failed");
    FTitleName = QStringLiteral("Title");
    FStartName = QStringLiteral("Start");
    FEndName = QStringLiteral("End");
    FCompletionName = QStringLiteral("Completion");
    FDescriptionName = QStringLiteral("Description");
    setWindowTitle(ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Import"), QStringLiteral("Import")));
    m_ui->backButton->setText(QStringLiteral("<<  ") + ReadLanguageText(QStringLiteral("Buttons"),
                                                                        QStringLiteral("Back"),
                                                                        QStringLiteral("Back")));
    m_ui->cancelButton->setText(
        ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Cancel"), QStringLiteral("Cancel")));
    FNextText = ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Next"), FNextText);
    FImportText = ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Import"), FImportText);
    FCloseText = ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Close"), FCloseText);
    // Taken from the button after it has its translated caption. setRunning later swaps that
    // caption between this text and FCloseText, so the button itself cannot be asked for it again.
    FCancelText = m_ui->cancelButton->text();
    m_ui->sourceOptionsLabel->setText(AddColon(
        ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Source options"), "Source options")));
    m_ui->formatLabel->setText(AddColon(
        ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Source format"), "Source format")));
    const QString sourceFile =
        ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Source file"), "Source file");
    m_ui->fileLabel->setText(AddColon(sourceFile));
    m_ui->fileEdit->setAccessibleName(sourceFile);
    m_ui->fileEdit->lineEdit()->setAccessibleName(sourceFile);
    m_ui->fileEdit->button()->setAccessibleName(ReadLanguageText(
        QStringLiteral("Common"), QStringLiteral("Browse for file"), QStringLiteral("Browse for file")));
    m_ui->formatCombo->setItemText(0, ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Format1"),
                                                       QStringLiteral("Text files")) +
                                          QStringLiteral(" (*.CSV, *.TXT)"));
    m_ui->formatCombo->setItemText(1, ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Format4"),
                                                       QStringLiteral("Quorvel databases")) +
                                          QStringLiteral(" (*.QVD)"));
    m_ui->formatCombo->setItemText(2, ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Format3"),
                                                       QStringLiteral("Drevant databases")) +
                                          QStringLiteral(" (*.DVT)"));
    m_ui->sourceStepLabel->setText(
        ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Import - Step 1"), "Import - Step 1"));
    // Without a language file the page keeps its own, longer text.
    if (LanguageFile())
        m_ui->sourceHintLabel->setText(GetLanguageText(QStringLiteral("Import and Export"),
                                                       QStringLiteral("Import - Step 1 text (Calendar)"),
                                                       QStringLiteral("Please select source format and source file.")));
    m_ui->previewLabel->setText(AddColon(ReadLanguageText(
        QStringLiteral("Import and Export"), QStringLiteral("Source file preview"), "Source file preview")));
    m_ui->separatorLabel->setText(AddColon(ReadLanguageText(QStringLiteral("Contacts Fields Tools"),
                                                            QStringLiteral("Fields separator"), "Fields separator")));
    // Its items are punctuation: the box is heard by its label, the item after it.
    m_ui->separatorCombo->setAccessibleName(QString(m_ui->separatorLabel->text()).remove(QLatin1Char(':')));
    m_ui->previewStepLabel->setText(
        ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Import - Step 2"), "Import - Step 2"));
    m_ui->previewHintLabel->setText(
        GetLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Import - Step 2 text"),
                        QStringLiteral("If the information is loaded incorrectly, try to change the separator.")));
    FDoneText = ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Done"), FDoneText);
    FFailedText = ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Failed"), FFailedText);
    // These five names fill the destination list on the mapping page and appear in its rows as
    // "Start = ...". They are only shown: what is mapped is kept by index, not by name.
    FTitleName = ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Title"), FTitleName);
    FStartName = ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Start"), FStartName);
    FEndName = ReadLanguageText(QStringLiteral("Common"), QStringLiteral("End"), FEndName);
    FCompletionName = ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Completion"), FCompletionName);
    FDescriptionName = ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Description"), FDescriptionName);
    m_ui->sourceFieldsLabel->setText(AddColon(
        ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Source fields"), "Source fields")));
    m_ui->destinationFieldsLabel->setText(AddColon(ReadLanguageText(
        QStringLiteral("Import and Export"), QStringLiteral("Destination fields"), "Destination fields")));
    const QString mapText = ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Map"), QStringLiteral("Map"));
    m_ui->mapButton->setText(QStringLiteral("< ") + mapText + QStringLiteral(" >"));
    m_ui->deleteMappingButton->setText(
        ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Delete"), QStringLiteral("Delete")));
    m_ui->clearMappingButton->setText(
        ReadLanguageText(QStringLiteral("Buttons"), QStringLiteral("Clear"), QStringLiteral("Clear")));
    m_ui->mappingStepLabel->setText(
        ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Import - Step 3"), "Import - Step 3"));
    m_ui->mappingHintLabel->setText(GetLanguageText(
        QStringLiteral("Import and Export"), QStringLiteral("Import - Step 3 text"),
        QStringLiteral("In order to import, you have to map fields in the \"Source fields\" list to fields in the "
                       "\"Destination fields\" list. Please select the source field and the destination field you "
                       "want to map, and then press the \"Map\" button.")));
    m_ui->resultsLabel->setText(
        AddColon(ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Results"), "Results")));
    m_results->setHeaders(
        ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Title"), QStringLiteral("Title")),
        ReadLanguageText(QStringLiteral("Databases"), QStringLiteral("State"), QStringLiteral("State")));
    m_results->setStateTexts(FDoneText, FFailedText);
    m_ui->resultsStepLabel->setText(AddColon(FImportText));
    // Accessible names follow the captions a user reads.
    m_ui->nextButton->setAccessibleName(FNextText);
    m_ui->cancelButton->setAccessibleName(m_ui->cancelButton->text());
    // Drops the four characters "<<  " put before the caption above, so "<<  Back" is heard as
    // "Back". The two places must change together.
    m_ui->backButton->setAccessibleName(m_ui->backButton->text().mid(4));
    m_ui->deleteMappingButton->setAccessibleName(m_ui->deleteMappingButton->text());
    m_ui->clearMappingButton->setAccessibleName(m_ui->clearMappingButton->text());
    m_ui->mapButton->setAccessibleName(mapText);
    m_ui->progressBar->setAccessibleName(
        ReadLanguageText(QStringLiteral("Import and Export"), QStringLiteral("Progress"), QStringLiteral("Progress")));
}

// Pages count from 1 here and from 0 in the stack: 1 source, 2 preview, 3 mapping, 4 results. Only
// the page is switched; the callers set the buttons that go with it.
void TImportFrm::showPage(int page) {
    m_ui->steps->setCurrentIndex(page - 1);
}

// importing tells whether the next press starts the run: true for a database on the first page and
// for a text file on the mapping page. The accessible name leaves out the arrows of the caption.
void TImportFrm::setMainButton(bool importing) {
    if (importing) {
        m_ui->nextButton->setText(FImportText);
        m_ui->nextButton->setIcon(style()->standardIcon(QStyle::SP_DialogApplyButton));
    } else {
        m_ui->nextButton->setText(FNextText + QStringLiteral("  >>"));
        m_ui->nextButton->setIcon(QIcon());
    }
    m_ui->nextButton->setAccessibleName(importing ? FImportText : FNextText);
}

QString TImportFrm::filter() const {
    // The item text names the filter; the patterns follow in brackets, as the file dialog wants.
    static const char* const patterns[] = {" (*.txt *.csv *.TXT *.CSV)", " (*.qvd *.QVD)", " (*.dvt *.DVT)"};
    // The patterns stand in the order of the combo items. The bound turns -1, the index of a combo
    // box without a choice, into 0. For index 0 in English the result is "Text files (*.CSV,
    // *.TXT) (*.txt *.csv *.TXT *.CSV)".
    const int index = qBound(0, m_ui->formatCombo->currentIndex(), 2);
    return m_ui->formatCombo->itemText(index) + QLatin1String(patterns[index]);
}

// Used for the preview and again for the run, so both split the lines alike. Index 0 and the -1 of
// an empty choice give the comma.
QChar TImportFrm::separator() const {
    switch (m_ui->separatorCombo->currentIndex()) {
    case 1:
        return QLatin1Char(';');
    case 2:
        return QLatin1Char('\t');
    default:
        return QLatin1Char(',');
    }
}

// Each time the program shows the window, the main button is set for the chosen format and the
// file box is emptied. A spontaneous event comes from the window system, as when a minimized
// window is restored, and must not wipe the file the user has chosen.
void TImportFrm::showEvent(QShowEvent* event) {
    if (!event->spontaneous())
        cxComboBox1PropertiesChange();
    QDialog::showEvent(event);
}

void TImportFrm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        ShowHelpTopic(18);
        return;
    }
    // The base class must see the other keys: it turns Escape into reject().
    QDialog::keyPressEvent(event);
}

void TImportFrm::closeEvent(QCloseEvent* event) {
    // A run in progress stops between rows and says so; its transaction is not cut off.
    if (m_running) {
        requestCancel();
        event->ignore();
        return;
    }
    // A window closed and shown again keeps its widgets, so the lists and m_mapped are emptied
    // here rather than left with the fields of the last file.
    ClearMapping();
    QDialog::closeEvent(event);
}

// Escape comes here without passing closeEvent first, so the test for a run is needed here too;
// otherwise Escape would hide the window in the middle of one.
void TImportFrm::reject() {
    if (m_running)
        requestCancel();
    else
        QDialog::reject();
}

// Outside a run this takes the way of close(), and so through closeEvent, which also empties the
// mapping.
void TImportFrm::cancelButtonClick() {
    if (m_running)
        requestCancel();
    else
        close();
}

// Only raises the flag that the importer was given a pointer to; nothing is undone here. A second
// request, or one without a run, does nothing.
void TImportFrm::requestCancel() {
    if (!m_running || m_stop)
        return;
    m_stop = true;
    // Taken: the run ends at its next row.
    m_ui->cancelButton->setEnabled(false);
}

// Marks the start and the end of a run and gives the one button its meaning: Cancel during the
// run, Close after it. It must come before the importer starts, because it lowers m_stop: a flag
// left over from a cancelled run would stop the new one at once.
void TImportFrm::setRunning(bool running) {
    m_running = running;
    if (running)
        m_stop = false;
    const QString& text = running ? FCancelText : FCloseText;
    m_ui->cancelButton->setText(text);
    m_ui->cancelButton->setAccessibleName(text);
    // Undoes the disabling done by requestCancel, so that the window can be closed after a
    // cancelled run.
    m_ui->cancelButton->setEnabled(true);
    emit runningChanged(running);
}

// A text file still has to be previewed and mapped, so its button reads Next; a database is
// imported at the first press. The path is dropped because it was chosen for another format.
void TImportFrm::cxComboBox1PropertiesChange() {
    setMainButton(m_ui->formatCombo->currentIndex() != 0);
    m_ui->fileEdit->setText(QString());
}

// Runs for the browse button, and also for the main button when the box names no existing file. A
// cancelled dialog gives an empty path and leaves the box as it is.
void TImportFrm::cxButtonEdit1PropertiesButtonClick() {
    const QString dir = mainFrm() ? mainFrm()->lastDataFolder() : QString();
    const QString chosen = qv::getOpenFileName(this, {}, dir, filter());
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    m_ui->fileEdit->setValueByUser(chosen);
}

// Remembers the folder for the next file dialog, which opens there. Without a main window there is
// nowhere to keep it.
void TImportFrm::cxButtonEdit1PropertiesEditValueChanged() {
    if (mainFrm())
        mainFrm()->setLastDataFolder(folderPart(m_ui->fileEdit->text()));
}

// A new separator splits the columns anew, so the preview is read again, but only while it is in
// view. On the way from the first page, cxButton1Click loads it anyway.
void TImportFrm::cxComboBox3PropertiesChange() {
    if (m_ui->steps->currentWidget() == m_ui->previewPage)
        LoadPreview();
}

// Reads the file with the current separator into the preview model, whose columns and records the
// mapping and the results use later. The refusal is caught before std::exception, which would
// otherwise take it too: a refused file sends the user back to the first page, any other error
// leaves the preview page open.
void TImportFrm::LoadPreview() {
    const QString path = m_ui->fileEdit->text();
    try {
        m_preview->load(path, separator());
    } catch (const qv::exchange::ImportRefused& e) {
        // Nothing of the file can be shown or imported: back to the choice of a file.
        qCWarning(lcImport) << "the file to import is refused:" << e.what();
        showPage(1);
        m_ui->backButton->hide();
        ShowStoreText(failureText(e), MessageIcon::Warning);
        return;
    } catch (const std::exception& e) {
        qCWarning(lcImport) << "cannot read the file to import:" << e.what();
        ShowExceptionMessage(e);
        return;
    }
    // What the preview leaves out, said once per load.
    using qv::exchange::CsvPreviewModel;
    // Up to three limits can be hit by one file; their sentences are gathered and shown in a
    // single message. Each text holds %1 twice, and one arg call fills both places.
    QStringList cuts;
    if (m_preview->columnsCut())
        cuts << GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Import message4"),
                                QStringLiteral("The file has more than %1 fields in a line; only the first %1 are "
                                               "shown."))
                    .arg(qv::exchange::kMaxCsvColumns);
    if (m_preview->linesCut())
        cuts << GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Import message5"),
                                QStringLiteral("The file has lines longer than %1 characters; only their first %1 "
                                               "characters are shown."))
                    .arg(CsvPreviewModel::kMaxPreviewLineLength);
    if (m_preview->rowsCut())
        cuts << GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Import message6"),
                                QStringLiteral("The file has more than %1 rows; only the first %1 are shown."))
                    .arg(CsvPreviewModel::kMaxPreviewRows);
    if (cuts.isEmpty())
        return;
    qCWarning(lcImport).noquote() << path << ": the preview is cut:" << cuts.join(QLatin1Char(' '));
    // The path is added after the arg calls are done, so a "%1" in a folder name stays as it is.
    qv::messageBox(cuts.join(QLatin1Char('\n')) + QStringLiteral(" (") + path + QLatin1Char(')'),
                   MB_OK | MB_ICONINFORMATION);
}

// The lists and m_mapped show the same state and must be emptied together, or a name would be
// mapped with no row to unmap it by. The buttons are not updated here; cxButton1Click does so
// after it has filled the lists again.
void TImportFrm::ClearMapping() {
    m_ui->sourceFieldsList->clear();
    m_ui->mappingList->clear();
    m_ui->destinationFieldsList->clear();
    for (QStringList& names : m_mapped)
        names.clear();
}

// Steps back one page, from the preview or from the mapping. The mapping is not cleared here, but
// going forward again builds it anew, so fields mapped before are lost.
void TImportFrm::cxButton3Click() {
    if (m_ui->steps->currentWidget() == m_ui->previewPage) {
        showPage(1);
        m_ui->backButton->hide();
    } else if (m_ui->steps->currentWidget() == m_ui->mappingPage) {
        showPage(2);
        setMainButton(false);
    }
}

// Prepares the results page before the importer holds the thread. With Next and Back hidden, no
// second run can be started from the events handled during the first.
void TImportFrm::runStarted() {
    showPage(4);
    m_ui->nextButton->hide();
    m_ui->backButton->hide();
    m_ui->cancelButton->setText(FCancelText);
    m_ui->cancelButton->setAccessibleName(FCancelText);
    // Lets the page draw itself before the work begins. Clicks and keys stay queued, since
    // m_running is not set yet and a Cancel taken now would close the window.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// The one main button: what it does follows from the format first and then from the page in view.
// Without an existing file it opens the file dialog and stops, and the user presses again to go
// on.
void TImportFrm::cxButton1Click() {
    const QString path = m_ui->fileEdit->text();
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        cxButtonEdit1PropertiesButtonClick();
        return;
    }
    const int format = m_ui->formatCombo->currentIndex();
    if (format != 0) {
        // The open calendar by any spelling of its path: reading it into itself would double it.
        if (qv::exchange::ownFileAt(path) == qv::exchange::OwnFile::OpenDatabase) {
            ShowStoreMessage(QStringLiteral("Database message13"),
                             QStringLiteral("Database is already opened by another user."), MessageIcon::Warning);
            return;
        }
        // Index 1 opens the file as it is, index 2 goes through the opening with a password. If
        // neither succeeds, the first page stays, with the choice of the file intact.
        const bool opened =
            format == 1 ? m_databases->OpenForeignDatabase(path) : m_databases->OpenForeignDatabaseWithPassword(path);
        if (!opened)
            return;
        runStarted();
        ImportDatabaseRecords();
        // The source must stay open until the run has been reported: failureText compares the path
        // of an error with this connection to tell a source that cannot be read from a calendar
        // that cannot be written.
        m_databases->CloseForeignDatabase();
        return;
    }
    if (m_ui->steps->currentWidget() == m_ui->sourcePage) {
        // The page is shown and drawn before the file is read, so a long load does not look like a
        // dead button. If the file is refused, LoadPreview returns to the first page itself.
        showPage(2);
        m_ui->backButton->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        LoadPreview();
        return;
    }
    if (m_ui->steps->currentWidget() == m_ui->previewPage) {
        // The page can be reached a second time after Back; without clearing, the fields of the
        // file would be listed twice.
        ClearMapping();
        showPage(3);
        m_ui->sourceFieldsList->addItems(m_preview->columns());
        // The row of a name in this list is also its index in m_mapped, so the order must stay
        // that of the destination constants: Start stands in row 1 and its fields in
        // m_mapped[DestStart].
        for (const QString& name : {FTitleName, FStartName, FEndName, FCompletionName, FDescriptionName})
            m_ui->destinationFieldsList->addItem(name);
        // A file without columns leaves the list empty, and then there is no row to select.
        if (m_ui->sourceFieldsList->count())
            m_ui->sourceFieldsList->setCurrentRow(0);
        m_ui->destinationFieldsList->setCurrentRow(0);
        updateMappingButtons();
        repaintDestinations();
        setMainButton(true);
        return;
    }
    if (m_ui->steps->currentWidget() == m_ui->mappingPage) {
        if (m_mapped[qv::exchange::DestStart].isEmpty() && m_mapped[qv::exchange::DestEnd].isEmpty()) {
            ShowStoreMessage(QStringLiteral("Import message1"),
                             QStringLiteral("\"Start\" and \"End\" fields are required and cannot be empty. Please "
                                            "map these fields."),
                             MessageIcon::Warning);
            return;
        }
        runStarted();
        ImportTextRecords();
    }
}

// Turns the names in m_mapped into column numbers of the preview. With the columns Subject, From,
// To and From mapped to Start, m[DestStart] holds 1. Several fields of one destination keep the
// order in which they were mapped. Case is ignored, the first column that matches wins, and a name
// without a column adds nothing.
qv::exchange::ImportMapping TImportFrm::mapping() const {
    qv::exchange::ImportMapping m;
    const QStringList& columns = m_preview->columns();
    for (int d = 0; d < qv::exchange::DestCount; ++d)
        for (const QString& name : m_mapped[std::size_t(d)])
            for (int c = 0; c < columns.size(); ++c)
                if (columns.at(c).compare(name, Qt::CaseInsensitive) == 0) {
                    m[std::size_t(d)] << c;
                    break;
                }
    return m;
}

// Brings the window up to date during a run. Called after each row, it returns at once until
// kPumpMs have passed: after a refresh at 1000 ms, calls up to 1039 only leave their states
// waiting and the one at 1040 shows them together. force skips the wait, so the end of a run
// leaves nothing waiting.
void TImportFrm::pump(bool force) {
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (!force && now - m_lastPump < kPumpMs)
        return;
    m_lastPump = now;
    // Only the text import queues states. For a database the grid has its single row already and
    // just the bar moves.
    if (!m_pendingStates.empty()) {
        std::vector<ImportResultsModel::State> states;
        states.reserve(m_pendingStates.size());
        for (std::uint8_t s : m_pendingStates)
            states.push_back(ImportResultsModel::State(s));
        // Emptied before the events are handled below, so that a state is added to the model once.
        m_pendingStates.clear();
        m_results->appendMany(states);
        const int last = m_results->rowCount() - 1;
        m_ui->resultsGrid->selectRow(last);
        m_ui->resultsGrid->scrollToBottom();
    }
    m_ui->progressBar->setValue(m_progress);
    // The user's input too: Cancel and Escape are taken here, between rows.
    QCoreApplication::processEvents();
}

// An error while reloading is shown but does not stop the rest: the grid and the wallpaper are
// still redrawn from what is loaded. The main window and the desktop service may both be absent.
void TImportFrm::refreshEntries() {
    try {
        LoadEntries();
    } catch (const std::exception& e) {
        qCWarning(lcImport) << "reloading the entries after an import failed:" << e.what();
        ShowExceptionMessage(e);
    }
    if (mainFrm())
        mainFrm()->FillEntriesGrid(true);
    if (DesktopServices* desktop = qv::app::desktop())
        desktop->UpdateDesktopWallpaper(GetBackgroundPictureFile(false), true, false);
}

namespace {

// Shows one message for a run, testing the outcomes in order of weight: an error, then a cancel,
// then full success, then success with some rows left out. A run over no rows has no failed ones
// and so counts as a success.
void reportRun(const qv::exchange::ImportCounts& counts, const QString& failure) {
    if (!failure.isEmpty()) {
        ShowStoreText(failure, MessageIcon::Warning);
        return;
    }
    if (counts.cancelled) {
        ShowStoreMessage(QStringLiteral("Import message7"),
                         QStringLiteral("The import was cancelled. No entries were imported."),
                         MessageIcon::Information);
        return;
    }
    if (counts.failed == 0) {
        ShowStoreMessage(QStringLiteral("Application message7"), QStringLiteral("Operation completed successfully."),
                         MessageIcon::Information);
        return;
    }
    const QString english = QStringLiteral("Entries imported: %1. Rows that could not be imported: %2.");
    // A translation without both places would lose one of the numbers, so the English text is used
    // instead. With 118 done and 2 failed it reads "Entries imported: 118. Rows that could not be
    // imported: 2."
    QString text = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Import message2"), english);
    if (!text.contains(QLatin1String("%1")) || !text.contains(QLatin1String("%2")))
        text = english;
    qv::messageBox(text.arg(counts.done).arg(counts.failed), MB_OK | MB_ICONWARNING);
}

} // namespace

// Imports the text file with the mapping made on the page before. The importer reads the file anew
// from its path; the preview gives only the number of rows for the bar and the titles shown in the
// results.
void TImportFrm::ImportTextRecords() {
    if (!databasesDM())
        return;
    const int n = m_preview->recordCount();
    // At least 1, because a bar with the range 0 to 0 shows an endless busy state instead of
    // progress.
    m_ui->progressBar->setRange(0, qMax(n, 1));
    m_ui->progressBar->setValue(0);
    const qv::exchange::ImportMapping map = mapping();
    const QString untitled = qv::app::untitledText();
    // The model asks for a title when it needs one, so none are stored for the rows. It keeps this
    // function after the method has returned, which is why the mapping and the untitled text are
    // captured by value.
    m_results->setTitleSource([this, map, untitled](int row, ImportResultsModel::State state) {
        QString title = qv::exchange::buildImportedEntry(m_preview->record(row), map, m_dates).title;
        if (title.isEmpty() && state == ImportResultsModel::Done)
            title = untitled;
        return title;
    });
    m_results->clear();
    setRunning(true);
    m_progress = 0;
    qv::exchange::ImportCounts counts;
    QString failure;
    try {
        counts = qv::exchange::importTextFile(
            databasesDM()->ADOConnection1, m_ui->fileEdit->text(), separator(), map, untitled,
            [this](int, bool bad) {
                // The state only joins the queue here; pump moves it into the grid. The progress
                // counts failed rows as well, so the bar reaches its end whatever the rows held.
                m_pendingStates.push_back(bad ? ImportResultsModel::Failed : ImportResultsModel::Done);
                ++m_progress;
                pump(false);
            },
            QLocale(), &m_stop);
    } catch (const std::exception& e) {
        qCWarning(lcImport) << "the text import was rolled back:" << e.what();
        failure = failureText(e);
    }
    // The waiting states must reach the model before the next step. Added after setAllStates, they
    // would still say Done for rows that were rolled back.
    pump(true);
    // An error or a cancel undoes the whole transaction, so rows already shown as done were not
    // kept either.
    if (!failure.isEmpty() || counts.cancelled)
        m_results->setAllStates(ImportResultsModel::Failed);
    // Storage and grids follow the file, whichever way the run ended; a cancelled run left it as it was.
    runFinished(counts, failure, !counts.cancelled);
}

// Imports the Calendar table of the opened source database. The results show one row for the whole
// file, pending until the end, and the rows of the table move only the bar.
void TImportFrm::ImportDatabaseRecords() {
    if (!databasesDM())
        return;
    const QString name = QFileInfo(m_ui->fileEdit->text()).fileName();
    m_results->setTitleSource([name](int, ImportResultsModel::State) { return name; });
    m_results->clear();
    m_results->append(ImportResultsModel::Pending);
    m_ui->resultsGrid->selectRow(0);
    setRunning(true);
    qv::exchange::ImportCounts counts;
    QString failure;
    int total = 0;
    try {
        // Comes before the count, which needs a Calendar table itself: a source that does not fit
        // is then refused with its own reason and not with a failed query.
        qv::exchange::checkImportSource(m_databases->ADOConnectionDVT);
        qv::db::Query count(m_databases->ADOConnectionDVT, QStringLiteral("SELECT count(*) FROM Calendar"));
        total = count.next() ? int(count.intValue(0)) : 0;
        m_ui->progressBar->setRange(0, qMax(total, 1));
        m_ui->progressBar->setValue(0);
        m_progress = 0;
        counts = qv::exchange::importDatabase(
            databasesDM()->ADOConnection1, m_databases->ADOConnectionDVT, qv::app::untitledText(),
            [this](int, bool) {
                ++m_progress;
                pump(false);
            },
            QLocale(), &m_stop);
    } catch (const std::exception& e) {
        qCWarning(lcImport) << "the database import was rolled back:" << e.what();
        failure = failureText(e);
    }
    pump(true);
    const bool done = failure.isEmpty() && !counts.cancelled;
    m_results->setState(0, done ? ImportResultsModel::Done : ImportResultsModel::Failed);
    // total is still 0 if the source was refused or its table is empty, and then there is nothing
    // to reload.
    runFinished(counts, failure, total > 0 && !counts.cancelled);
}

// Makes the message for a run that was stopped or a file that was refused, as paragraphs: what
// happened, the reason if one is known, and that nothing was imported. A refusal is looked at
// first, then whether a database error can be told in detail, then which of the two databases it
// came from.
QString TImportFrm::failureText(const std::exception& error) const {
    using qv::exchange::ImportRefused;
    const QString none = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Import message13"),
                                         QStringLiteral("No entries were imported."));
    auto native = [](const QString& path) { return QDir::toNativeSeparators(path); };
    if (const auto* refused = dynamic_cast<const ImportRefused*>(&error)) {
        QString head;
        // There is no default: a reason added to the enum needs a case here, or its message would
        // start with an empty paragraph.
        switch (refused->reason()) {
        case ImportRefused::Reason::EmptyFile:
            head = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Import message8"),
                                   QStringLiteral("The file %1 is empty."))
                       .arg(native(refused->path()));
            break;
        case ImportRefused::Reason::NoCalendarTable:
            head = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Import message9"),
                                   QStringLiteral("The file %1 holds no calendar: it has no Calendar table."))
                       .arg(native(refused->path()));
            break;
        case ImportRefused::Reason::MissingColumns:
            // Both values go in with one call, which replaces them in a single pass: a "%2" within
            // the path is not taken for the place of the columns.
            head = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Import message10"),
                                   QStringLiteral("The Calendar table of the file %1 lacks the columns %2."))
                       .arg(native(refused->path()), refused->columns().join(QStringLiteral(", ")));
            break;
        case ImportRefused::Reason::Unreadable:
        case ImportRefused::Reason::Damaged:
            head = GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Import message11"),
                                   QStringLiteral("Quorvel cannot read the file %1."))
                       .arg(native(refused->path()));
            break;
        }
        // A damaged file shares its first sentence with an unreadable one and differs by this
        // extra paragraph.
        if (refused->reason() == ImportRefused::Reason::Damaged)
            return MessageParagraphs({head, DatabaseFailureReason(qv::db::FailureCause::Damaged), none});
        return MessageParagraphs({head, none});
    }
    const auto* dbError = dynamic_cast<const qv::db::DbError*>(&error);
    qv::db::FailureCause cause = DatabaseFailureCause(error);
    const QString reason = DatabaseFailureReason(cause);
    // Without a database error, a path and a known reason there is nothing definite to tell, so
    // the general text is used.
    if (!dbError || dbError->path().isEmpty() || reason.isEmpty())
        return GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Import message3"),
                               QStringLiteral("The import was stopped by an error. No entries were imported."));
    const QString& path = dbError->path();
    // The source is tested for being open first. In a text import it is not, so an error with a
    // path goes on to the text about the calendar.
    if (m_databases->ADOConnectionDVT.isConnected() && path == m_databases->ADOConnectionDVT.path())
        return MessageParagraphs({GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Import message11"),
                                                  QStringLiteral("Quorvel cannot read the file %1."))
                                      .arg(native(path)),
                                  reason, none});
    // The calendar was sound when it opened: a file that no longer reads as one was damaged since.
    if (cause == qv::db::FailureCause::NotDatabase)
        cause = qv::db::FailureCause::Damaged;
    // Asked for after the cause may have changed above. The reason is fetched again below for the
    // same cause, since the earlier variable still holds the text of the old one.
    const QString advice = DatabaseFailureAdvice(cause);
    return MessageParagraphs(
        {GetLanguageText(QStringLiteral("Messages"), QStringLiteral("Import message12"),
                         QStringLiteral("Quorvel cannot write the imported entries into the calendar "
                                        "file %1."))
             .arg(native(path)),
         DatabaseFailureReason(cause), advice.isEmpty() ? none : none + QLatin1Char(' ') + advice});
}

// The common end of both imports. The run is marked as over first, so the window can be closed
// again, and the entries are reloaded before the message, so the user reads it with the new state
// behind it.
void TImportFrm::runFinished(const qv::exchange::ImportCounts& counts, const QString& failure, bool refresh) {
    setRunning(false);
    if (refresh)
        refreshEntries();
    // Filled to the end however far the run came and repainted at once, because the message box
    // below holds up this method. Once it is answered, the bar goes back to 0.
    m_ui->progressBar->setValue(m_ui->progressBar->maximum());
    m_ui->progressBar->repaint();
    reportRun(counts, failure);
    m_ui->progressBar->setValue(0);
    m_ui->progressBar->repaint();
}

// ---------------------------------------------------------------------------------------------
// Mapping

void TImportFrm::updateMappingButtons() {
    // A list can have a current item that is not selected, so both are tested. The handlers for
    // mapping use the current item and make the same test.
    auto selected = [](QListWidget* list) { return list->currentItem() && list->currentItem()->isSelected(); };
    m_ui->mapButton->setEnabled(selected(m_ui->sourceFieldsList) && selected(m_ui->destinationFieldsList));
    m_ui->deleteMappingButton->setEnabled(selected(m_ui->mappingList));
    m_ui->clearMappingButton->setEnabled(m_ui->mappingList->count() > 0);
}

// Serves the source and the destination list alike, as Map needs a selection in both.
void TImportFrm::cxListBox1Click() {
    updateMappingButtons();
}

void TImportFrm::cxListBox3Click() {
    updateMappingButtons();
}

// Shows in bold the destinations that have at least one field. The font starts from the list's own
// each time, so a destination that lost its last field goes back to normal.
void TImportFrm::repaintDestinations() {
    for (int i = 0; i < m_ui->destinationFieldsList->count(); ++i) {
        QFont f = m_ui->destinationFieldsList->font();
        f.setBold(i < qv::exchange::DestCount && !m_mapped[std::size_t(i)].isEmpty());
        m_ui->destinationFieldsList->item(i)->setFont(f);
    }
}

// Brings the one row of a destination in line with m_mapped, which must be changed before the
// call. With the fields Notes and Place mapped to Description, the row reads "Description = Notes,
// Place". Rows stand in the order they were first mapped, so each carries its destination under
// Qt::UserRole and is found by that, not by its position.
void TImportFrm::setMappingRow(int destination) {
    QListWidgetItem* row = nullptr;
    for (int i = 0; i < m_ui->mappingList->count(); ++i)
        if (m_ui->mappingList->item(i)->data(Qt::UserRole).toInt() == destination)
            row = m_ui->mappingList->item(i);
    const QStringList& names = m_mapped[std::size_t(destination)];
    if (names.isEmpty()) {
        // Deleting an item also takes it out of its list. If the destination had no row, this
        // deletes a null pointer, which does nothing.
        delete row;
        return;
    }
    const QString text = m_ui->destinationFieldsList->item(destination)->text() + QStringLiteral(" = ") +
                         names.join(QStringLiteral(", "));
    if (!row) {
        // Giving the list as parent adds the row at its end and hands it over to the list.
        row = new QListWidgetItem(m_ui->mappingList);
        row->setData(Qt::UserRole, destination);
    }
    row->setText(text);
}

// Moves the selected field from the source list to the selected destination. A destination can
// take several fields, but a field leaves the source list when mapped, so it cannot go to two
// destinations.
void TImportFrm::cxButton7Click() {
    QListWidgetItem* source = m_ui->sourceFieldsList->currentItem();
    const int destination = m_ui->destinationFieldsList->currentRow();
    if (!source || !source->isSelected() || destination < 0 || destination >= qv::exchange::DestCount)
        return;
    m_mapped[std::size_t(destination)] << source->text();
    setMappingRow(destination);
    // The text was copied above, before the item goes. The first remaining field is then selected,
    // so Map can be pressed again at once.
    delete source;
    if (m_ui->sourceFieldsList->count())
        m_ui->sourceFieldsList->setCurrentRow(0);
    updateMappingButtons();
    repaintDestinations();
}

// Gives all fields of a destination back to the source list, at its end and not at their old
// places. names refers to the stored list itself, so it is emptied only after the fields are
// copied, and before setMappingRow, which deletes the row because nothing is left. The callers
// update the buttons and the bold names.
void TImportFrm::unmapAll(int destination) {
    QStringList& names = m_mapped[std::size_t(destination)];
    m_ui->sourceFieldsList->addItems(names);
    names.clear();
    setMappingRow(destination);
}

void TImportFrm::cxButton4Click() {
    QListWidgetItem* row = m_ui->mappingList->currentItem();
    if (!row || !row->isSelected())
        return;
    // The call deletes row, which must not be used after it.
    unmapAll(row->data(Qt::UserRole).toInt());
    if (m_ui->mappingList->count())
        m_ui->mappingList->setCurrentRow(0);
    updateMappingButtons();
    repaintDestinations();
}

// Fills the menu as it opens, from the fields of the selected row, since each mapping or unmapping
// changes them.
void TImportFrm::cxButton4DropDownMenuPopup() {
    QListWidgetItem* row = m_ui->mappingList->currentItem();
    if (!row || !row->isSelected())
        return;
    ButtonFieldsMenu->clear();
    for (const QString& name : m_mapped[std::size_t(row->data(Qt::UserRole).toInt())]) {
        // Field names are shown as they are: no accelerator from an "&" in them.
        const QString shown = FitTextToWidth(name, ButtonFieldsMenu->font(), screen()->availableGeometry().width() / 2);
        // The name is shortened before its "&" are doubled, so the cut cannot split a pair. "R&D"
        // goes in as "R&&D" and shows as "R&D". The action works with the full name captured
        // below, not with its caption.
        QAction* a = ButtonFieldsMenu->addAction(QString(shown).replace(QLatin1Char('&'), QLatin1String("&&")));
        a->setData(name);
        connect(a, &QAction::triggered, this, [this, name] { FieldsMenuItemClick(name); });
    }
}

// Unmaps one field and leaves the others of its destination mapped. If it was the last,
// setMappingRow removes the row as well.
void TImportFrm::FieldsMenuItemClick(const QString& name) {
    QListWidgetItem* row = m_ui->mappingList->currentItem();
    if (!row)
        return;
    const int destination = row->data(Qt::UserRole).toInt();
    m_mapped[std::size_t(destination)].removeOne(name);
    m_ui->sourceFieldsList->addItem(name);
    setMappingRow(destination);
    updateMappingButtons();
    repaintDestinations();
}

void TImportFrm::cxButton5Click() {
    // Each call deletes the row it is given, so the next one moves up to 0 and the loop ends when
    // none is left.
    while (m_ui->mappingList->count())
        unmapAll(m_ui->mappingList->item(0)->data(Qt::UserRole).toInt());
    updateMappingButtons();
    repaintDestinations();
}
