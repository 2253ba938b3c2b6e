#include "editor/PasteSpecialFrm.h"

#include "app/Localization.h"
#include "ui_PasteSpecialFrm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

TPasteSpecialFrm* PasteSpecialFrm = nullptr;

namespace {

const QStringList kRtfTypes = {"text/rtf", "application/rtf", "text/richtext"};
const QStringList kMetafileTypes = {"image/x-wmf", "image/wmf", "image/x-emf", "image/emf"};

QString firstFormat(const QMimeData* data, const QStringList& types) {
    for (const QString& t : types)
        if (data->hasFormat(t))
            return t;
    return {};
}

} // namespace

TPasteSpecialFrm::TPasteSpecialFrm(qv::RichTextEditor* Editor, QWidget* parent)
    : TNoteDialog(Editor, parent), ui(std::make_unique<Ui::TPasteSpecialFrm>()) {
    ui->setupUi(this);
    PasteSpecialFrm = this;
    connect(ui->cxButton1, &QPushButton::clicked, this, &TPasteSpecialFrm::cxButton1Click);
    connect(ui->cxButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->cxListBox1, &QListWidget::itemDoubleClicked, this, &TPasteSpecialFrm::cxButton1Click);
    ApplyLanguage();
    NameControls();
}

TPasteSpecialFrm::~TPasteSpecialFrm() {
    if (PasteSpecialFrm == this)
        PasteSpecialFrm = nullptr;
}

void TPasteSpecialFrm::ApplyLanguage() {
    if (!LanguageFile())
        return;
    setWindowTitle(Text(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Paste Special")));
    ui->cxButton1->setText(Text(QStringLiteral("Buttons"), QStringLiteral("OK")));
    ui->cxButton2->setText(Text(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    ui->Label1->setText(AddColon(Text(QStringLiteral("Text Editor Miscellaneous"), QStringLiteral("Paste as"))));
}

QList<QPair<QString, int>> TPasteSpecialFrm::AvailableFormats(const QMimeData* Data) {
    QList<QPair<QString, int>> out;
    if (!Data)
        return out;
    if (Data->hasFormat(QLatin1String(qv::NoteMimeType)))
        out.append({QStringLiteral("RichView Format"), pfNative});
    if (!firstFormat(Data, kRtfTypes).isEmpty())
        out.append({QStringLiteral("Rich text Format"), pfRtf});
    // The system offers text in both encodings whenever it holds either.
    if (Data->hasText()) {
        out.append({QStringLiteral("Text"), pfText});
        out.append({QStringLiteral("Unicode Text"), pfUnicodeText});
    }
    if (Data->hasImage())
        out.append({QStringLiteral("Bitmap Picture"), pfBitmap});
    if (!firstFormat(Data, kMetafileTypes).isEmpty())
        out.append({QStringLiteral("Metafile Picture"), pfMetafile});
    if (Data->hasHtml())
        out.append({QStringLiteral("HTML Format"), pfHtml});
    return out;
}

void TPasteSpecialFrm::FillFormats() {
    ui->cxListBox1->clear();
    for (const auto& [text, code] : AvailableFormats(QGuiApplication::clipboard()->mimeData())) {
        auto* item = new QListWidgetItem(text, ui->cxListBox1);
        item->setData(Qt::UserRole, code);
    }
    if (ui->cxListBox1->count() > 0)
        ui->cxListBox1->setCurrentRow(0);
}

void TPasteSpecialFrm::showEvent(QShowEvent* e) {
    FillFormats();
    TNoteDialog::showEvent(e);
}

void TPasteSpecialFrm::cxButton1Click() {
    if (QListWidgetItem* item = ui->cxListBox1->currentItem())
        Paste(item->data(Qt::UserRole).toInt());
    accept();
}

void TPasteSpecialFrm::Paste(int Code) {
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !FTargetEditor || FTargetEditor->isReadOnly())
        return;
    // Only the chosen format reaches the editor's paste.
    QMimeData one;
    switch (Code) {
    case pfNative:
        one.setData(QLatin1String(qv::NoteMimeType), data->data(QLatin1String(qv::NoteMimeType)));
        break;
    case pfRtf: {
        const QString type = firstFormat(data, kRtfTypes);
        one.setData(type, data->data(type));
        break;
    }
    case pfText:
    case pfUnicodeText:
        one.setText(data->text());
        break;
    case pfBitmap:
        one.setImageData(data->imageData());
        break;
    case pfMetafile: {
        const QByteArray bytes = data->data(firstFormat(data, kMetafileTypes));
        QTextCursor c = FTargetEditor->textCursor();
        c.beginEditBlock();
        c.removeSelectedText();
        qv::rt::insertPicture(c, bytes);
        c.endEditBlock();
        FTargetEditor->setTextCursor(c);
        return;
    }
    case pfHtml:
        one.setHtml(data->html());
        break;
    default:
        return;
    }
    FTargetEditor->pasteMimeData(&one);
}
