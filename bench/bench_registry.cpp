#include "platform/registry/Registry.h"
#include "platform/registry/RegistryFormat.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "RatioReporter.h"

namespace {

const QString kOptions = QStringLiteral("\\Software\\Velmora\\Quorvel\\Options");
constexpr int kValues = 300; // about what the options key holds

// A file shaped like the program's: one big options key of mixed values.
QString makeFile(const QTemporaryDir& dir) {
    const QString path = dir.path() + QStringLiteral("/registry.reg");
    QString text = QStringLiteral("Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER%1]\n").arg(kOptions);
    for (int i = 0; i < kValues; ++i) {
        if (i % 3 == 0)
            text += QStringLiteral("\"Setting%1\"=dword:%2\n").arg(i).arg(i, 8, 16, QLatin1Char('0'));
        else if (i % 3 == 1)
            text += QStringLiteral("\"Setting%1\"=\"some text of value %1\"\n").arg(i);
        else
            text += QStringLiteral("\"Setting%1\"=hex:00,00,00,00,18,f9,e5,40\n").arg(i);
    }
    text += u'\n';
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text.toUtf8());
    return path;
}

} // namespace

// Start-up: a fresh registry object per group of settings, hundreds of reads from an unchanged file.
static void BM_StartupReads(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = makeFile(dir);
    for (auto _ : state) {
        qv::Registry reg(path);
        reg.openKeyReadOnly(kOptions);
        for (int i = 0; i < kValues; i += 3)
            benchmark::DoNotOptimize(reg.readInteger(QStringLiteral("Setting%1").arg(i)));
    }
    state.SetItemsProcessed(state.iterations() * (kValues / 3));
}
BENCHMARK(BM_StartupReads);

// The cost of the first read after another process changed the file.
static void BM_ParseFile(benchmark::State& state) {
    QTemporaryDir dir;
    QFile f(makeFile(dir));
    f.open(QIODevice::ReadOnly);
    const QByteArray text = f.readAll();
    for (auto _ : state)
        benchmark::DoNotOptimize(qv::parseRegistry(text));
    state.SetBytesProcessed(state.iterations() * text.size());
}
BENCHMARK(BM_ParseFile);

// One locked read-modify-write with its flushes; dominated by the file system's fsync.
static void BM_WriteInteger(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = makeFile(dir);
    qv::Registry reg(path);
    reg.openKey(kOptions, false);
    int n = 0;
    for (auto _ : state)
        reg.writeInteger(QStringLiteral("Setting0"), ++n);
}
BENCHMARK(BM_WriteInteger)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    return benchgoal::mainWithoutGoals(argc, argv);
}
