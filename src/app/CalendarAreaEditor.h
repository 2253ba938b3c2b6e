#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

class TOptionsFrm;

// Moving and resizing the calendar-area box over the Options preview with the mouse.

// The handle zone under a point of the box ("LU", "MU", "RU", "ML", "MR", "LD", "MD", "RD"), or
// an empty text for the interior.
QString CalendarAreaHandleAt(const QPoint& Point, const QSize& Box);
// The cursor a zone shows.
Qt::CursorShape CalendarAreaCursor(const QString& Handle);

// One drag step: the box's new rectangle in the preview panel. Cursor is the box's current
// cursor (set by the last hover), Handle the zone pressed; Mouse and Start are in box
// coordinates; StartSize is the box's size at the press. A cursor that is not one of the zone
// cursors leaves the box as it is.
QRect CalendarAreaDragStep(const QRect& Box, const QPoint& Mouse, Qt::CursorShape Cursor, const QString& Handle,
                           const QPoint& Start, const QSize& StartSize, const QSize& Panel, const QSize& Minimum);
// Whether a drag with this cursor counts as a change (enables Apply).
bool CalendarAreaCursorDrags(Qt::CursorShape Cursor);

// Gives the Options dialog's CalendarAreaPB its mouse handling and painting.
void InstallCalendarAreaEditor(TOptionsFrm* Form);
