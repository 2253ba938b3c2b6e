#include "platform/richtext/Paginator.h"

#include "platform/richtext/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextDocument>
#include <QTime>

namespace qv::rt {

namespace {
// Sizes in a document are pixels at 96 dpi; pages scale them to the printer's resolution.
constexpr double DocumentDpi = 96;
} // namespace

Paginator::Paginator() = default;
Paginator::~Paginator() = default;

void Paginator::setDocument(const QTextDocument* doc) {
    m_doc = std::make_unique<QTextDocument>();
    if (doc)
        copyDocument(m_doc.get(), doc);
    m_pageCount = 0;
}

int Paginator::format(QPrinter* printer) {
    m_pageCount = 0;
    if (!m_doc || !printer)
        return 0;
    printer->setFullPage(true);
    const double dpi = printer->resolution();
    m_pageRect = printer->paperRect(QPrinter::DevicePixel);
    const double k = dpi / 25.4;
    m_printArea = m_pageRect.adjusted(m_marginsMm.left() * k, m_marginsMm.top() * k, -m_marginsMm.right() * k,
                                      -m_marginsMm.bottom() * k);
    if (m_printArea.width() <= 0 || m_printArea.height() <= 0)
        return 0;
    m_scale = dpi / DocumentDpi;
    // The page size goes on before anything lays the document out.
    m_doc->setPageSize(QSizeF(m_printArea.width() / m_scale, m_printArea.height() / m_scale));
    registerObjectHandlers(m_doc.get());
    m_pageCount = m_doc->pageCount();
    return m_pageCount;
}

QList<int> Paginator::pageStarts() const {
    QList<int> starts;
    if (!m_doc || m_pageCount <= 1)
        return starts;
    const double pageHeight = m_doc->pageSize().height();
    QAbstractTextDocumentLayout* layout = m_doc->documentLayout();
    int page = 0;
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next()) {
        const QTextLayout* lines = b.layout();
        if (!lines)
            continue;
        const double top = layout->blockBoundingRect(b).top();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            // Cells of one table row can sit side by side, so a page only ever counts forward.
            const int on = int((top + line.y()) / pageHeight);
            if (on > page) {
                page = on;
                starts.append(b.position() + line.textStart());
            }
        }
    }
    return starts;
}

bool Paginator::print(QPrinter* printer, bool preview) {
    if (m_pageCount <= 0 && format(printer) <= 0)
        return false;
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    int from = printer->fromPage(), to = printer->toPage();
    if (from <= 0 || to <= 0) {
        from = 1;
        to = m_pageCount;
    }
    from = std::clamp(from, 1, m_pageCount);
    to = std::clamp(to, from, m_pageCount);
    const QSizeF page = m_doc->pageSize();
    bool first = true;
    for (int n = from; n <= to; ++n) {
        if (!first)
            printer->newPage();
        first = false;
        painter.save();
        painter.translate(m_printArea.topLeft());
        painter.scale(m_scale, m_scale);
        const QRectF clip(0, (n - 1) * page.height(), page.width(), page.height());
        painter.setClipRect(QRectF(QPointF(0, 0), page));
        painter.translate(0, -clip.top());
        QAbstractTextDocumentLayout::PaintContext ctx;
        ctx.clip = clip;
        ctx.palette.setColor(QPalette::Text, Qt::black);
        m_doc->documentLayout()->draw(&painter, ctx);
        paintBlockDecorations(&painter, m_doc.get(), clip);
        painter.restore();
        if (m_hook) {
            PageContext pc;
            pc.painter = &painter;
            pc.pageNumber = n;
            pc.pageCount = m_pageCount;
            pc.pageRect = m_pageRect;
            pc.printArea = m_printArea;
            pc.preview = preview;
            painter.save();
            m_hook(pc);
            painter.restore();
        }
    }
    return painter.end();
}

void connectPreview(QPrintPreviewWidget* preview, Paginator* paginator) {
    QObject::connect(preview, &QPrintPreviewWidget::paintRequested, preview, [paginator](QPrinter* printer) {
        paginator->format(printer);
        paginator->print(printer, true);
    });
}

QString expandHeaderFooterMacros(const QString& text, int page, int pageCount) {
    QString s = text;
    const QLocale locale = QLocale::system();
    const std::pair<QString, QString> macros[] = {
        {QStringLiteral("&p"), QString::number(page)},
        {QStringLiteral("&P"), QString::number(pageCount)},
        {QStringLiteral("&d"), locale.toString(QDate::currentDate(), QLocale::ShortFormat)},
        {QStringLiteral("&t"), locale.toString(QTime::currentTime(), QLocale::LongFormat)},
    };
    for (const auto& [macro, value] : macros) {
        // Searching on after each value keeps a value that contains a macro from looping.
        qsizetype from = 0;
        for (qsizetype i; (i = s.indexOf(macro, from, Qt::CaseSensitive)) >= 0;) {
            s.replace(i, macro.size(), value);
            from = i + value.size();
        }
    }
    return s;
}

void drawHeaderFooter(const PageContext& page, const HeaderFooter& band, bool header) {
    if (band.text.isEmpty() || (!band.onFirstPage && page.pageNumber == 1))
        return;
    Qt::Alignment h;
    if (band.alignment == QLatin1String("Left"))
        h = Qt::AlignLeft;
    else if (band.alignment == QLatin1String("Center"))
        h = Qt::AlignHCenter;
    else if (band.alignment == QLatin1String("Right"))
        h = Qt::AlignRight;
    else
        return;
    QPainter* p = page.painter;
    const QString text = expandHeaderFooterMacros(band.text, page.pageNumber, page.pageCount);
    p->save();
    p->setFont(QFont(band.font, p->device()));
    p->setBrush(Qt::NoBrush);
    p->setPen(Qt::black);
    const double hgt = QFontMetricsF(p->font(), p->device()).height();
    const QRectF r = header
                         ? QRectF(page.printArea.left(), page.printArea.top() - hgt - 10, page.printArea.width(), hgt)
                         : QRectF(page.printArea.left(), page.printArea.bottom() + 10, page.printArea.width(), hgt);
    p->drawText(r, int(h | Qt::AlignVCenter | Qt::TextSingleLine), text);
    p->restore();
}

} // namespace qv::rt
