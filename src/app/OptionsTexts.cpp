// The Options dialog's texts in the chosen language.
#include "app/OptionsFrm.h"
#include "ui_OptionsFrm.h"

#include "app/Localization.h"
#include "app/OptionsControls.h"
#include "platform/ui/AccessibleNames.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>
#include <QTabWidget>
#include <QTreeWidget>

#include <utility>

namespace {

// How a row's text is made and where it goes. Colon, Ellipsis, Percent and ProductName alter the
// looked-up text in lookUp(). Hint takes the text as it is but shows it as a tooltip. Items,
// FirstItem and HintFromNode are dealt with in ApplyLanguage() before it calls lookUp(), so a new
// treatment needs a place in one of the two.
enum class Treatment { Plain, Colon, Ellipsis, Percent, ProductName, Items, Hint, HintFromNode, FirstItem };

// One text and the thing that shows it. Targets are found by name at run time, so renaming a
// control without its row still compiles, and the control then simply keeps its old text. Row
// order matters where one row uses the result of another: the node rows stand before the
// HintFromNode rows that copy their texts.
struct TextRow {
    // An object name, "node" plus a number for an entry of the page tree, or the name of one of
    // the two sample text members. Names that begin with "node" are taken for tree entries, so no
    // control in the table may have one.
    const char* target;
    // Empty in the HintFromNode rows, which copy a text already in the tree and look nothing up.
    const char* section;
    // Apart from node numbers and the ProductName rows, a key is also handed over as its own
    // fallback text, so it has to read as proper English on screen.
    const char* key; // items: keys separated by '|'; node copies: the node number
    Treatment treatment;
    // Needed because the key of such a row says "Program" where the shown text must have a %s for
    // the name to go into.
    const char* englishDefault = nullptr; // ProductName rows only
};

// In the order the texts are applied.
const TextRow kRows[] = {
    {"okButton", "Buttons", "OK", Treatment::Plain},
    {"cancelButton", "Buttons", "Cancel", Treatment::Plain},
    {"applyButton", "Buttons", "Apply", Treatment::Plain},
    {"generalTab", "Toolbars", "General", Treatment::Plain},
    {"desktopTab", "Options", "Desktop", Treatment::Plain},
    {"calendarTab", "Toolbars", "Calendar", Treatment::Plain},
    {"fontsTab", "Options", "Fonts", Treatment::Plain},
    {"node0", "Toolbars", "Options", Treatment::Plain},
    {"node1", "Toolbars", "General", Treatment::Plain},
    {"node2", "Toolbars", "Calendar", Treatment::Plain},
    {"node3", "Options", "Text Editor", Treatment::Plain},
    {"node4", "Options", "Fonts", Treatment::Plain},
    // General page
    {"GeneralOptionsPB", "", "1", Treatment::HintFromNode},
    {"runAtLoginBox", "Options", "Run Program when I log in", Treatment::ProductName, "Run %s when I log in"},
    {"showSplashBox", "Options", "Show splash screen at startup", Treatment::Plain},
    {"openAtRunBox", "Options", "Open Program at run", Treatment::ProductName, "Open %s at run"},
    {"confirmDeleteBox", "Options", "Confirm before deleting an entry", Treatment::Plain},
    {"trayOnCloseBox", "Options", "Minimize to system tray on close", Treatment::Plain},
    {"trayOnMinimizeBox", "Options", "Minimize to system tray", Treatment::Plain},
    {"hotkeyLabel", "Options", "Hotkeys to call up the program", Treatment::Colon},
    {"autoCheckUpdatesBox", "Options", "Automatically check for updates", Treatment::Plain},
    {"useProxyBox", "Options", "Use proxy", Treatment::Plain},
    {"proxyAddressLabel", "Options", "Address", Treatment::Colon},
    {"proxyPortLabel", "Options", "Port", Treatment::Colon},
    // Calendar page
    {"CalendarOptionsPB", "", "2", Treatment::HintFromNode},
    {"TabCalendarPBCalendar", "", "2", Treatment::HintFromNode},
    {"TabCalendarPBGrid", "Options", "Grid", Treatment::Hint},
    {"workWeekLabel", "Options", "Calendar Work Week", Treatment::Colon},
    {"displayFieldsLabel", "Options", "Display fields", Treatment::Colon},
    {"titleFieldBox", "Toolbars", "Title", Treatment::Plain},
    {"startFieldBox", "Common", "Start", Treatment::Plain},
    {"endFieldBox", "Common", "End", Treatment::Plain},
    {"completionFieldBox", "Common", "Completion", Treatment::Plain},
    {"startFormatCombo", "Text Editor Toolbars", "Automatic|Date|Time|Date and Time", Treatment::Items},
    {"endFormatCombo", "Text Editor Toolbars", "Automatic|Date|Time|Date and Time", Treatment::Items},
    // Text Editor page
    {"TextEditorOptionsPB", "", "3", Treatment::HintFromNode},
    {"editorFontSectionLabel", "Text Editor Toolbars", "Font", Treatment::Plain},
    {"defaultFontLabel", "Options", "Default Font", Treatment::Colon},
    {"editorBackgroundSectionLabel", "Text Editor Toolbars", "Background", Treatment::Plain},
    {"addBackgroundBox", "Options", "Add Background", Treatment::Plain},
    {"noteBackgroundColorBox", "Options", "Background Color", Treatment::Colon},
    {"noteBackgroundPictureBox", "Text Editor Toolbars", "Picture", Treatment::Colon},
    {"notePicturePositionLabel", "Options", "Default position", Treatment::Colon},
    {"notePicturePositionCombo", "Options",
     "Tiles|Stretched|Center|Fixed Tiles|Top Left|Top Right|Bottom Left|Bottom Right", Treatment::Items},
    {"paddingLabel", "Options", "Padding", Treatment::Plain},
    {"paddingTopLabel", "Options", "Top", Treatment::Colon},
    {"paddingLeftLabel", "Options", "Left", Treatment::Colon},
    {"paddingBottomLabel", "Options", "Bottom", Treatment::Colon},
    {"paddingRightLabel", "Options", "Right", Treatment::Colon},
    {"dxBarButtonColorNone", "Buttons", "None", Treatment::Plain},
    {"dxBarButtonFontMoreColors", "Text Editor Toolbars", "More Colors", Treatment::Ellipsis},
    // Fonts page
    {"FontOptionsPB", "", "4", Treatment::HintFromNode},
    {"mainWindowFontsLabel", "Options", "Main window", Treatment::Plain},
    {"calendarFontLabel", "Toolbars", "Calendar", Treatment::Colon},
    {"recordsListFontLabel", "Options", "Records list", Treatment::Colon},
    // Desktop tab
    {"CalendarAreaPB", "Options", "Calendar Area", Treatment::Hint},
    {"desktopBackgroundGroup", "Options", "Desktop Background", Treatment::Plain},
    {"noBackgroundRadio", "Buttons", "None", Treatment::Plain},
    {"pictureRadio", "Text Editor Toolbars", "Picture", Treatment::Plain},
    {"picturesFolderRadio", "Options", "Pictures Folder", Treatment::Plain},
    {"currentPictureLabel", "Options", "Current Picture", Treatment::Colon},
    {"desktopColorLabel", "Options", "Background Color", Treatment::Colon},
    {"picturePositionLabel", "Text Editor Miscellaneous", "Picture Position", Treatment::Colon},
    {"picturePositionCombo", "Options", "Stretched|Center|Fit To Screen|Fill Screen|Tiles", Treatment::Items},
    {"wallpaperChangerGroup", "Options", "Wallpaper Changer", Treatment::Plain},
    {"changePictureBox", "Options", "Change picture every", Treatment::Colon},
    {"dualMonitorGroup", "Options", "Dual Monitor Support", Treatment::Plain},
    {"primaryMonitorRadio", "Options", "Show on primary monitor", Treatment::Plain},
    {"secondaryMonitorRadio", "Options", "Show on secondary monitor", Treatment::Plain},
    {"changeIntervalUnitCombo", "Options", "Seconds|Minutes|Hours|Days", Treatment::Items},
    // Calendar tab
    {"cellsGroup", "Text Editor Toolbars", "Cells", Treatment::Plain},
    {"cellSkinRadio", "Options", "Cell Skin", Treatment::Plain},
    {"cellImageRadio", "Options", "Cell Image", Treatment::Plain},
    {"cellColorRadio", "Text Editor Toolbars", "Cell Color", Treatment::Plain},
    {"cellSkinCombo", "Options", "Use program skin", Treatment::FirstItem},
    {"weekNumbersBox", "Options", "Show week numbers", Treatment::Plain},
    {"cellSpacingLabel", "Options", "Cell Spacing", Treatment::Plain},
    {"cellBordersLabel", "Text Editor Toolbars", "Cell Borders", Treatment::Plain},
    {"cellTransparencyLabel", "Options", "Cell Transparency", Treatment::Percent},
    {"borderTransparencyLabel", "Options", "Border Transparency", Treatment::Percent},
    {"shadowsGroup", "Options", "Shadows", Treatment::Plain},
    {"drawShadowsBox", "Options", "Draw Shadows", Treatment::Plain},
    {"shadowHorizontalLabel", "Options", "Horizontal Offset", Treatment::Plain},
    {"shadowVerticalLabel", "Options", "Vertical Offset", Treatment::Plain},
    {"shadowColorLabel", "Options", "Shadow Color", Treatment::Plain},
    {"shadowTransparencyLabel", "Options", "Shadow Transparency", Treatment::Percent},
    {"FSampleTitle", "Options", "Sample Cells", Treatment::Plain},
    {"FSampleCellText", "Options", "Cell text", Treatment::Plain},
    // Fonts tab
    {"captionsGroup", "Options", "Captions", Treatment::Plain},
    {"captionFontLabel", "Text Editor Toolbars", "Font", Treatment::Plain},
    {"captionSizeLabel", "Text Editor Toolbars", "Size", Treatment::Plain},
    {"captionColorLabel", "Options", "Common Color", Treatment::Plain},
    {"holidayColorLabel", "Options", "Holidays Color", Treatment::Plain},
    {"captionShadowedBox", "Options", "Shadowed", Treatment::Plain},
    {"captionBoldBox", "Text Editor Toolbars", "Bold", Treatment::Plain},
    {"captionItalicBox", "Text Editor Toolbars", "Italic", Treatment::Plain},
    {"captionUnderlineBox", "Text Editor Toolbars", "Underline", Treatment::Plain},
    {"recordsGroup", "Toolbars", "Records", Treatment::Plain},
    {"recordFontLabel", "Text Editor Toolbars", "Font", Treatment::Plain},
    {"recordSizeLabel", "Text Editor Toolbars", "Size", Treatment::Plain},
    {"recordColorLabel", "Common", "Color", Treatment::Plain},
    {"recordShadowedBox", "Options", "Shadowed", Treatment::Plain},
    {"recordBoldBox", "Text Editor Toolbars", "Bold", Treatment::Plain},
    {"recordItalicBox", "Text Editor Toolbars", "Italic", Treatment::Plain},
    {"recordUnderlineBox", "Text Editor Toolbars", "Underline", Treatment::Plain},
};

// Makes the finished text of a row, adding what the language file does not hold. A Percent row
// whose lookup gives "Cell Transparency" comes out as "Cell Transparency (%)". Nothing is read
// from the control itself, so applying a language again never adds a second colon or percent sign.
QString lookUp(const TextRow& row) {
    const QString section = QString::fromLatin1(row.section);
    // Keys are best kept to plain ASCII: they are decoded as UTF-8 here, but as Latin-1 where
    // ApplyLanguage() splits item lists.
    const QString key = QString::fromUtf8(row.key);
    switch (row.treatment) {
    case Treatment::Colon:
        return AddColon(ReadLanguageText(section, key, key));
    case Treatment::Ellipsis:
        return AddEllipsis(ReadLanguageText(section, key, key));
    case Treatment::Percent:
        return ReadLanguageText(section, key, key) + QStringLiteral(" (%)");
    case Treatment::ProductName: {
        // The fallback is the row's English default and not its key, since the key has no %s.
        QString text = GetLanguageText(section, key, QString::fromLatin1(row.englishDefault));
        const qsizetype at = text.indexOf(QStringLiteral("%s"));
        // Only the first %s is replaced, and a translation without one is used unchanged. In "Open
        // %s at run" the mark is found at 5, and the two characters there give way to the name. As
        // this is a plain replacement and not a format call, other percent signs in a translation
        // do no harm.
        if (at >= 0)
            text.replace(at, 2, QStringLiteral("Quorvel"));
        return text;
    }
    // Plain and Hint rows end here; they differ only in where ApplyLanguage() puts the text.
    default:
        return ReadLanguageText(section, key, key);
    }
}

// Qt has no common base with a text setter for these classes, so the type is tried at run time.
// Buttons, check boxes and radio buttons all pass as QAbstractButton, a group box takes the text
// as its title, and an action is not a widget at all, which is why the target is a plain QObject.
// An object of another type is left as it is.
void setText(QObject* target, const QString& text) {
    if (auto* label = qobject_cast<QLabel*>(target))
        label->setText(text);
    else if (auto* button = qobject_cast<QAbstractButton*>(target))
        button->setText(text);
    else if (auto* group = qobject_cast<QGroupBox*>(target))
        group->setTitle(text);
    else if (auto* action = qobject_cast<QAction*>(target))
        action->setText(text);
}

} // namespace

