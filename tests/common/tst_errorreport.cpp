/*
 * Checks the exact text of an error report and how StepRunner reports failing steps.
 * ErrorReportText puts together the description, the form and handler names, the step's line
 * number, the SupportAddress sentence and, if one is given, an outfile line. StepRunner::step runs
 * a lambda and catches what it throws. It hands a report to the prompts, which ScriptedPrompts
 * records, and returns false. Later steps still run, and failureCount keeps the tally. setOutfile
 * decides whether later reports end with an outfile line.
 */
#include "common/ErrorReport.h"
#include "common/Errors.h"
#include "support/ScriptedPrompts.h"

#include <QTest>

class TestErrorReport : public QObject {
    Q_OBJECT
private slots:
    // Each row compares the whole text, so the separators are pinned exactly: "\r\n" after the
    // description and "\r\r" before the support sentence.
    void exactText_data() {
        QTest::addColumn<QString>("description");
        QTest::addColumn<bool>("withOutfile");
        QTest::addColumn<QString>("expected");
        const QString address = QString::fromUtf16(SupportAddress);
        QTest::newRow("plain")
            << "Disk full" << false
            << "Disk full\r\nin Tolvane11/7/2013.Form1.PushButton7_Click at line "
               "104\r\rPlease email screenshot of this message to " +
                   address;
        // An empty description is neither replaced nor trimmed, so the report opens with the
        // "\r\n" separator.
        QTest::newRow("empty description")
            << "" << false
            << "\r\nin Tolvane11/7/2013.Form1.PushButton7_Click at line 104\r\rPlease email "
               "screenshot of this message to " +
                   address;
        // A given outfile adds "\r\noutfile: " and the path after the address, as the very end of
        // the report.
        QTest::newRow("with outfile")
            << "Store failed" << true
            << "Store failed\r\nin Tolvane11/7/2013.Form1.PushButton7_Click at line 104\r\rPlease "
               "email screenshot of this message to " +
                   address + "\r\noutfile: file:///tmp/x.csv";
    }
    void exactText() {
        QFETCH(QString, description);
        QFETCH(bool, withOutfile);
        QFETCH(QString, expected);
        // Rows without an outfile pass std::nullopt rather than an empty string.
        const auto outfile =
            withOutfile ? std::optional<QString>("file:///tmp/x.csv") : std::nullopt;
        QCOMPARE(
            ErrorReportText("Form1", "PushButton7_Click", ReportStep{104}, description, outfile),
            expected);
    }

    // Each step is caught on its own, so three failures in a row still let the fourth run.
    // OrrindaleError and std::runtime_error are both reported.
    void stepsGoOnAfterFailures() {
        ScriptedPrompts prompts;
        StepRunner steps(prompts, "Form1", "PushButton2_Click");
        QStringList ran;
        auto fail = [&](const QString& what) {
            ran << what;
            throw OrrindaleError(what);
        };
        // step returns false when its lambda throws, and true when it returns normally.
        QVERIFY(!steps.step(ReportStep{100}, [&] { fail("first"); }));
        QVERIFY(!steps.step(ReportStep{102}, [&] { fail("second"); }));
        QVERIFY(!steps.step(ReportStep{104}, [&] { throw std::runtime_error("third"); }));
        QVERIFY(steps.step(ReportStep{106}, [&] { ran << "fourth"; }));
        // "third" is missing because that lambda throws directly instead of calling fail.
        QCOMPARE(ran, (QStringList{"first", "second", "fourth"}));
        // reportLines lists each report's ReportStep number in order. Step 106 succeeded, so it
        // has no report.
        QCOMPARE(prompts.reportLines(), (QList<int>{100, 102, 104}));
        // The text of a std::runtime_error becomes the report's description.
        QVERIFY(prompts.reports[2].startsWith("third\r\n"));
        QCOMPARE(steps.failureCount(), 3);
        // setOutfile was never called, so no report carries an outfile line.
        for (const QString& report : prompts.reports)
            QVERIFY(!report.contains("outfile: "));
    }

    void outfileLineOnlyWhereSet() {
        ScriptedPrompts prompts;
        StepRunner steps(prompts, "Calc", "SaveCalcToCSV");
        // An empty path counts as no outfile, as the first report shows below.
        steps.setOutfile(QString());
        steps.step(ReportStep{100}, [] { throw OrrindaleError("a"); });
        steps.setOutfile("file:///tmp/b.csv");
        steps.step(ReportStep{130}, [] { throw OrrindaleError("b"); });
        // Before the file written is known, no empty field ends the report.
        QVERIFY(!prompts.reports[0].contains("outfile"));
        QVERIFY(prompts.reports[0].endsWith(QString::fromUtf16(SupportAddress)));
        QVERIFY(prompts.reports[1].endsWith("\r\noutfile: file:///tmp/b.csv"));
        // The form and handler names given to StepRunner appear in the "in ... at line" part,
        // together with the failing step's number.
        QVERIFY(prompts.reports[1].contains("in Tolvane11/7/2013.Calc.SaveCalcToCSV at line 130"));
    }
};

QTEST_GUILESS_MAIN(TestErrorReport)
#include "tst_errorreport.moc"
