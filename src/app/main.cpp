// Vantrel: viewer and editor of HMI data-record files.
#include "app/CMainFrame.h"
#include "app/CVantrelApp.h"

#include <QApplication>
#include <QCommandLineParser>

int main(int argc, char** argv)
{
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantrel"));
    QApplication::setApplicationVersion(QStringLiteral(VANTREL_VERSION));

    // Files named on the command line open as they would from File > Open
    // ("vantrel a.db b.db", or a file manager's "Open with"). Qt's own
    // options are gone from the arguments by now.
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Viewer and editor of HMI data-record files."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("files"), QStringLiteral("Data-record files to open."),
                                 QStringLiteral("[files...]"));
    parser.process(qtApp);

    CVantrelApp app;
    if (!app.InitInstance()) {
        delete app.mainFrame();
        app.ExitInstance();
        // A failed start is not a success: scripts and desktop launchers
        // see it in the exit status.
        return 1;
    }
    app.openFiles(parser.positionalArguments());
    const int result = qtApp.exec();
    delete app.mainFrame();
    app.ExitInstance();
    return result;
}
