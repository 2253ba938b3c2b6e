#pragma once

#include <QObject>
#include <QString>

// The command module behind every notes editor.
class TRichTextActionsDM : public QObject {
    Q_OBJECT
public:
    explicit TRichTextActionsDM(QObject* parent = nullptr);
    ~TRichTextActionsDM() override;

    QString FUntitledText = QStringLiteral("Untitled");

private:
    void DataModuleCreate();
    void DataModuleDestroy();
};

extern TRichTextActionsDM* RichTextActionsDM;