// The names are built from the captions as they stand at the time of the call, so this has to run
// again after the captions change. ApplyLanguage() calls it on both of its ways out.
void TOptionsFrm::nameControls() {
    qv::nameByBuddies(this);
    // The tree has no caption of its own, so it borrows the window title, which must already be in
    // the new language.
    m_ui->pageTree->setAccessibleName(windowTitle());
    m_ui->noteBackgroundColorCombo->setAccessibleName(qv::spokenCaption(m_ui->noteBackgroundColorBox->text()));
    // Boxes whose caption is the radio button or check box that enables them.
    const std::pair<TButtonEdit*, QAbstractButton*> captioned[] = {
        {m_ui->picturePathEdit, m_ui->pictureRadio},
        {m_ui->picturesFolderEdit, m_ui->picturesFolderRadio},
        {m_ui->cellImageEdit, m_ui->cellImageRadio},
        {m_ui->noteBackgroundPictureEdit, m_ui->noteBackgroundPictureBox}};
    // The name goes to the inner line edit and not to the box around it, because the box's button
    // is a separate control with a name of its own, given below.
    for (const auto& [box, caption] : captioned)
        box->lineEdit()->setAccessibleName(qv::spokenCaption(caption->text()));
    const std::pair<QComboBox*, QAbstractButton*> chosenBy[] = {{m_ui->cellSkinCombo, m_ui->cellSkinRadio},
                                                                {m_ui->startFormatCombo, m_ui->startFieldBox},
                                                                {m_ui->endFormatCombo, m_ui->endFieldBox}};
    // No label can be tied to these, and Qt on Linux speaks a list's value in place of its name: the
    // description carries the caption too.
    for (const auto& [box, caption] : chosenBy) {
        box->setAccessibleName(qv::spokenCaption(caption->text()));
        box->setAccessibleDescription(box->accessibleName());
    }
    // The buttons show only "...": they are heard by what they open.
    const QString forPicture = ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Browse for picture"),
                                                QStringLiteral("Browse for picture"));
    for (TButtonEdit* box : {m_ui->picturePathEdit, m_ui->cellImageEdit, m_ui->noteBackgroundPictureEdit})
        box->button()->setAccessibleName(forPicture);
    // Kept apart from the three boxes above because this button is for choosing a folder, not a
    // picture.
    m_ui->picturesFolderEdit->button()->setAccessibleName(ReadLanguageText(
        QStringLiteral("Common"), QStringLiteral("Browse for folder"), QStringLiteral("Browse for folder")));
    const QString forFont =
        ReadLanguageText(QStringLiteral("Common"), QStringLiteral("Choose font"), QStringLiteral("Choose font"));
    for (TButtonEdit* box : {m_ui->defaultFontEdit, m_ui->calendarFontEdit, m_ui->recordsListFontEdit})
        box->button()->setAccessibleName(forFont);
}

