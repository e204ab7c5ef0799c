// Reader offices started beside the join's own: handed to the join first, made anew
// only when an early start failed, and ended when the join did not ask for them.
#include "cli/EarlyReaders.h"
#include "common/Errors.h"
#include "support/FakeOffice.h"

#include <QTest>
#include <atomic>

class TestEarlyReaders : public QObject {
    Q_OBJECT

private slots:
    void readersAreHandedOutOnce_data() {
        QTest::addColumn<int>("early");   // readers started early
        QTest::addColumn<int>("failing"); // of them, failing to start
        QTest::addColumn<int>("asked");   // readers the join asks for
        QTest::addColumn<int>("made");    // offices made in all
        QTest::newRow("as many as asked") << 2 << 0 << 2 << 2;
        QTest::newRow("fewer asked: the others end unused") << 2 << 0 << 1 << 2;
        QTest::newRow("more asked: the others start then") << 1 << 0 << 3 << 3;
        QTest::newRow("a failed early start is tried again") << 2 << 1 << 2 << 3;
        QTest::newRow("none early") << 0 << 0 << 1 << 1;
    }
    void readersAreHandedOutOnce() {
        QFETCH(int, early);
        QFETCH(int, failing);
        QFETCH(int, asked);
        QFETCH(int, made);
        std::atomic_int count{0};
        std::atomic_int failed{0};
        const auto make = [&]() -> std::unique_ptr<Calc::Office> {
            ++count;
            if (failed.fetch_add(1) < failing)
                throw OrrindaleError("no office here");
            return std::make_unique<FakeOffice>();
        };
        std::vector<std::unique_ptr<Calc::Office>> handed;
        {
            EarlyReaders readers(make, early);
            const OfficeFactory factory = readers.factory();
            QVERIFY(factory);
            for (int reader = 0; reader < asked; ++reader)
                handed.push_back(factory());
        }
        QCOMPARE(count.load(), made);
        for (const auto& office : handed)
            QVERIFY(office != nullptr);
    }

    void noFactoryNoReaders() {
        EarlyReaders readers({}, 3);
        QVERIFY(!readers.factory());
    }
};

QTEST_GUILESS_MAIN(TestEarlyReaders)
#include "tst_earlyreaders.moc"
