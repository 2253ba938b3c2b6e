// Writes through the registry layer for the crash and concurrency tests.
//   registry_child crash <file>                 writes forever (until killed); prints "ready" after its first step
//   registry_child writer <file> <prefix> <n>   writes n distinct values and a subkey of its own, then exits
#include "platform/registry/Registry.h"

#include <QByteArray>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Self-checking, and a different length at every step, so a torn file cannot pass for a whole one.
QByteArray crashPayload(int step) {
    QByteArray bytes(2000 + (step * 7919) % 30000, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((step * 31 + i * 7) & 0xff);
    std::memcpy(bytes.data(), &step, sizeof step);
    return bytes;
}

int crash(const QString& file) {
    qv::Registry reg(file);
    if (!reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\Crash"), true))
        return 2;
    int step = reg.valueExists(QStringLiteral("Step")) ? reg.readInteger(QStringLiteral("Step")) : 0;
    for (bool first = true;; first = false) {
        ++step;
        // One step is three writes: the blob, the odd marker, then the step that commits them.
        reg.writeBinaryData(QStringLiteral("Blob"), crashPayload(step));
        if (step % 2)
            reg.writeString(QStringLiteral("Odd"), QStringLiteral("step \"%1\"\nis odd").arg(step));
        else
            reg.deleteValue(QStringLiteral("Odd"));
        reg.writeInteger(QStringLiteral("Step"), step);
        if (first) {
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
        }
    }
}

int writer(const QString& file, const QString& prefix, int count) {
    qv::Registry reg(file);
    if (!reg.openKey(QStringLiteral("\\Software\\Velmora\\Quorvel\\Shared"), true))
        return 2;
    for (int i = 0; i < count; ++i)
        reg.writeInteger(QStringLiteral("%1_%2").arg(prefix).arg(i), i);
    return reg.openKey(prefix, true) ? 0 : 3;
}

} // namespace

int main(int argc, char** argv) {
    try {
        if (argc == 3 && std::strcmp(argv[1], "crash") == 0)
            return crash(QString::fromLocal8Bit(argv[2]));
        if (argc == 5 && std::strcmp(argv[1], "writer") == 0)
            return writer(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
    } catch (const qv::RegistryError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::fprintf(stderr, "usage: registry_child crash <file> | writer <file> <prefix> <count>\n");
    return 64;
}
