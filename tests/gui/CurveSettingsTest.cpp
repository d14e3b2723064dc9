// The curve settings command and dialog, and the line type picker, driven
// through the dialog and message seams: what the dialog shows, the order of
// its range checks, the LineSet section it writes, and what reaches the
// document and the curve view on OK and on Cancel.
#include "DocumentFixture.h"

#include "curves/CCurveSetDlg.h"
#include "curves/CChartLineView.h"
#include "curves/CLineSample.h"
#include "curves/CLineTypeDlg.h"
#include "chart/CurveColours.h"
#include "common/TestFiles.h"
#include "docview/CommandIds.h"
#include "util/ProfileFile.h"
#include "i18n/LangKeys.h"

#include <qcustomplot.h>

#include <QColorDialog>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

// Fixture for the curve settings command and its dialog, always in language 1. Each test works on
// a fresh sample file of the work folder, and the settings file that the fixture writes is rebuilt
// from lineSet. Tests that need a particular LineSet section rewrite RoruDize.ini themselves
// before they open a document, because the document reads the section when it is opened.
class CurveSettingsTest : public DocumentFixture
{
protected:
    void SetUp() override
    {
        DocumentFixture::SetUp();
        // lastSampleInterval is static, so it outlives a dialog and a test. Setting it back to -1
        // gives each test a run in which no interval has been entered yet, and several tests
        // compare against that -1.
        CCurveSetDlg::lastSampleInterval = -1;
    }
    // lineSet is never filled in these tests, so by default the file has no LineSet section at
    // all.
    QByteArray settingsFile() const override { return "[VantrelTool]\nLANGUAGEID=1\n" + lineSet; }

    // Builds a sample file of `rows` rows holding sample data and opens it. A failed open is
    // recorded as a test failure, and the null is still returned to the caller.
    CVantrelDoc* openSample(const QString& name = QStringLiteral("line.db"), int rows = 100)
    {
        CVantrelDoc* doc = open(sample(name, SampleOptions::Samples, rows));
        EXPECT_NE(doc, nullptr);
        return doc;
    }
    // Finds the first view of the document that is a curve view. It stays nullptr until the
    // DrawCurves command has made one.
    CChartLineView* curveView(CVantrelDoc* doc) const
    {
        for (CView* view : doc->views())
            if (auto* curves = qobject_cast<CChartLineView*>(view))
                return curves;
        return nullptr;
    }
    QString stored(const char* key) const
    {
        return ProfileFile(work->path(QStringLiteral("RoruDize.ini")))
            .getString(QStringLiteral("LineSet"), QString::fromLatin1(key), QStringLiteral("<none>"));
    }
    // Runs command 32876 with `fill` playing the user in the dialog.
    void runCommand(std::function<int(CCurveSetDlg&)> fill)
    {
        // While `answer` exists, the dialog that the command opens is handed to `fill`, and the
        // int it returns stands as that dialog's result. The scope ends with runCommand, so later
        // dialogs are not answered by it.
        DialogAnswer answer([&](QDialog& d) { return fill(static_cast<CCurveSetDlg&>(d)); });
        EXPECT_TRUE(frame->routeCommand(cmd::CurveSettings));
    }
    static void chooseRange(CCurveSetDlg& dialog, int index)
    {
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice.
        // Emitting it by hand runs the dialog's handler, which shows or hides the limit edits and
        // resets the unit, just as a real selection would.
        dialog.rangeCombo->setCurrentIndex(index);
        emit dialog.rangeCombo->activated(index);
    }
    static bool limitsShown(const CCurveSetDlg& dialog)
    {
        // isHidden rather than isVisible: the dialog is never shown in most tests, and isVisible
        // would then be false for every child whatever the handler did.
        return !dialog.upperEdit->isHidden() && !dialog.lowerEdit->isHidden() && !dialog.unitEdit->isHidden();
    }

    // Appended after the VantrelTool section by settingsFile.
    QByteArray lineSet;
};

