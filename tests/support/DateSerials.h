#pragma once

// Local wall-clock times as the date serials the storage and the database keep.

#include "platform/core/DateSerial.h"

#include <QDateTime>

namespace qv::test {

inline double at(int y, int m, int d, int h = 0, int min = 0, int s = 0) {
    return qv::toDateSerial(QDateTime(QDate(y, m, d), QTime(h, min, s)));
}

inline double at(const QDate& day, int h = 0, int min = 0, int s = 0) {
    return qv::toDateSerial(QDateTime(day, QTime(h, min, s)));
}

} // namespace qv::test