// Walks kRows in order, finds each target by name and replaces its text from the table, never from
// what is on view, so it can run any number of times.
void TOptionsFrm::ApplyLanguage() {
    // Put back to English before the language file is checked, so that without one the preview
    // does not go on showing sample texts from an earlier language.
    FSampleTitle = QStringLiteral("Sample Cells");
    FSampleCellText = QStringLiteral("Cell text");
    // Without a language file the controls keep the captions they have, but the accessible names
    // still have to be derived from them.
    if (!LanguageFile()) {
        nameControls();
        return;
    }
    // Changing list items and the current index can set off change signals, and the handlers must
    // not take these for the user's edits. The former value is kept instead of assuming false,
    // because this may run inside another update. The loop below must not return early, or the
    // flag would stay set.
    const bool wasUpdating = FUpdating;
    FUpdating = true;
    setWindowTitle(ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Options"), QStringLiteral("Options")));
    // The tree must already be filled: one top-level entry with at least four children, since the
    // table names node0 to node4 and the entries are used without a null check.
    QTreeWidgetItem* root = m_ui->pageTree->topLevelItem(0);
    // Number 0 is the root and n is its child n - 1, so "node3" is child(2).
    const auto node = [root](int n) { return n == 0 ? root : root->child(n - 1); };

    for (const TextRow& row : kRows) {
        const QString target = QString::fromLatin1(row.target);
        // Handled before lookUp() because the key is a node number here, not a language key. The
        // tooltip repeats the node's text, which the earlier rows have just translated.
        if (row.treatment == Treatment::HintFromNode) {
            if (QWidget* box = findChild<QWidget*>(target)) {
                box->setToolTip(node(QString::fromLatin1(row.key).toInt())->text(0));
                // Setting a tooltip does not repaint a widget, so the repaint is asked for here.
                box->update();
            }
            continue;
        }
        // Both kinds share this path: a FirstItem key has no '|', so it splits into a single key
        // and only item 0 is renamed. The other entries of the cell skin list keep their texts.
        if (row.treatment == Treatment::Items || row.treatment == Treatment::FirstItem) {
            auto* combo = findChild<QComboBox*>(target);
            if (!combo)
                continue;
            // The choice is kept by position, since the item texts change with the language. With
            // nothing chosen this is -1, and that is put back too.
            const int selected = combo->currentIndex();
            const QStringList keys = QString::fromLatin1(row.key).split(QLatin1Char('|'));
            const QString section = QString::fromLatin1(row.section);
            // Keys match items by position, so "Seconds|Minutes|Hours|Days" names item 2 "Hours",
            // and reordering the list means reordering the keys. The loop stops at the shorter of
            // the two: spare keys are ignored and spare items keep their texts.
            for (int i = 0; i < keys.size() && i < combo->count(); ++i)
                combo->setItemText(i, ReadLanguageText(section, keys.at(i), keys.at(i)));
            combo->setCurrentIndex(selected);
            continue;
        }
        const QString text = lookUp(row);
        // Tree entries are not QObjects, so findChild() could not find them. The number follows
        // the four letters of "node".
        if (target.startsWith(QStringLiteral("node"))) {
            node(target.mid(4).toInt())->setText(0, text);
        } else if (QWidget* tab = findChild<QWidget*>(target); tab && m_ui->optionsTabs->indexOf(tab) >= 0) {
            // A page's caption belongs to the tab widget and is set by the page's index. For a
            // widget that is not a page indexOf() gives -1, so ordinary controls go on to the
            // branches below.
            m_ui->optionsTabs->setTabText(m_ui->optionsTabs->indexOf(tab), text);
        } else if (target == QLatin1String("FSampleTitle")) {
            // The two sample texts are members of the dialog, not child objects, so they are
            // matched by name here.
            FSampleTitle = text;
        } else if (target == QLatin1String("FSampleCellText")) {
            FSampleCellText = text;
        } else if (row.treatment == Treatment::Hint) {
            // Has to come before the general branch, which would try to set a caption instead of
            // the tooltip.
            if (QWidget* box = findChild<QWidget*>(target)) {
                box->setToolTip(text);
                box->update();
            }
        } else if (QObject* o = findChild<QObject*>(target)) {
            setText(o, text);
        }
    }
    // Puts back the value found on entry, so an update that was already under way stays marked as
    // such.
    FUpdating = wasUpdating;
    // Comes last because it reads the window title and the captions that the loop has just set.
    nameControls();
}
