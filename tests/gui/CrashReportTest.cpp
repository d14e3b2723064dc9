// The crash-report layer: a crashing process leaves its report, and the
// install calls report misuse instead of stacking handlers.
#include "GuiTestSupport.h"

#include "app/CrashReport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {

TEST(CrashReport, CrashingProcessLeavesAReportAndStillEndsByItsSignal)
{
#if defined(__SANITIZE_ADDRESS__)
    // AddressSanitizer takes SIGSEGV for itself and ends the child with an
    // exit code, so the handler under test never runs.
    GTEST_SKIP() << "not meaningful under AddressSanitizer";
#endif
    WorkFolder work;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VANTREL_GUI_CHILD"), QStringLiteral("crash"));
    child.setProcessEnvironment(env);
    child.setWorkingDirectory(work.path());
    child.start(QCoreApplication::applicationFilePath(), {});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    const QFileInfoList reports =
        QDir(work.path(QStringLiteral("dump_report"))).entryInfoList(QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    QFile file(reports[0].absoluteFilePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString report = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(report.contains(QStringLiteral("Application: Corvane"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("Version: V1.0.0")));
    EXPECT_TRUE(report.contains(QStringLiteral("Signal: %1").arg(SIGSEGV)));
    EXPECT_TRUE(report.contains(QStringLiteral("Backtrace:")));
    EXPECT_GT(report.count(u'\n'), 6); // frames follow
}

TEST(CrashReport, InstallCallsReportMisuse)
{
    char16_t message[256];
    EXPECT_NE(crUninstall(), 0);
    EXPECT_NE(crInstall(nullptr), 0);
    CR_INSTALL_INFOW info;
    info.cb = 3;
    EXPECT_NE(crInstall(&info), 0);
    crGetLastErrorMsg(message, 256);
    EXPECT_TRUE(QString::fromUtf16(message).contains(QStringLiteral("size")));

    info.cb = sizeof(info);
    EXPECT_EQ(crInstall(&info), 0);
    EXPECT_NE(crInstall(&info), 0);
    crGetLastErrorMsg(message, 8);
    EXPECT_EQ(QString::fromUtf16(message).size(), 7); // cut to the buffer
    EXPECT_EQ(crUninstall(), 0);
    EXPECT_NE(crUninstall(), 0);
}

} // namespace
