#include "editor/TablePropertiesFrm.h"

#include "app/ColorScheme.h"
#include "app/Localization.h"
#include "app/SharedFunctions.h"
#include "editor/PopupMenuControlsFrm.h"
#include "editor/RichTextActionsDM.h"
#include "platform/richtext/RichText.h"
#include "platform/richtext/RichTextEditor.h"
#include "ui_TablePropertiesFrm.h"

#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QTextTable>
#include <QToolButton>
#include <QWidgetAction>

#include <cmath>

TTablePropertiesFrm* TablePropertiesFrm = nullptr;

namespace {

constexpr int kPercent = 0, kPixels = 1;

QTextTable* editableTable(const qv::RichTextEditor* editor) {
    if (!editor || editor->isReadOnly())
        return nullptr;
    return qv::rt::tableAt(editor->textCursor());
}

QColor shown(TColor c) {
    return c == qv::rt::clWindowText ? QApplication::palette().color(QPalette::WindowText) : qv::toQColor(c);
}

} // namespace

TTablePropertiesFrm::TTablePropertiesFrm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TTablePropertiesFrm>()) {
    ui->setupUi(this);
    TablePropertiesFrm = this;
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    connect(ui->cxComboBox1, &QComboBox::currentIndexChanged, this, &TTablePropertiesFrm::cxComboBox1PropertiesChange);
    connect(ui->cxButton1, &QPushButton::clicked, this, [this] {
        ApplyTable();
        accept();
    });
    connect(ui->cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    ApplyColorScheme();
    ApplyLanguage();
    SetupColorBox(ui->cxColorComboBox1, false);
    SetupColorBox(ui->cxColorComboBox2, true);
    SetupColorBox(ui->cxColorComboBox3, true);
    // The design values, shown when there is no table to read.
    ui->cxSpinEdit1->setValue(100);
    SetBoxColor(ui->cxColorComboBox1, clNone);
    SetBoxColor(ui->cxColorComboBox2, qv::rgbColor(0x80, 0x80, 0x80));
    SetBoxColor(ui->cxColorComboBox3, qv::rgbColor(0x80, 0x80, 0x80));
}

TTablePropertiesFrm::~TTablePropertiesFrm() {
    if (TablePropertiesFrm == this)
        TablePropertiesFrm = nullptr;
}

void TTablePropertiesFrm::ApplyColorScheme() {
    ApplyContentColor(this);
}

void TTablePropertiesFrm::ApplyLanguage() {
    if (!LanguageFile())
        return;
    const QString tb = QStringLiteral("Text Editor Toolbars"), tp = QStringLiteral("Table Properties");
    auto text = [](const QString& section, const QString& key) { return ReadLanguageText(section, key, key); };
    setWindowTitle(text(tb, QStringLiteral("Table Properties")));
    ui->cxPageControl1->setTabText(0, text(tb, QStringLiteral("Table")));
    ui->cxPageControl1->setTabText(1, text(tb, QStringLiteral("Cells")));
    ui->cxButton1->setText(text(QStringLiteral("Buttons"), QStringLiteral("OK")));
    ui->cxButton2->setText(text(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    ui->Label9->setText(AddColon(text(tp, QStringLiteral("Table width"))));
    ui->cxComboBox1->setItemText(kPixels, text(tp, QStringLiteral("Pixels")));
    ui->Label10->setText(AddColon(text(tp, QStringLiteral("Table color"))));
    const QString borderColor = AddColon(text(tp, QStringLiteral("Border color")));
    ui->Label1->setText(borderColor);
    ui->Label5->setText(borderColor);
    const QString borderWidth = AddColon(text(tp, QStringLiteral("Border width")));
    ui->Label2->setText(borderWidth);
    ui->Label6->setText(borderWidth);
    const QString hSpacing = AddColon(text(tp, QStringLiteral("Horizontal spacing")));
    ui->Label3->setText(hSpacing);
    ui->Label7->setText(hSpacing);
    const QString vSpacing = AddColon(text(tp, QStringLiteral("Vertical spacing")));
    ui->Label4->setText(vSpacing);
    ui->Label8->setText(vSpacing);
    m_automaticText = text(tb, QStringLiteral("Automatic"));
    m_noneText = text(QStringLiteral("Buttons"), QStringLiteral("None"));
    m_moreColorsText = AddEllipsis(text(tb, QStringLiteral("More Colors")));
}

TColor TTablePropertiesFrm::BoxColor(const QToolButton* Box) const {
    return static_cast<TColor>(Box->property("Color").toInt());
}

void TTablePropertiesFrm::SetBoxColor(QToolButton* Box, TColor Color) {
    Box->setProperty("Color", static_cast<int>(Color));
    // clNone shows empty.
    QPixmap swatch(40, 14);
    swatch.fill(Qt::transparent);
    if (Color != clNone) {
        QPainter p(&swatch);
        p.fillRect(swatch.rect(), shown(Color));
        p.setPen(Qt::gray);
        p.drawRect(swatch.rect().adjusted(0, 0, -1, -1));
    }
    Box->setIcon(QIcon(swatch));
    Box->setIconSize(swatch.size());
}

QMenu* TTablePropertiesFrm::ColorMenu(const QToolButton* Box) const {
    return Box->menu();
}

void TTablePropertiesFrm::SetupColorBox(QToolButton* Box, bool Automatic) {
    auto* menu = new QMenu(Box);
    menu->setObjectName(Automatic ? QStringLiteral("dxBarPopupMenuFontColor")
                                  : QStringLiteral("dxBarPopupMenuHighlightColor"));
    auto* container = new QWidget(menu);
    container->setObjectName(QStringLiteral("dxBarControlContainerColorsPanel"));
    auto* item = new QWidgetAction(menu);
    item->setDefaultWidget(container);
    menu->addAction(item);
    QAction* special = menu->addAction(Automatic ? m_automaticText : m_noneText);
    special->setObjectName(Automatic ? QStringLiteral("dxBarButtonColorAutomatic")
                                     : QStringLiteral("dxBarButtonColorNone"));
    special->setCheckable(true);
    QAction* more = menu->addAction(m_moreColorsText);
    more->setObjectName(QStringLiteral("dxBarButtonFontMoreColors"));
    connect(menu, &QMenu::aboutToShow, this, [this, menu, container, special, Box, Automatic] {
        FColorCombo = Box;
        special->setChecked(BoxColor(Box) == (Automatic ? qv::rt::clWindowText : clNone));
        if (!PopupMenuControlsFrm)
            return;
        PopupMenuControlsFrm->LendPanel(PopupMenuControlsFrm->ColorsPopupPanel, container);
        PopupMenuControlsFrm->AdjustPanels(true, false);
        PopupMenuControlsFrm->FPopupMenu = menu;
        PopupMenuControlsFrm->FCurrentColor = BoxColor(Box);
        // The shared grids answer this dialog while its menu is open.
        auto up = [this, Box](TDrawGrid* grid, QPoint at) {
            const std::optional<TColor> c = PopupMenuControlsFrm->ColorAt(grid, at);
            if (!c)
                return;
            SetBoxColor(Box, *c);
            PopupMenuControlsFrm->HidePopupMenu();
        };
        PopupMenuControlsFrm->ColorsDrawGrid->OnMouseUp = up;
        PopupMenuControlsFrm->StandardColorsDrawGrid->OnMouseUp = up;
    });
    connect(menu, &QMenu::aboutToHide, this, [] {
        if (PopupMenuControlsFrm)
            PopupMenuControlsFrm->ReturnPanel(PopupMenuControlsFrm->ColorsPopupPanel);
    });
    connect(special, &QAction::triggered, this,
            [this, Box, Automatic] { SetBoxColor(Box, Automatic ? qv::rt::clWindowText : clNone); });
    connect(more, &QAction::triggered, this, [this, Box] {
        TColor c = BoxColor(Box);
        if (RichTextActionsDM && RichTextActionsDM->ExecuteColorDialog(c, this))
            SetBoxColor(Box, c);
    });
    Box->setMenu(menu);
}

void TTablePropertiesFrm::cxComboBox1PropertiesChange() {
    ui->cxSpinEdit1->setMaximum(ui->cxComboBox1->currentIndex() == kPixels ? 10000 : 100);
}

void TTablePropertiesFrm::ReadTable() {
    QTextTable* table = editableTable(FEditor);
    if (!table)
        return;
    const qv::rt::TableStyle s = qv::rt::tableStyle(table);
    // The unit first: it sets the range the value must fit.
    if (s.widthPercent > 0) {
        ui->cxComboBox1->setCurrentIndex(kPercent);
        ui->cxSpinEdit1->setValue(qRound(s.widthPercent));
    } else if (s.widthPixels > 0) {
        ui->cxComboBox1->setCurrentIndex(kPixels);
        ui->cxSpinEdit1->setValue(qRound(s.widthPixels));
    } else {
        ui->cxComboBox1->setCurrentIndex(kPercent);
        ui->cxSpinEdit1->setValue(100);
    }
    ui->cxSpinEdit2->setValue(qRound(s.borderWidth));
    ui->cxSpinEdit3->setValue(qRound(s.borderHSpacing));
    ui->cxSpinEdit4->setValue(qRound(s.borderVSpacing));
    ui->cxSpinEdit5->setValue(qRound(s.cellBorderWidth));
    ui->cxSpinEdit6->setValue(qRound(s.hSpacing));
    ui->cxSpinEdit7->setValue(qRound(s.vSpacing));
    SetBoxColor(ui->cxColorComboBox1, s.color);
    SetBoxColor(ui->cxColorComboBox2, s.borderColor);
    SetBoxColor(ui->cxColorComboBox3, s.cellBorderColor);
}

void TTablePropertiesFrm::ApplyTable() {
    QTextTable* table = editableTable(FEditor);
    if (!table)
        return;
    // Every field is written, the unchanged ones too: an automatic width becomes 100 %.
    qv::rt::TableStyle s = qv::rt::tableStyle(table);
    const bool pixels = ui->cxComboBox1->currentIndex() == kPixels;
    s.widthPercent = pixels ? 0 : ui->cxSpinEdit1->value();
    s.widthPixels = pixels ? ui->cxSpinEdit1->value() : 0;
    s.borderWidth = ui->cxSpinEdit2->value();
    s.borderHSpacing = ui->cxSpinEdit3->value();
    s.borderVSpacing = ui->cxSpinEdit4->value();
    s.color = BoxColor(ui->cxColorComboBox1);
    s.borderColor = BoxColor(ui->cxColorComboBox2);
    s.cellBorderWidth = ui->cxSpinEdit5->value();
    s.hSpacing = ui->cxSpinEdit6->value();
    s.vSpacing = ui->cxSpinEdit7->value();
    s.cellBorderColor = BoxColor(ui->cxColorComboBox3);
    qv::rt::setTableStyle(table, s);
    FEditor->document()->setModified(true);
}

void TTablePropertiesFrm::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous()) {
        ReadTable();
        ui->cxPageControl1->setCurrentIndex(0);
    }
}

void TTablePropertiesFrm::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_F1) {
        ShowHelpTopic(15);
        return;
    }
    QDialog::keyPressEvent(e);
}

TTablePropertiesFrm* CreateTablePropertiesDialog(qv::RichTextEditor* Editor) {
    auto* dialog = new TTablePropertiesFrm;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->FEditor = Editor;
    return dialog;
}
