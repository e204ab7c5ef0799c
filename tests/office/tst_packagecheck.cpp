// The check of the zip packages the office reads: a damaged member is found, and
// whatever this check cannot judge counts as whole.
#include "office/PackageCheck.h"
#include "support/TestFiles.h"

#include <QTemporaryDir>
#include <QTest>

// Each data row writes one file of its kind into the temporary folder and compares PackageIsWhole
// on it with the expected answer.
class TestPackageCheck : public QObject {
    Q_OBJECT
    QTemporaryDir m_temp;

private slots:
    void damagedMembersAreFound_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("whole");
        QTest::newRow("stored members") << "stored" << true;
        QTest::newRow("a stored member damaged") << "stored damaged" << false;
        QTest::newRow("deflated members") << "deflated" << true;
        QTest::newRow("a deflated member damaged") << "deflated damaged" << false;
        QTest::newRow("cut short") << "cut" << false;
        QTest::newRow("no zip at all") << "text" << true;
        QTest::newRow("an empty file") << "empty" << true;
        // No branch below matches "missing", so nothing is written at its path, and the check must
        // still call it whole.
        QTest::newRow("missing") << "missing" << true;
    }
    void damagedMembersAreFound() {
        QFETCH(QString, kind);
        QFETCH(bool, whole);
        const QString path = m_temp.filePath(kind + ".xlsx");
        QByteArray text;
        // Row 0 alone is 31 bytes, so the 2000 rows give content.xml tens of thousands of bytes,
        // far more than the 3000 kept for "cut".
        for (int i = 0; i < 2000; ++i)
            text += "<row r=\"" + QByteArray::number(i) + "\"><c><v>" + QByteArray::number(i * 7) +
                    "</v></c></row>";
        // startsWith lets each "damaged" kind write the same package as its whole counterpart
        // before the damage below.
        if (kind.startsWith("stored")) {
            TestFiles::writeZip(path, {{"content.xml", text}, {"styles.xml", "<styles/>"}});
        } else if (kind.startsWith("deflated")) {
            TestFiles::writeZip(path, {{"content.xml", text}, {"styles.xml", "<styles/>"}}, true);
        } else if (kind == "cut") {
            TestFiles::writeZip(path, {{"content.xml", text}});
            // Keeping the first 3000 bytes ends the file inside content.xml, so the rest of the
            // package is gone.
            TestFiles::write(path, TestFiles::read(path).left(3000));
        } else if (kind == "text") {
            TestFiles::write(path, "a,b\n1,2\n");
        } else if (kind == "empty") {
            TestFiles::write(path, "");
        }
        if (kind.endsWith("damaged"))
            TestFiles::damageZipMember(path, "content.xml");
        QCOMPARE(PackageIsWhole(path), whole);
    }
};

QTEST_GUILESS_MAIN(TestPackageCheck)
#include "tst_packagecheck.moc"
