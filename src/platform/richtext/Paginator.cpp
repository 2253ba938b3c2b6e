#include "platform/richtext/Paginator.h"

#include "platform/richtext/RichText.h"

#include <QAbstractTextDocumentLayout>
#include <QDate>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTextDocument>
#include <QTextOption>
#include <QTime>

namespace qv::rt {

namespace {
// Sizes in a document are pixels at 96 dpi; pages scale them to the printer's resolution.
constexpr double DocumentDpi = 96;

// Word wrapping tries the rest of a paragraph that has no place to break whole before each line it
// breaks anywhere, so such a paragraph costs its length times its lines; below this many characters
// that costs less than the second layout needed when the document turns out to want word wrapping.
constexpr int LongUnbrokenParagraph = 10000;

// A paragraph this long is taken apart for shaping in time that shows when it is done for every page.
constexpr int LongParagraph = 4096;

// Whether word wrapping may end a line of this text anywhere but at its end: at a place the Unicode
// line breaking allows, at a blank, tab or object, or in a script whose breaks Qt finds by dictionary.
// Blanks at the very end only trail the last line.
bool hasBreakOpportunity(const QString& text) {
    QStringView body(text);
    while (!body.isEmpty() && body.back() == u' ')
        body.chop(1);
    for (const QChar c : body) {
        if (c.isSpace() || c == QChar::ObjectReplacementCharacter)
            return true;
        if (c.script() >= QChar::Script_Devanagari && c.script() <= QChar::Script_Khmer)
            return true;
    }
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, body);
    const qsizetype first = breaks.toNextBoundary();
    return first >= 0 && first < body.size();
}

bool hasLongUnbrokenParagraph(const QTextDocument& doc) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.length() > LongUnbrokenParagraph && !hasBreakOpportunity(b.text()))
            return true;
    return false;
}

// Whether word wrapping would lay the document out line for line as breaking anywhere did. It does
// where only paragraphs without a place to break take more than a line, except that it keeps the rest
// of such a paragraph on one line when it fits whole, and gives each line the tallest font of the
// rest of its paragraph.
bool wrapsAsWords(const QTextDocument& doc) {
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout* layout = b.layout();
        const int lines = layout ? layout->lineCount() : 0;
        if (!b.isVisible() || lines <= 1)
            continue;
        if (hasBreakOpportunity(b.text()))
            return false;
        const QTextLine last = layout->lineAt(lines - 1);
        double rest = last.naturalTextWidth();
        for (int i = lines - 2; i >= 0; --i) {
            const QTextLine line = layout->lineAt(i);
            rest += line.horizontalAdvance();
            if (rest <= line.width() || line.ascent() != last.ascent() || line.descent() != last.descent() ||
                line.leading() != last.leading())
                return false;
        }
    }
    return true;
}
} // namespace

Paginator::Paginator() = default;
Paginator::~Paginator() = default;

void Paginator::setDocument(const QTextDocument* doc) {
    m_doc = std::make_unique<QTextDocument>();
    if (doc)
        copyDocument(m_doc.get(), doc);
    m_wrapMode = m_doc->defaultTextOption().wrapMode();
    m_pageCount = 0;
}

int Paginator::format(QPrinter* printer) {
    if (!m_doc || !printer) {
        m_pageCount = 0;
        return 0;
    }
    printer->setFullPage(true);
    const double dpi = printer->resolution();
    // The same document on the same paper is laid out already: a preview asks again for each of its
    // updates, after the report was laid out for its page count.
    if (m_pageCount > 0 && m_pageRect == printer->paperRect(QPrinter::DevicePixel) && m_formattedDpi == dpi &&
        m_formattedMarginsMm == m_marginsMm)
        return m_pageCount;
    m_pageCount = 0;
    m_pageRect = printer->paperRect(QPrinter::DevicePixel);
    m_formattedDpi = dpi;
    m_formattedMarginsMm = m_marginsMm;
    const double k = dpi / 25.4;
    m_printArea = m_pageRect.adjusted(m_marginsMm.left() * k, m_marginsMm.top() * k, -m_marginsMm.right() * k,
                                      -m_marginsMm.bottom() * k);
    if (m_printArea.width() <= 0 || m_printArea.height() <= 0)
        return 0;
    m_scale = dpi / DocumentDpi;
    // The page size and the wrapping go on before anything lays the document out, and a copy formatted
    // before is laid out once for both.
    m_doc->setLayoutEnabled(false);
    m_doc->setPageSize(QSizeF(m_printArea.width() / m_scale, m_printArea.height() / m_scale));
    // A long paragraph without a place to break is laid out breaking anywhere, as word wrapping ends up
    // breaking it line by line, without trying the rest of it whole first. Word wrapping stays wherever
    // the result would differ.
    QTextOption wrapping = m_doc->defaultTextOption();
    const bool anywhere = m_wrapMode == QTextOption::WrapAtWordBoundaryOrAnywhere && hasLongUnbrokenParagraph(*m_doc);
    wrapping.setWrapMode(anywhere ? QTextOption::WrapAnywhere : m_wrapMode);
    m_doc->setDefaultTextOption(wrapping);
    registerObjectHandlers(m_doc.get());
    m_doc->setLayoutEnabled(true);
    m_pageCount = m_doc->pageCount();
    if (anywhere && !wrapsAsWords(*m_doc)) {
        wrapping.setWrapMode(m_wrapMode);
        m_doc->setDefaultTextOption(wrapping);
        m_pageCount = m_doc->pageCount();
    }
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
    // Qt lets a paragraph's shaped text go after each page it draws, and takes the whole paragraph apart
    // again for the next: a paragraph over many pages keeps it while they are printed.
    QList<QTextLayout*> kept;
    for (QTextBlock b = m_doc->begin(); b.isValid(); b = b.next())
        if (QTextLayout* lines = b.layout(); lines && b.length() > LongParagraph && !lines->cacheEnabled()) {
            lines->setCacheEnabled(true);
            kept.append(lines);
        }
    const auto release = qScopeGuard([&kept] {
        for (QTextLayout* lines : kept)
            lines->setCacheEnabled(false);
    });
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
        paintBlockDecorations(&painter, m_doc.get(), clip, true);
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
