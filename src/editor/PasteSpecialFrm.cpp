/*
 * Offers the clipboard's formats that a note can take and pastes the chosen one by handing the
 * editor a mime object holding that format alone. The list is rebuilt when the dialog is shown,
 * and each row carries its format code as item data, so the row's text plays no part in the paste.
 * The clipboard is read a second time on OK, so what goes in is its content at that moment.
 * Metafiles skip the editor's paste and are inserted as a picture at the cursor.
 */
#include "editor/PasteSpecialFrm.h"

#include "app/Localization.h"
#include "ui_PasteSpecialFrm.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

const QStringList kRtfTypes = {"text/rtf", "application/rtf", "text/richtext"};
const QStringList kMetafileTypes = {"image/x-wmf", "image/wmf", "image/x-emf", "image/emf"};

// Types are tried in list order, so with both text/rtf and text/richtext present the first is
// taken. An empty result means none is there.
QString firstFormat(const QMimeData* data, const QStringList& types) {
    for (const QString& t : types)
        if (data->hasFormat(t))
            return t;
    return {};
}

} // namespace

TPasteSpecialFrm::TPasteSpecialFrm(qv::RichTextEditor* Editor, QWidget* parent)
    : TNoteDialog(Editor, parent), m_ui(std::make_unique<Ui::TPasteSpecialFrm>()) {
    m_ui->setupUi(this);
    connect(m_ui->okButton, &QPushButton::clicked, this, &TPasteSpecialFrm::cxButton1Click);
    connect(m_ui->cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->formatList, &QListWidget::itemDoubleClicked, this, &TPasteSpecialFrm::cxButton1Click);
    ApplyLanguage();
    NameControls();
}

// Defined here because the unique_ptr needs the complete Ui type to delete it, and the header only
// forward-declares that type.
TPasteSpecialFrm::~TPasteSpecialFrm() = default;

void TPasteSpecialFrm::ApplyLanguage() {
    if (!LanguageFile())
        return;
    setWindowTitle(Text(QStringLiteral("Text Editor Toolbars"), QStringLiteral("Paste Special")));
    m_ui->okButton->setText(Text(QStringLiteral("Buttons"), QStringLiteral("OK")));
    m_ui->cancelButton->setText(Text(QStringLiteral("Buttons"), QStringLiteral("Cancel")));
    m_ui->pasteAsLabel->setText(
        AddColon(Text(QStringLiteral("Text Editor Miscellaneous"), QStringLiteral("Paste as"))));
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
    m_ui->formatList->clear();
    for (const auto& [text, code] : AvailableFormats(QGuiApplication::clipboard()->mimeData())) {
        // Passing the list as parent both appends the item and gives the list ownership of it.
        auto* item = new QListWidgetItem(text, m_ui->formatList);
        item->setData(Qt::UserRole, code);
    }
    // Preselecting a row lets OK work at once. An empty list has no current item, and OK then just
    // closes the dialog.
    if (m_ui->formatList->count() > 0)
        m_ui->formatList->setCurrentRow(0);
}

void TPasteSpecialFrm::showEvent(QShowEvent* e) {
    FillFormats();
    TNoteDialog::showEvent(e);
}

void TPasteSpecialFrm::cxButton1Click() {
    if (QListWidgetItem* item = m_ui->formatList->currentItem())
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
        // Both text entries paste alike, because QMimeData hands text over as a Unicode QString
        // whichever was picked.
        one.setText(data->text());
        break;
    case pfBitmap:
        one.setImageData(data->imageData());
        break;
    case pfMetafile: {
        const QByteArray bytes = data->data(firstFormat(data, kMetafileTypes));
        QTextCursor c = FTargetEditor->textCursor();
        // The edit block joins the removal of the selection and the insertion into a single undo
        // step.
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