TEST_F(CurveSettingsTest, ShowsTheValueColumnsAndTheStoredRange)
{
    const struct {
        const char* section;
        int selected;
        const char* upper;
        const char* lower;
        const char* unit;
    } cases[] = {
        // Without a LineSet section: automatic, the limits "0.0" and hidden.
        {"", 0, "0.0", "0.0", "0.0"},
        {"[LineSet]\nRANGETYPE=1\nRANGEMIN=-5\nRANGEMAX=250.5\nRANGEUNIT=25\n", 1, "250.5", "-5", "25"},
        {"[LineSet]\nRANGETYPE=0\nRANGEMIN=\nRANGEMAX=\nRANGEUNIT=\n", 0, "", "", ""},
    };
    // One document per case, opened after the settings file is rewritten, so the dialog starts
    // from that case's stored range.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.section);
        work->writeFile(QStringLiteral("RoruDize.ini"), QByteArray("[VantrelTool]\nLANGUAGEID=1\n") + c.section);
        CVantrelDoc* doc = openSample();
        CCurveSetDlg dialog(*doc, frame);
        // The title and the fixed-range entry (index 1 of the combo) come from the language 1
        // texts of the dialog.
        EXPECT_EQ(dialog.windowTitle(), languageText(1, langkeys::CurveSetDlg, 1));
        EXPECT_EQ(dialog.rangeCombo->currentIndex(), c.selected);
        EXPECT_EQ(dialog.rangeCombo->itemText(1), languageText(1, langkeys::CurveSetDlg, 14));
        // The three limit edits are shown exactly when the fixed range is selected.
        EXPECT_EQ(limitsShown(dialog), c.selected == 1);
        EXPECT_EQ(dialog.upperEdit->text(), QString::fromLatin1(c.upper));
        EXPECT_EQ(dialog.lowerEdit->text(), QString::fromLatin1(c.lower));
        EXPECT_EQ(dialog.unitEdit->text(), QString::fromLatin1(c.unit));
        // No interval has been entered in this run, since SetUp left lastSampleInterval at -1, and
        // the field then reads 0.
        EXPECT_EQ(dialog.intervalEdit->text(), QStringLiteral("0"));
        // Columns 2 onward: never the key or the time.
        QStringList items;
        // The sample has four value columns. The list holds them in column order, from Value1 to
        // Value4.
        for (int i = 0; i < dialog.curveListBox->count(); ++i)
            items << dialog.curveListBox->item(i)->text();
        EXPECT_EQ(items, (QStringList{QStringLiteral("Value1"), QStringLiteral("Value2"), QStringLiteral("Value3"),
                                      QStringLiteral("Value4")}));
        // Closed so that the next case opens a new document, which reads the rewritten file.
        close(doc);
    }
}

TEST_F(CurveSettingsTest, SwitchingToTheFixedRangeShowsTheLimitsAndResetsTheUnit)
{
    CVantrelDoc* doc = openSample();
    CCurveSetDlg dialog(*doc, frame);
    dialog.unitEdit->setText(QStringLiteral("7"));
    // The unit typed before the switch ("7") is replaced by "0.0" once the fixed range is chosen.
    chooseRange(dialog, 1);
    EXPECT_TRUE(limitsShown(dialog));
    EXPECT_EQ(dialog.unitEdit->text(), QStringLiteral("0.0"));
    chooseRange(dialog, 0);
    EXPECT_FALSE(limitsShown(dialog));
}

