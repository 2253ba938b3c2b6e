#pragma once

#include <QWidget>

// The hidden palette window: hosts the colour and table-size drop-downs. Its caption names a
// running instance.
class TPopupMenuControlsFrm : public QWidget {
    Q_OBJECT
public:
    explicit TPopupMenuControlsFrm(QWidget* parent = nullptr);
    ~TPopupMenuControlsFrm() override;
};

extern TPopupMenuControlsFrm* PopupMenuControlsFrm;

// Installs the command module and the palette window into the program's start-up.
void RegisterEditorParts();
