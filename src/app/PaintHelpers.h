#pragma once

#include "platform/core/Colors.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMargins>
#include <QPixmap>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class QFont;
class QPainter;
class QWidget;

// Drawing shared by the windows that paint parts of themselves in the current colour scheme.
// Rectangles are Qt rectangles; where a band is filled row by row it covers exactly the
// rectangle's pixels. Lines are drawn from their first point up to, not including, the second.

// Shortens the text with "..." until it fits, dropping whole grapheme clusters from its end; at least
// one cluster stays before the dots. The cost follows the box's width, not the text's length.
// What comes out is always one line that leaves the text after it alone: line breaks, tabs and other
// controls stand as spaces (and so take room), a cluster of more than 32 characters (a letter under a
// pile of marks) is cut there with "...", and direction controls left open are closed before the
// dots, or at the end, and before each line break.
QString FitTextToWidth(const QString& Text, const QFont& Font, int MaxWidth);
QString FitTextToWidth(const QString& Text, const QPainter& Canvas, int MaxWidth);
// Whether FitTextToWidth shortens the text, rather than only showing it on one line.
bool TextIsCutToWidth(const QString& Text, const QFont& Font, int MaxWidth);

// What a tooltip shows of a stored value: one line as FitTextToWidth gives it, shortened at a
// cluster's end with "..." to about eighty characters' width and never more than half the screen
// Widget is on, so that a long value neither spans the screen nor costs its length.
QString FitToolTipText(const QString& Text, const QWidget* Widget);
// Shows Line (what FitToolTipText gave) as Widget's tooltip over Rect, in Widget's coordinates: its
// characters as they are, on one line, line breaks shown as spaces. An empty line hides the tooltip.
void ShowToolTipLine(const QPoint& GlobalPos, const QString& Line, QWidget* Widget, const QRect& Rect);

// Row by row (vertical) or column by column; each channel is From - (From - To) * i / n, so the
// last step stops one short of To.
void GradientFillRect(QPainter& Canvas, const QRect& Rect, TColor From, TColor To, bool Vertical);

// A line from (x1, y1) towards (x2, y2), one pixel wide, without the end point.
void DrawLineTo(QPainter& Canvas, int X1, int Y1, int X2, int Y2, const QColor& Color);

// The navigation panel's caption: the "NavPane/Caption" element with the hint text.
void DrawNavPaneCaption(QPainter& Canvas, const QRect& Client, const QString& Hint, const QFont& Font);
// The pin button inside the caption: the caption continued behind it, the button element and the
// pin glyph (upright while the panel is pinned).
void DrawSkinButton(QPainter& ButtonCanvas, const QSize& CaptionSize, const QSize& ButtonSize, bool Hot, bool Pressed,
                    bool Pinned);
// Where the pin button stands in the caption: the larger half of the free height from the top and
// the right.
QPoint SkinButtonPosition(const QSize& CaptionSize, const QSize& ButtonSize);
void DrawPinGlyph(QPainter& Canvas, const QRect& Rect, const QColor& Color, bool Pinned);

// The date header band of the navigation panel, in the palette's colours.
void DrawHeaderBand(QPainter& Canvas, const QRect& Rect, bool Gradient, bool Hot, const QString& Text,
                    bool ArrowAtRight, bool ChevronsUp, const QFont& Font);
// The text rectangle DrawHeaderBand uses.
QRect HeaderBandTextRect(const QRect& Rect, bool ArrowAtRight);

// One item of the line-width list: item i shows a bar i + 1 pixels high.
void DrawLineSample(QPainter& Canvas, int Index, const QRect& Rect, bool Selected, const QColor& FontColor);

// A page header of the Options dialog: gradient, frame, bold hint text and its picture.
void DrawOptionsHeader(QPainter& Canvas, const QRect& Client, const QString& Hint, const QFont& Font,
                       const QPixmap& Image);

// The borderless day list's caption and frame. Returns the margins the list's grid must keep
// (left, caption height, right, bottom) so the frame shows.
QMargins DrawSkinnedWindowFrame(QPainter& Canvas, const QSize& Window, int CaptionHeight, const QString& Caption,
                                const QFont& Font, int CloseBoxWidth);
// The close button of that list: nothing under native colours (returns an empty rectangle);
// otherwise draws it and returns where it stands in the window.
QRect DrawCloseButton(QPainter& Canvas, const QSize& Window, int DockTopMargin, int DockRightMargin, bool Hot,
                      bool Pressed);

// The notes preview bands, in fixed colours in every scheme.
void PaintPreviewCaptionBand(QPainter& Canvas, const QRect& Client);
void PaintPreviewLowerBand(QPainter& Canvas, const QRect& Client);

// A sub-tab header: Tag 0 normal, 1 pressed (active), 2 hot; any other tag draws only the text.
void DrawTabHeader(QPainter& Canvas, const QRect& Client, int Tag, const QString& Hint, const QFont& Font,
                   const QColor& CurrentTextColor);

// The calendar-area box over the Options preview: the preview under it, outline, eight handles
// and its label. BoxPos is the box's position relative to the preview image.
void DrawCalendarAreaBox(QPainter& Canvas, const QSize& Box, const QPoint& BoxPos, const QImage& PreviewTint,
                         const QString& Hint, const QFont& Font);