TEST_F(CurveSettingsTest, RangeChecksRunInOrderAndARefusalWritesNothing)
{
    CVantrelDoc* doc = openSample();
    const struct {
        const char* upper;
        const char* lower;
        const char* unit;
        int message; // 0: accepted
    } cases[] = {
        {"100", "10", "10", 0},
        {"100", "5", "0", 0},
        {"10", "10", "1", CurveSetInfo::LimitsOutOfOrder},
        {"10", "20", "1", CurveSetInfo::LimitsOutOfOrder},
        {"1e3", "5", "1", CurveSetInfo::UpperLimitInvalid},
        {"", "5", "1", CurveSetInfo::UpperLimitInvalid},
        {"100", "abc", "1", CurveSetInfo::LowerLimitInvalid},
        {"100", "", "1", CurveSetInfo::LowerLimitInvalid},
        {"100", "5", "-1", CurveSetInfo::UnitInvalid},
        {"100", "5", "", CurveSetInfo::UnitInvalid},
        {"100", "5", "1.", CurveSetInfo::UnitInvalid},
        // The first failing check speaks.
        {"x", "y", "-1", CurveSetInfo::UpperLimitInvalid},
        {"100", "y", "-1", CurveSetInfo::LowerLimitInvalid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.upper) + " " + c.lower + " " + c.unit);
        work->writeFile(QStringLiteral("RoruDize.ini"), "[VantrelTool]\nLANGUAGEID=1\n");
        // The document's range is reset because an accepted round sets rangeType to 1. A refused
        // round must find these starting values untouched.
        doc->rangeType = 0;
        doc->rangeMin = doc->rangeMax = doc->rangeUnit = QStringLiteral("0.0");
        messages->shown.clear();
        CCurveSetDlg dialog(*doc, frame);
        // The interval 4 reaches lastSampleInterval only if OK is accepted. A refused OK leaves it
        // at -1.
        dialog.intervalEdit->setText(QStringLiteral("4"));
        chooseRange(dialog, 1);
        dialog.upperEdit->setText(QString::fromLatin1(c.upper));
        dialog.lowerEdit->setText(QString::fromLatin1(c.lower));
        dialog.unitEdit->setText(QString::fromLatin1(c.unit));
        // OnOK is called on a dialog that was never executed, so a refusal leaves result() at its
        // initial value, which is not Accepted.
        dialog.OnOK();
        if (c.message == 0) {
            // The accepted cases show that a unit of "0" passes, while equal limits ("10" and
            // "10") count as out of order. Exponent forms like "1e3", a trailing dot like "1.", a
            // negative unit and empty fields are all refused.
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_TRUE(messages->shown.empty());
            EXPECT_EQ(doc->rangeType, 1);
            EXPECT_EQ(doc->rangeMax, QString::fromLatin1(c.upper));
            EXPECT_EQ(CCurveSetDlg::lastSampleInterval, 4);
        } else {
            EXPECT_NE(dialog.result(), QDialog::Accepted);
            // Exactly one message is shown for each refused case: the text of the first check that
            // fails, in the order upper, lower, unit.
            EXPECT_EQ(messages->texts(), QStringList{info(c.message)});
            // The dialog owns the message box, so the message opens over the dialog rather than
            // over the frame.
            EXPECT_EQ(messages->shown[0].owner, &dialog);
            EXPECT_EQ(stored("RANGETYPE"), QStringLiteral("<none>"));
            EXPECT_EQ(doc->rangeType, 0);
            EXPECT_EQ(doc->rangeMin, QStringLiteral("0.0"));
            EXPECT_EQ(CCurveSetDlg::lastSampleInterval, -1);
        }
        // Reset after every case, so that the -1 expected by the next refused case does not depend
        // on the one before.
        CCurveSetDlg::lastSampleInterval = -1;
    }
}

