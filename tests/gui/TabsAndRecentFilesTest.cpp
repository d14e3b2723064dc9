// The tabs of open files and the recent-file list as a user meets them.
#include "DocumentFixture.h"

#include "docview/CMDIChildWnd.h"

#include <QAction>
#include <QMenu>

#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

class TabsAndRecentFilesTest : public DocumentFixture
{
};

// Closing a file used to leave the other files as small windows with title
// bars of their own, whichever tab was chosen after it.
TEST_F(TabsAndRecentFilesTest, ClosingOneFileLeavesTheOthersMaximisedTabs)
{
    std::vector<CVantrelDoc*> docs;
    for (int i = 0; i < 3; ++i)
        docs.push_back(open(sample(QStringLiteral("tab%1.db").arg(i), SampleOptions::Samples, 10)));
    frame->show();
    // The file in front closes; the one that comes to the front and every
    // tab chosen afterwards is maximised.
    close(docs[2]);
    const QList<QMdiSubWindow*> windows = frame->mdiArea()->subWindowList();
    ASSERT_EQ(windows.size(), 2);
    for (QMdiSubWindow* window : windows) {
        frame->mdiArea()->setActiveSubWindow(window);
        EXPECT_TRUE(window->isMaximized()) << window->windowTitle().toStdString();
    }
    frame->hide();
}

// Choosing a file from File > Recent Files crashed: the list changed under
// the entry being triggered, and the path taken from it named another file.
TEST_F(TabsAndRecentFilesTest, EachRecentFileOpensItselfFromTheMenu)
{
    const QStringList paths = {sample(QStringLiteral("a.db"), SampleOptions::Samples, 5),
                               sample(QStringLiteral("b.db"), SampleOptions::Alarms, 5),
                               sample(QStringLiteral("c.db"), SampleOptions::OperationLogs, 5)};
    for (const QString& path : paths)
        close(open(path));
    for (int entry : {0, 2, 1, 0}) {
        const QString expected = app->recentFileList().files().value(entry);
        app->recentFilesMenu()->actions().value(entry)->trigger();
        flushDeferredDeletes();
        CVantrelDoc* doc = findDocument(expected);
        ASSERT_NE(doc, nullptr) << expected.toStdString();
        EXPECT_EQ(app->documents().size(), 1u);
        EXPECT_EQ(app->recentFileList().files().value(0), expected);
        EXPECT_EQ(app->recentFilesMenu()->actions().size(), 3);
        close(doc);
    }
}

// On exit with several changed files the question about keeping the
// changes stood over whichever file was in front.
TEST_F(TabsAndRecentFilesTest, TheCloseQuestionShowsTheFileItIsAbout)
{
    std::vector<CVantrelDoc*> docs;
    for (int i = 0; i < 3; ++i)
        docs.push_back(open(sample(QStringLiteral("changed%1.db").arg(i), SampleOptions::Samples, 10)));
    frame->show();
    for (CVantrelDoc* doc : {docs[0], docs[1]})
        ASSERT_EQ(doc->addRecord(), CVantrelDoc::Edited);
    ASSERT_EQ(frame->GetActiveDocument(), docs[2]);
    QStringList inFront;
    const uilib::MessageResponder previous = uilib::setMessageResponder([&](const uilib::MessageRequest&) {
        CDocument* active = frame->GetActiveDocument();
        inFront << (active ? active->GetTitle() : QString());
        return KeepTheChanges;
    });
    EXPECT_TRUE(frame->close());
    uilib::setMessageResponder(previous);
    flushDeferredDeletes();
    EXPECT_EQ(inFront, (QStringList{QStringLiteral("changed0.db"), QStringLiteral("changed1.db")}));
    frame->hide();
}

} // namespace
