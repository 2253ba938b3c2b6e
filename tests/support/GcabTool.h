#pragma once

#include "TestEnvironment.h"

#include <QDir>
#include <QProcess>
#include <QString>

namespace qv::test {

// The cabinet unpacked into folder (made when missing) by the gcab tool, another reader than ours:
// empty when it succeeded, else what it said.
inline QString extractWithGcabTool(const QString& cabinet, const QString& folder) {
    QDir().mkpath(folder);
    QProcess gcab;
    gcab.setWorkingDirectory(folder);
    gcab.start(QStringLiteral("gcab"), {QStringLiteral("-x"), cabinet});
    if (!gcab.waitForFinished(kProgramWaitMs))
        return QStringLiteral("gcab did not end");
    if (gcab.exitStatus() != QProcess::NormalExit || gcab.exitCode() != 0)
        return QStringLiteral("gcab failed: ") + QString::fromLocal8Bit(gcab.readAllStandardError());
    return {};
}

} // namespace qv::test
