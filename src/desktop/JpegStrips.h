#pragma once

#include <QImage>
#include <QString>

// Decodes a large baseline colour JPEG at 1/denom of its size on two threads: one decodes the top
// rows while the other skips them (reading their codes, not drawing them) and decodes the rest. The
// picture is the one a single decode gives, pixel for pixel, in RGB32. A null image means the file
// is not one this takes (progressive, not YCbCr, small, damaged, over maxBytes decoded): the caller
// reads it the usual way, and reports what that finds.
QImage decodeJpegInStrips(const QString& path, int denom, qint64 maxBytes);
