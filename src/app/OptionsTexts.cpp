// The Options dialog's texts in the chosen language.
#include "app/OptionsFrm.h"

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

enum class Treatment { Plain, Colon, Ellipsis, Percent, ProductName, Items, Hint, HintFromNode, FirstItem };

struct TextRow {
    const char* target;
    const char* section;
    const char* key; // items: keys separated by '|'; node copies: the node number
    Treatment treatment;
    const char* englishDefault = nullptr; // ProductName rows only
};

// In the order the texts are applied.
const TextRow kRows[] = {
    {"cxButton1", "Buttons", "OK", Treatment::Plain},
    {"cxButton2", "Buttons", "Cancel", Treatment::Plain},
    {"cxButton3", "Buttons", "Apply", Treatment::Plain},
    {"cxTabSheet1", "Toolbars", "General", Treatment::Plain},
    {"cxTabSheet2", "Options", "Desktop", Treatment::Plain},
    {"cxTabSheet3", "Toolbars", "Calendar", Treatment::Plain},
    {"cxTabSheet4", "Options", "Fonts", Treatment::Plain},
    {"node0", "Toolbars", "Options", Treatment::Plain},
    {"node1", "Toolbars", "General", Treatment::Plain},
    {"node2", "Toolbars", "Calendar", Treatment::Plain},
    {"node3", "Options", "Text Editor", Treatment::Plain},
    {"node4", "Options", "Fonts", Treatment::Plain},
    // General page
    {"GeneralOptionsPB", "", "1", Treatment::HintFromNode},
    {"cxCheckBox1", "Options", "Run Program when I log in", Treatment::ProductName, "Run %s when I log in"},
    {"cxCheckBox2", "Options", "Show splash screen at startup", Treatment::Plain},
    {"cxCheckBox3", "Options", "Open Program at run", Treatment::ProductName, "Open %s at run"},
    {"cxCheckBox6", "Options", "Confirm before deleting an entry", Treatment::Plain},
    {"cxCheckBox4", "Options", "Minimize to system tray on close", Treatment::Plain},
    {"cxCheckBox29", "Options", "Minimize to system tray", Treatment::Plain},
    {"Label2", "Options", "Hotkeys to call up the program", Treatment::Colon},
    {"cxCheckBox31", "Options", "Automatically check for updates", Treatment::Plain},
    {"cxCheckBox32", "Options", "Use proxy", Treatment::Plain},
    {"Label1", "Options", "Address", Treatment::Colon},
    {"Label33", "Options", "Port", Treatment::Colon},
    // Calendar page
    {"CalendarOptionsPB", "", "2", Treatment::HintFromNode},
    {"TabCalendarPBCalendar", "", "2", Treatment::HintFromNode},
    {"TabCalendarPBGrid", "Options", "Grid", Treatment::Hint},
    {"Label27", "Options", "Calendar Work Week", Treatment::Colon},
    {"Label30", "Options", "Display fields", Treatment::Colon},
    {"cxCheckBox26", "Toolbars", "Title", Treatment::Plain},
    {"cxCheckBox27", "Common", "Start", Treatment::Plain},
    {"cxCheckBox28", "Common", "End", Treatment::Plain},
    {"cxCheckBox33", "Common", "Completion", Treatment::Plain},
    {"cxComboBox5", "Text Editor Toolbars", "Automatic|Date|Time|Date and Time", Treatment::Items},
    {"cxComboBox7", "Text Editor Toolbars", "Automatic|Date|Time|Date and Time", Treatment::Items},
    // Text Editor page
    {"TextEditorOptionsPB", "", "3", Treatment::HintFromNode},
    {"Label34", "Text Editor Toolbars", "Font", Treatment::Plain},
    {"Label22", "Options", "Default Font", Treatment::Colon},
    {"Label23", "Text Editor Toolbars", "Background", Treatment::Plain},
    {"cxCheckBox15", "Options", "Add Background", Treatment::Plain},
    {"cxCheckBox17", "Options", "Background Color", Treatment::Colon},
    {"cxCheckBox18", "Text Editor Toolbars", "Picture", Treatment::Colon},
    {"Label24", "Options", "Default position", Treatment::Colon},
    {"cxComboBox8", "Options", "Tiles|Stretched|Center|Fixed Tiles|Top Left|Top Right|Bottom Left|Bottom Right",
     Treatment::Items},
    {"Label21", "Options", "Padding", Treatment::Plain},
    {"Label25", "Options", "Top", Treatment::Colon},
    {"Label28", "Options", "Left", Treatment::Colon},
    {"Label26", "Options", "Bottom", Treatment::Colon},
    {"Label29", "Options", "Right", Treatment::Colon},
    {"dxBarButtonColorNone", "Buttons", "None", Treatment::Plain},
    {"dxBarButtonFontMoreColors", "Text Editor Toolbars", "More Colors", Treatment::Ellipsis},
    // Fonts page
    {"FontOptionsPB", "", "4", Treatment::HintFromNode},
    {"Label43", "Options", "Main window", Treatment::Plain},
    {"Label31", "Toolbars", "Calendar", Treatment::Colon},
    {"Label32", "Options", "Records list", Treatment::Colon},
    // Desktop tab
    {"CalendarAreaPB", "Options", "Calendar Area", Treatment::Hint},
    {"cxGroupBox1", "Options", "Desktop Background", Treatment::Plain},
    {"cxRadioButton1", "Buttons", "None", Treatment::Plain},
    {"cxRadioButton2", "Text Editor Toolbars", "Picture", Treatment::Plain},
    {"cxRadioButton3", "Options", "Pictures Folder", Treatment::Plain},
    {"Label8", "Options", "Current Picture", Treatment::Colon},
    {"Label17", "Options", "Background Color", Treatment::Colon},
    {"Label20", "Text Editor Miscellaneous", "Picture Position", Treatment::Colon},
    {"cxComboBox3", "Options", "Stretched|Center|Fit To Screen|Fill Screen|Tiles", Treatment::Items},
    {"cxGroupBox3", "Options", "Wallpaper Changer", Treatment::Plain},
    {"cxCheckBox5", "Options", "Change picture every", Treatment::Colon},
    {"cxGroupBox2", "Options", "Dual Monitor Support", Treatment::Plain},
    {"cxRadioButton4", "Options", "Show on primary monitor", Treatment::Plain},
    {"cxRadioButton5", "Options", "Show on secondary monitor", Treatment::Plain},
    {"cxComboBox2", "Options", "Seconds|Minutes|Hours|Days", Treatment::Items},
    // Calendar tab
    {"cxGroupBox4", "Text Editor Toolbars", "Cells", Treatment::Plain},
    {"cxRadioButton7", "Options", "Cell Skin", Treatment::Plain},
    {"cxRadioButton8", "Options", "Cell Image", Treatment::Plain},
    {"cxRadioButton9", "Text Editor Toolbars", "Cell Color", Treatment::Plain},
    {"cxComboBox9", "Options", "Use program skin", Treatment::FirstItem},
    {"cxCheckBox30", "Options", "Show week numbers", Treatment::Plain},
    {"Label3", "Options", "Cell Spacing", Treatment::Plain},
    {"Label4", "Text Editor Toolbars", "Cell Borders", Treatment::Plain},
    {"Label5", "Options", "Cell Transparency", Treatment::Percent},
    {"Label6", "Options", "Border Transparency", Treatment::Percent},
    {"cxGroupBox5", "Options", "Shadows", Treatment::Plain},
    {"cxCheckBox16", "Options", "Draw Shadows", Treatment::Plain},
    {"Label9", "Options", "Horizontal Offset", Treatment::Plain},
    {"Label11", "Options", "Vertical Offset", Treatment::Plain},
    {"Label7", "Options", "Shadow Color", Treatment::Plain},
    {"Label10", "Options", "Shadow Transparency", Treatment::Percent},
    {"FSampleTitle", "Options", "Sample Cells", Treatment::Plain},
    {"FSampleCellText", "Options", "Cell text", Treatment::Plain},
    // Fonts tab
    {"cxGroupBox6", "Options", "Captions", Treatment::Plain},
    {"Label19", "Text Editor Toolbars", "Font", Treatment::Plain},
    {"Label13", "Text Editor Toolbars", "Size", Treatment::Plain},
    {"Label12", "Options", "Common Color", Treatment::Plain},
    {"Label14", "Options", "Holidays Color", Treatment::Plain},
    {"cxCheckBox7", "Options", "Shadowed", Treatment::Plain},
    {"cxCheckBox8", "Text Editor Toolbars", "Bold", Treatment::Plain},
    {"cxCheckBox9", "Text Editor Toolbars", "Italic", Treatment::Plain},
    {"cxCheckBox10", "Text Editor Toolbars", "Underline", Treatment::Plain},
    {"cxGroupBox7", "Toolbars", "Records", Treatment::Plain},
    {"Label15", "Text Editor Toolbars", "Font", Treatment::Plain},
    {"Label18", "Text Editor Toolbars", "Size", Treatment::Plain},
    {"Label16", "Common", "Color", Treatment::Plain},
    {"cxCheckBox11", "Options", "Shadowed", Treatment::Plain},
    {"cxCheckBox12", "Text Editor Toolbars", "Bold", Treatment::Plain},
    {"cxCheckBox13", "Text Editor Toolbars", "Italic", Treatment::Plain},
    {"cxCheckBox14", "Text Editor Toolbars", "Underline", Treatment::Plain},
};

