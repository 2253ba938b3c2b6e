#pragma once

#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QRectF>
#include <QString>
#include <QTextOption>

#include <functional>
#include <memory>

class QPainter;
class QPrintPreviewWidget;
class QPrinter;
class QTextDocument;

namespace qv::rt {

// One page being drawn: the painter is in device pixels of the printer, pageRect is the whole page and
// printArea the page inside the margins (both in those pixels).
struct PageContext {
    QPainter* painter = nullptr;
    int pageNumber = 1; // from 1
    int pageCount = 0;
    QRectF pageRect;
    QRectF printArea;
    bool preview = false;
};
using PageHook = std::function<void(const PageContext&)>;

// Lays a copy of a document out on the pages of a printer and paints them. The copy is made when the
// paginator is created (or reset), so the source can change or go while pages are drawn. The page size
// is set on the copy before anything else, so Qt neither re-lays it out nor adds page numbers.
class Paginator {
public:
    Paginator();
    ~Paginator();

    // Margins in millimetres (left, top, right, bottom).
    void setMarginsMm(const QMarginsF& mm) { m_marginsMm = mm; }
    QMarginsF marginsMm() const { return m_marginsMm; }
    // Called for every page after its content, with the painter in page coordinates.
    void setPageHook(PageHook hook) { m_hook = std::move(hook); }

    void setDocument(const QTextDocument* doc);
    // Formats for the printer's page; returns the page count (0 when there is nothing or no page). The
    // document is laid out again only when the paper, the resolution or the margins changed.
    int format(QPrinter* printer);
    int pageCount() const { return m_pageCount; }
    // Where pages 2, 3, ... begin after format(): positions in the document as it was given, each at the
    // start of a line, for the editor's soft page-break marks.
    QList<int> pageStarts() const;
    // Paints the pages in the printer's page range (all when none is set). False when the printer
    // could not start or nothing was formatted.
    bool print(QPrinter* printer, bool preview = false);

private:
    std::unique_ptr<QTextDocument> m_doc;
    QTextOption::WrapMode m_wrapMode = QTextOption::WrapAtWordBoundaryOrAnywhere; // the copy's own
    QMarginsF m_marginsMm{20, 20, 20, 20};
    PageHook m_hook;
    int m_pageCount = 0;
    QRectF m_printArea; // in printer pixels, relative to the paper
    QRectF m_pageRect;
    double m_scale = 1;
    // What the current pages were laid out for.
    double m_formattedDpi = 0;
    QMarginsF m_formattedMarginsMm;
};

// Lets a preview widget draw the paginator's pages, page hook included, so preview and printout agree.
// The paginator must live as long as the preview.
void connectPreview(QPrintPreviewWidget* preview, Paginator* paginator);

// Header and footer text: "&p" page, "&P" pages, "&d" short date, "&t" long time, replaced in that order,
// each first occurrence again until none is left.
QString expandHeaderFooterMacros(const QString& text, int page, int pageCount);

struct HeaderFooter {
    QString text;
    QString alignment = QStringLiteral("Center"); // "Left", "Center" or "Right" (exactly); others draw nothing
    QFont font;
    bool onFirstPage = true;
};
// Draws a header (above the print area, 10 device units off it) or a footer (below) for a page.
void drawHeaderFooter(const PageContext& page, const HeaderFooter& band, bool header);

} // namespace qv::rt
