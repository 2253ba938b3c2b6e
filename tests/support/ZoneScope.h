#pragma once

// The process's local time zone for a scope: the C library reads TZ again on tzset(), and local
// QDateTime conversions go through it.

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace qv::test {

class ZoneScope {
public:
    explicit ZoneScope(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ")) {
        qputenv("TZ", zone);
        tzset();
    }
    ~ZoneScope() {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ZoneScope(const ZoneScope&) = delete;
    ZoneScope& operator=(const ZoneScope&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace qv::test