QString lookUp(const TextRow& row) {
    const QString section = QString::fromLatin1(row.section);
    const QString key = QString::fromUtf8(row.key);
    switch (row.treatment) {
    case Treatment::Colon:
        return AddColon(ReadLanguageText(section, key, key));
    case Treatment::Ellipsis:
        return AddEllipsis(ReadLanguageText(section, key, key));
    case Treatment::Percent:
        return ReadLanguageText(section, key, key) + QStringLiteral(" (%)");
    case Treatment::ProductName: {
        QString text = GetLanguageText(section, key, QString::fromLatin1(row.englishDefault));
        const qsizetype at = text.indexOf(QStringLiteral("%s"));
        if (at >= 0)
            text.replace(at, 2, QStringLiteral("Quorvel"));
        return text;
    }
    default:
        return ReadLanguageText(section, key, key);
    }
}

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

void TOptionsFrm::nameControls() {
    qv::nameByBuddies(this);
    cxTreeView1->setAccessibleName(windowTitle());
    cxColorComboBox7->setAccessibleName(qv::spokenCaption(cxCheckBox17->text()));
    // Boxes whose caption is the radio button or check box that enables them.
    const std::pair<TButtonEdit*, QAbstractButton*> captioned[] = {{cxButtonEdit1, cxRadioButton2},
                                                                   {cxButtonEdit2, cxRadioButton3},
                                                                   {cxButtonEdit3, cxRadioButton8},
                                                                   {cxButtonEdit7, cxCheckBox18}};
    for (const auto& [box, caption] : captioned)
        box->lineEdit()->setAccessibleName(qv::spokenCaption(caption->text()));
}

