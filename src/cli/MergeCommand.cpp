/*
 * Carries out the merge command: checks that FILE is a file and OUTPUT_FOLDER a folder, builds
 * absolute MergePaths from them, and runs runMerge under an InterruptGuard with a Progress bar
 * whose callback also carries the cancel. The outcome's message key picks the failure line; on
 * success each skipped file goes to stderr, then the output path and the merged and skipped counts
 * go to standard output.
 */
#include "cli/MergeCommand.h"

#include "cli/CliSupport.h"
#include "merge/MergeFiles.h"

#include <QDir>
#include <QFileInfo>

int runMergeCommand(const QStringList& args)
{
    if (args.size() != 2)
        return cli::usage(QStringLiteral("merge takes FILE OUTPUT_FOLDER"));
    // merge takes no options, so any "--" word is refused.
    for (const QString& arg : args) {
        if (arg.startsWith(QLatin1String("--")))
            return cli::usage(QStringLiteral("merge: unknown option %1").arg(arg));
    }

    // Absolute paths, so that a bare file name still has a folder whose
    // name is the series name.
    const QFileInfo file(args.at(0));
    const QFileInfo folder(args.at(1));
    if (!file.isFile())
        return cli::fail(args.at(0), QStringLiteral("no such file"));
    if (!folder.isDir())
        return cli::fail(args.at(1), QStringLiteral("no such folder"));

    MergePaths paths;
    paths.chosenFile = QDir::cleanPath(file.absoluteFilePath());
    // The folder searched for the series comes from the chosen file, not from the output folder.
    paths.sourceFolder = sourceFolderOf(paths.chosenFile);
    paths.outputFolder = QDir::cleanPath(folder.absoluteFilePath());
    paths.outputPath = paths.outputFolder;

    cli::InterruptGuard guard;
    cli::Progress progress(QStringLiteral("merging"));
    const MergeOutcome outcome = runMerge(paths, [&progress](int done, int total) {
        progress.update(done, total);
        return !cli::InterruptGuard::interrupted();
    });
    // Checked before the message key, so an interrupted run reports "cancelled" whatever the key
    // says.
    if (outcome.cancelled)
        return cli::fail(paths.outputFolder, QStringLiteral("cancelled"));

    switch (outcome.messageKey) {
    case MergeDlgKey::Done:
        break;
    case MergeDlgKey::SourceIsRoot:
        return cli::fail(args.at(0), QStringLiteral("files at the root of a file system cannot be merged"));
    case MergeDlgKey::NoSeriesFiles:
        return cli::fail(paths.sourceFolder,
                         QStringLiteral("no data-record files to merge were found (%1_<number>.db)")
                             .arg(QFileInfo(paths.sourceFolder).fileName()));
    case MergeDlgKey::NoSourceFile:
    case MergeDlgKey::NoOutputFolder:
        return cli::fail(args.at(0), QStringLiteral("no file or output folder to merge"));
    default:
        // Any other key reports outcome.text under the path that failed, or under FILE when none
        // is named.
        return cli::fail(outcome.failedPath.isEmpty() ? args.at(0) : outcome.failedPath, outcome.text);
    }

    // Each file left out, and why: a merge that quietly dropped a locked
    // or damaged file of the series would look complete.
    for (const SkippedFile& file : outcome.skipped)
        std::fprintf(stderr, "vantrel-cli: %s: skipped: %s\n", file.path.toLocal8Bit().constData(),
                     file.reason.toLocal8Bit().constData());
    cli::out(outcome.outputPath);
    cli::out(QStringLiteral("merged: %1").arg(outcome.mergedFiles));
    cli::out(QStringLiteral("skipped: %1").arg(outcome.skipped.size()));
    // If standard output fails, the merged file is removed, since its path never reached the
    // caller.
    return cli::finishOutput(outcome.outputPath) ? cli::Ok : cli::Failed;
}
