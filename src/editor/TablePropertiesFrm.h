#pragma once

#include "platform/core/Colors.h"

#include <QDialog>
#include <QPointer>

#include <memory>

class QAction;
class QMenu;
class QToolButton;
namespace Ui {
class TTablePropertiesFrm;
}
namespace qv {
class RichTextEditor;
}

// "Table Properties": width, colour, border and spacings of the table at the caret and of its cells.
// OK writes every field back as one undo step.
class TTablePropertiesFrm : public QDialog {
    Q_OBJECT
public:
    explicit TTablePropertiesFrm(QWidget* parent = nullptr);
    ~TTablePropertiesFrm() override;

    QPointer<qv::RichTextEditor> FEditor; // borrowed
    QToolButton* FColorCombo = nullptr;   // the colour box whose menu is open

    void ReadTable();
    void ApplyTable();
    void ApplyColorScheme();
    void ApplyLanguage();
    TColor BoxColor(const QToolButton* Box) const;
    void SetBoxColor(QToolButton* Box, TColor Color);
    // The menu a colour box opens: the palette, then "Automatic" (borders) or "None" (table colour).
    QMenu* ColorMenu(const QToolButton* Box) const;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void cxComboBox1PropertiesChange();
    void SetupColorBox(QToolButton* Box, bool Automatic);
    QString m_automaticText = QStringLiteral("Automatic");
    QString m_noneText = QStringLiteral("None");
    QString m_moreColorsText = QStringLiteral("More Colors...");
    std::unique_ptr<Ui::TTablePropertiesFrm> m_ui; // the layout (TablePropertiesFrm.ui)
};

// The dialog on the editor's table, deleted when it closes.
TTablePropertiesFrm* CreateTablePropertiesDialog(qv::RichTextEditor* Editor);