void TOptionsFrm::ApplyLanguage() {
    FSampleTitle = QStringLiteral("Sample Cells");
    FSampleCellText = QStringLiteral("Cell text");
    if (!LanguageFile()) {
        nameControls();
        return;
    }
    const bool wasUpdating = FUpdating;
    FUpdating = true;
    setWindowTitle(ReadLanguageText(QStringLiteral("Toolbars"), QStringLiteral("Options"), QStringLiteral("Options")));
    QTreeWidgetItem* root = cxTreeView1->topLevelItem(0);
    const auto node = [root](int n) { return n == 0 ? root : root->child(n - 1); };

    for (const TextRow& row : kRows) {
        const QString target = QString::fromLatin1(row.target);
        if (row.treatment == Treatment::HintFromNode) {
            if (QWidget* box = findChild<QWidget*>(target)) {
                box->setToolTip(node(QString::fromLatin1(row.key).toInt())->text(0));
                box->update();
            }
            continue;
        }
        if (row.treatment == Treatment::Items || row.treatment == Treatment::FirstItem) {
            auto* combo = findChild<QComboBox*>(target);
            if (!combo)
                continue;
            const int selected = combo->currentIndex();
            const QStringList keys = QString::fromLatin1(row.key).split(QLatin1Char('|'));
            const QString section = QString::fromLatin1(row.section);
            for (int i = 0; i < keys.size() && i < combo->count(); ++i)
                combo->setItemText(i, ReadLanguageText(section, keys.at(i), keys.at(i)));
            combo->setCurrentIndex(selected);
            continue;
        }
        const QString text = lookUp(row);
        if (target.startsWith(QStringLiteral("node"))) {
            node(target.mid(4).toInt())->setText(0, text);
        } else if (target.startsWith(QStringLiteral("cxTabSheet"))) {
            if (QWidget* tab = findChild<QWidget*>(target))
                cxPageControl1->setTabText(cxPageControl1->indexOf(tab), text);
        } else if (target == QLatin1String("FSampleTitle")) {
            FSampleTitle = text;
        } else if (target == QLatin1String("FSampleCellText")) {
            FSampleCellText = text;
        } else if (row.treatment == Treatment::Hint) {
            if (QWidget* box = findChild<QWidget*>(target)) {
                box->setToolTip(text);
                box->update();
            }
        } else if (QObject* o = findChild<QObject*>(target)) {
            setText(o, text);
        }
    }
    FUpdating = wasUpdating;
    nameControls();
}
