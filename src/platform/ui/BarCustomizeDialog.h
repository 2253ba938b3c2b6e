#pragma once

#include <QDialog>
#include <QList>

#include <functional>
#include <memory>

class QListWidget;
class QPushButton;
class QToolBar;

namespace Ui {
class BarCustomizeDialog;
}

namespace qv {

// The bar customization window: which toolbars are shown, and new toolbars of the user's own. Its
// changes take effect at once; Close only ends it. Texts through platformText(TextOwner::Bars).
class BarCustomizeDialog : public QDialog {
    Q_OBJECT
public:
    // Creates a toolbar with the given name where the host keeps its bars; nullptr when it cannot.
    using BarFactory = std::function<QToolBar*(const QString& name)>;

    BarCustomizeDialog(const QList<QToolBar*>& bars, BarFactory createBar, QWidget* parent = nullptr);
    ~BarCustomizeDialog() override;

    QListWidget* toolbarList() const { return m_list; }
    QPushButton* newButton() const { return m_new; }
    QPushButton* closeButton() const { return m_close; }

    // What the New button does after asking the name: refuses a blank name and a name in use.
    QToolBar* addToolbar(const QString& name);

private:
    void addRow(QToolBar* bar);
    void newClicked();

    std::unique_ptr<Ui::BarCustomizeDialog> m_ui; // the layout (BarCustomizeDialog.ui)
    QList<QToolBar*> m_bars;
    BarFactory m_createBar;
    QListWidget* m_list;
    QPushButton* m_new;
    QPushButton* m_close;
};

} // namespace qv
