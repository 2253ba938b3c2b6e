#include "app/IdleTrim.h"

#include "app/Services.h"

#include <QAbstractEventDispatcher>
#include <QFile>

#include <utility>

#include <malloc.h>
#include <unistd.h>

namespace qv::app {

namespace {

// Less than this is not worth a walk over the heap.
constexpr qint64 kWorthTrimming = qint64(1) << 20;

} // namespace

IdleTrim::IdleTrim(QObject* parent, int quietMs) : QObject(parent) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(quietMs);
    connect(&m_timer, &QTimer::timeout, this, &IdleTrim::quiet);
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance())
        connect(d, &QAbstractEventDispatcher::aboutToBlock, this, &IdleTrim::busy);
}

qint64 IdleTrim::residentBytes() {
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.read(128).split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

void IdleTrim::busy() {
    // The loop waits again after some work: wait for it to stay quiet. Our own wake-up is no work.
    if (std::exchange(m_ownWakeup, false))
        return;
    m_timer.start();
}

void IdleTrim::quiet() {
    m_ownWakeup = true;
    if (DesktopServices* d = desktop())
        d->ReleaseIdleMemory();
    if (residentBytes() < m_after + kWorthTrimming)
        return;
    malloc_trim(0);
    ++m_trims;
    m_after = residentBytes();
}

} // namespace qv::app