TEST_F(CurveSettingsTest, OkWritesTheLineSetSectionTheNextOpenReads)
{
    const struct {
        int range;
        const char* type;
        const char* min;
        const char* max;
        const char* unit;
    } cases[] = {
        {1, "1", "-20", "80.5", "10"},
        {0, "0", "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.range);
        CVantrelDoc* doc = openSample();
        // The same three texts are typed in both cases. With the automatic range, OK still stores
        // RANGETYPE 0 and empty limits rather than what the edits hold.
        runCommand([&](CCurveSetDlg& dialog) {
            chooseRange(dialog, c.range);
            dialog.upperEdit->setText(QStringLiteral("80.5"));
            dialog.lowerEdit->setText(QStringLiteral("-20"));
            dialog.unitEdit->setText(QStringLiteral("10"));
            dialog.OnOK();
            return dialog.result();
        });
        EXPECT_EQ(stored("RANGETYPE"), QString::fromLatin1(c.type));
        EXPECT_EQ(stored("RANGEMIN"), QString::fromLatin1(c.min));
        EXPECT_EQ(stored("RANGEMAX"), QString::fromLatin1(c.max));
        EXPECT_EQ(stored("RANGEUNIT"), QString::fromLatin1(c.unit));
        EXPECT_EQ(doc->rangeType, c.range);
        close(doc);

        // A new document opened after the first one is closed reads back exactly what OK wrote.
        doc = openSample();
        EXPECT_EQ(doc->rangeType, c.range);
        EXPECT_EQ(doc->rangeMin, QString::fromLatin1(c.min));
        EXPECT_EQ(doc->rangeMax, QString::fromLatin1(c.max));
        EXPECT_EQ(doc->rangeUnit, QString::fromLatin1(c.unit));
        close(doc);
    }
    // Neither case shows any message.
    EXPECT_TRUE(messages->shown.empty());
}

TEST_F(CurveSettingsTest, AcceptedSettingsReachTheCurvesAndCancelChangesNothing)
{
    CVantrelDoc* doc = openSample(QStringLiteral("line.db"), 100);
    // The curves are drawn first, so the test can check what reaches an existing view.
    ASSERT_TRUE(frame->routeCommand(cmd::DrawCurves));
    CChartLineView* view = curveView(doc);
    ASSERT_NE(view, nullptr);
    // A snapshot of each curve's name, colour and line type, taken so the test can show that
    // Cancel leaves every style as it was.
    const auto stylesText = [doc] {
        QStringList text;
        for (const auto& [name, style] : doc->curveStyles)
            text << QStringLiteral("%1 %2 %3").arg(name).arg(style.colour).arg(style.lineType);
        return text;
    };
    const QStringList styles = stylesText();
    const auto uncheckFirst = [](CCurveSetDlg& dialog) {
        // List row 0 is Value1. In the document's curveList that curve is entry 2, which is why
        // the checks below look at begin()+2.
        dialog.curveListBox->item(0)->setCheckState(Qt::Unchecked);
        dialog.intervalEdit->setText(QStringLiteral("5"));
    };

    // Cancel: neither the document, nor the view, nor the run's interval.
    runCommand([&](CCurveSetDlg& dialog) {
        uncheckFirst(dialog);
        chooseRange(dialog, 1);
        // Rejected without OnOK. The range switched to fixed in the dialog must not reach the
        // settings file either.
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(std::next(doc->curveList.begin(), 2)->shown, 1);
    EXPECT_EQ(stylesText(), styles);
    // The document has no interval of its own until an OK sets one.
    EXPECT_EQ(doc->sampleInterval, -1);
    EXPECT_EQ(CCurveSetDlg::lastSampleInterval, -1);
    EXPECT_EQ(stored("RANGETYPE"), QStringLiteral("<none>"));
    EXPECT_TRUE(view->chart()->graph(0)->visible());

    runCommand([&](CCurveSetDlg& dialog) {
        uncheckFirst(dialog);
        dialog.OnOK();
        return dialog.result();
    });
    // After OK, Value1 is no longer shown and its graph is hidden. The interval 5 keeps rows 0, 5,
    // ..., 95 of the 100 rows, which makes 20 points on the other curves.
    EXPECT_EQ(std::next(doc->curveList.begin(), 2)->shown, 0);
    EXPECT_EQ(doc->sampleInterval, 5);
    // The flag has been handled by the time the command returns.
    EXPECT_FALSE(doc->curveSettingsChanged);
    EXPECT_FALSE(view->chart()->graph(0)->visible());
    EXPECT_EQ(view->chart()->graph(1)->data()->size(), 20);

    // A second document starts without an interval of its own; its dialog
    // offers the one last entered. Intervals that are no positive number
    // draw every row.
    CVantrelDoc* second = openSample(QStringLiteral("second.db"), 100);
    // The second document starts with -1, even though the first document's OK stored 5 as the last
    // interval entered.
    EXPECT_EQ(second->sampleInterval, -1);
    for (const char* entered : {"-5", "abc", "0"}) {
        SCOPED_TRACE(entered);
        runCommand([&](CCurveSetDlg& dialog) {
            // Only the first round is known to be offered 5, the interval from the first
            // document's OK. Later rounds follow whatever the earlier round stored.
            if (QString::fromLatin1(entered) == QStringLiteral("-5")) {
                EXPECT_EQ(dialog.intervalEdit->text(), QStringLiteral("5"));
            }
            dialog.intervalEdit->setText(QString::fromLatin1(entered));
            dialog.OnOK();
            return dialog.result();
        });
        // The curves are drawn again after each OK, so the graph reflects the interval just
        // entered. Each of "-5", "abc" and "0" keeps all 100 rows.
        ASSERT_TRUE(frame->routeCommand(cmd::DrawCurves));
        EXPECT_EQ(curveView(second)->chart()->graph(0)->data()->size(), 100);
    }
    EXPECT_TRUE(messages->shown.empty());
}

TEST_F(CurveSettingsTest, ColourAndLineTypeGoToTheSelectedCurve)
{
    CVantrelDoc* doc = openSample();
    ASSERT_TRUE(frame->routeCommand(cmd::DrawCurves));
    CChartLineView* view = curveView(doc);
    const QColor chosen(0x12, 0x34, 0x56);
    runCommand([&](CCurveSetDlg& dialog) {
        // The first entry is selected and shows its own style.
        EXPECT_EQ(dialog.currentEntry, 0);
        EXPECT_EQ(dialog.currentColour, doc->curveStyles[QStringLiteral("Value1")].colour);
        // Row 2 is Value3. The colour and line type chosen below are applied to it alone.
        dialog.curveListBox->setCurrentRow(2);
        {
            DialogAnswer colour([&](QDialog& d) {
                static_cast<QColorDialog&>(d).setCurrentColor(chosen);
                return int(QDialog::Accepted);
            });
            // The colour button opens a QColorDialog. The answer sets the colour in it and
            // accepts.
            dialog.colourButton->click();
        }
        {
            DialogAnswer picker([](QDialog& d) {
                auto& lineTypes = static_cast<CLineTypeDlg&>(d);
                // A click on a sample accepts the picker with that sample's type, so the picker's
                // own result is returned.
                QTest::mouseClick(lineTypes.samples[2], Qt::LeftButton);
                return lineTypes.result();
            });
            // A click on the dialog's line sample opens the line type picker.
            QTest::mouseClick(dialog.lineSample, Qt::LeftButton);
        }
        EXPECT_EQ(dialog.lineSample->lineType(), 2);
        EXPECT_EQ(dialog.currentColour, rgbFromColour(chosen));
        // A picker closed without a choice keeps the line type.
        {
            DialogAnswer cancel([](QDialog&) { return int(QDialog::Rejected); });
            QTest::mouseClick(dialog.lineSample, Qt::LeftButton);
        }
        EXPECT_EQ(dialog.lineSample->lineType(), 2);
        dialog.OnOK();
        return dialog.result();
    });
    // Only Value3 changes. Value1 keeps line type 0, and Value3's graph (graph 2) takes the chosen
    // colour and the dotted pen of line type 2.
    EXPECT_EQ(doc->curveStyles[QStringLiteral("Value3")].colour, rgbFromColour(chosen));
    EXPECT_EQ(doc->curveStyles[QStringLiteral("Value3")].lineType, 2);
    EXPECT_EQ(doc->curveStyles[QStringLiteral("Value1")].lineType, 0);
    EXPECT_EQ(view->chart()->graph(2)->pen().color(), chosen);
    EXPECT_EQ(view->chart()->graph(2)->pen().style(), Qt::DotLine);
}

// A colour chosen before the curves were first drawn was replaced by the
// theme's when they appeared; the dialog showed black for every curve.
TEST_F(CurveSettingsTest, ColourChosenBeforeTheFirstDrawingIsKept)
{
    CVantrelDoc* doc = openSample();
    const QColor chosen(0x12, 0x34, 0x56);
    runCommand([&](CCurveSetDlg& dialog) {
        // The colour the curve will be drawn in.
        EXPECT_EQ(dialog.currentColour, rgbFromColour(themeColour(0)));
        // Row 1 is Value2, which is graph 1 once the curves are drawn.
        dialog.curveListBox->setCurrentRow(1);
        DialogAnswer colour([&](QDialog& d) {
            static_cast<QColorDialog&>(d).setCurrentColor(chosen);
            return int(QDialog::Accepted);
        });
        dialog.colourButton->click();
        dialog.OnOK();
        return dialog.result();
    });
    ASSERT_TRUE(frame->routeCommand(cmd::DrawCurves));
    CChartLineView* view = curveView(doc);
    ASSERT_NE(view, nullptr);
    // The first drawing gives the untouched curve its theme colour, but keeps the colour chosen
    // for Value2.
    EXPECT_EQ(view->chart()->graph(0)->pen().color(), themeColour(0));
    EXPECT_EQ(view->chart()->graph(1)->pen().color(), chosen);
}

TEST_F(CurveSettingsTest, CommandRefusesFilesWithoutSamples)
{
    // A file of alarms has no sample data for the curves.
    CVantrelDoc* doc = open(sample(QStringLiteral("alarms.db"), SampleOptions::Alarms, 20));
    ASSERT_NE(doc, nullptr);
    bool asked = false;
    runCommand([&](CCurveSetDlg&) {
        asked = true;
        return int(QDialog::Rejected);
    });
    // The dialog is never opened for it. Instead the command shows LineChart text 2 as its one
    // message.
    EXPECT_FALSE(asked);
    EXPECT_EQ(messages->texts(), QStringList{languageText(1, langkeys::LineChart, 2)});
}

TEST(LineTypeDlg, AClickOnASampleChoosesCancelChoosesNothing)
{
    WorkFolder work;
    TestApp app;
    // A running application is needed before any dialog widget can be built.
    ASSERT_TRUE(app.start(work.path(QStringLiteral("bin"))));
    for (int type = 0; type < 5; ++type) {
        // A new dialog each round: a click on a sample ends the dialog with Accepted and that
        // sample's line type.
        CLineTypeDlg dialog;
        // The five samples stand in line type order, so sample i shows type i.
        EXPECT_EQ(dialog.samples[size_t(type)]->lineType(), type);
        QTest::mouseClick(dialog.samples[size_t(type)], Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.lineType, type);
    }
    CLineTypeDlg dialog;
    dialog.cancelButton->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    // Cancel leaves lineType at -1, meaning no choice.
    EXPECT_EQ(dialog.lineType, -1);
    // Type 2 is dotted. Type 7, outside the picker's five, falls back to a solid line.
    EXPECT_EQ(penStyleOf(2), Qt::DotLine);
    EXPECT_EQ(penStyleOf(7), Qt::SolidLine);
}

} // namespace
