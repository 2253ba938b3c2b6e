/*
 * Shows a list of toolbars whose checks show or hide the bars at once, and adds new toolbars by
 * name. addRow appends to m_bars and to the list together, so a row's number is also its bar's
 * index, which the itemChanged handler depends on. The New button asks for a name in a small
 * dialog and passes it to addToolbar, which checks it, has the host's factory create the bar and
 * gives it a row.
 */
#include "platform/ui/BarCustomizeDialog.h"

#include "platform/ui/AccessibleNames.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/PlatformTexts.h"
#include "platform/ui/WholeText.h"
#include "ui_BarCustomizeDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace qv {

namespace {

QString barText(const char* builtIn) {
    return platformText(TextOwner::Bars, QString::fromUtf8(builtIn));
}

// A toolbar's name as the user sees it.
QString barName(const QToolBar* bar) {
    return bar->windowTitle().isEmpty() ? bar->objectName() : bar->windowTitle();
}

} // namespace

BarCustomizeDialog::BarCustomizeDialog(const QList<QToolBar*>& bars, BarFactory createBar, QWidget* parent)
    : QDialog(parent), m_ui(std::make_unique<Ui::BarCustomizeDialog>()), m_createBar(std::move(createBar)) {
    setObjectName(QStringLiteral("dxBarCustomizingForm"));
    m_ui->setupUi(this);
    setWindowTitle(barText("Customize"));
    m_ui->ToolbarsLabel->setText(barText("Toolb&ars:"));
    m_list = m_ui->ToolbarsList;
    // Comes after the label has its text, which is copied here: "Toolb&ars:" names the list
    // "Toolbars:".
    nameByBuddies(this);
    m_new = m_ui->NewButton;
    m_new->setText(barText("&New..."));
    m_close = m_ui->CloseButton;
    m_close->setText(barText("Close"));

    for (QToolBar* bar : bars)
        addRow(bar);
    // The list's checks are the bars' visibility, live.
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        const int i = m_list->row(item);
        if (i >= 0 && i < m_bars.size() && m_bars.at(i))
            m_bars.at(i)->setVisible(item->checkState() == Qt::Checked);
    });
    connect(m_new, &QPushButton::clicked, this, &BarCustomizeDialog::newClicked);
    connect(m_close, &QPushButton::clicked, this, &QDialog::accept);
}

// Defined here, where the Ui class is complete, as the unique_ptr needs that to delete it.
BarCustomizeDialog::~BarCustomizeDialog() = default;

void BarCustomizeDialog::addRow(QToolBar* bar) {
    m_bars.append(bar);
    auto* item = new QListWidgetItem(barName(bar));
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // A hidden window's bars count as shown when they are not hidden themselves.
    item->setCheckState(bar->isVisibleTo(bar->parentWidget()) ? Qt::Checked : Qt::Unchecked);
    // The item joins the list with its check already set, so adding a row does not fire
    // itemChanged and touch the bar.
    m_list->addItem(item);
}

QToolBar* BarCustomizeDialog::addToolbar(const QString& name) {
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || !m_createBar)
        return nullptr;
    // Names are compared as the list shows them and without regard to case: "main" is refused
    // beside "Main", and an untitled bar counts by its object name.
    for (const QToolBar* bar : m_bars) {
        if (bar && barName(bar).compare(trimmed, Qt::CaseInsensitive) == 0) {
            QString text = barText("A toolbar named '%s' already exists. Type another name.");
            text.replace(QStringLiteral("%s"), trimmed);
            messageBox(text, MB_OK | MB_ICONWARNING);
            return nullptr;
        }
    }
    QToolBar* bar = m_createBar(trimmed);
    if (!bar)
        return nullptr;
    // Set before addRow, which takes the row's caption from the title; later checks for a name in
    // use read it too.
    bar->setWindowTitle(trimmed);
    addRow(bar);
    m_list->setCurrentRow(m_list->count() - 1);
    return bar;
}

void BarCustomizeDialog::newClicked() {
    QDialog ask(this);
    ask.setObjectName(QStringLiteral("dxBarNameForm"));
    ask.setWindowTitle(barText("Add Toolbar"));
    auto* label = new QLabel(barText("&Toolbar name:"), &ask);
    auto* edit = new QLineEdit(&ask);
    edit->setObjectName(QStringLiteral("NameEdit"));
    holdWholeText(edit);
    label->setBuddy(edit);
    // The buttons are added by role with their own captions, so that their texts come from barText
    // and not from Qt's standard buttons.
    auto* buttons = new QDialogButtonBox(&ask);
    buttons->addButton(barText("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(barText("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, &ask, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &ask, &QDialog::reject);
    auto* v = new QVBoxLayout(&ask);
    v->addWidget(label);
    v->addWidget(edit);
    v->addWidget(buttons);
    if (execDialog(&ask, QStringLiteral("ToolbarName")) == QDialog::Accepted)
        addToolbar(edit->text());
}

} // namespace qv
