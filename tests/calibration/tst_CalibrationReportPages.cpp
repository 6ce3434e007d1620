#include <QtTest>
class tst_CalibrationReportPages : public QObject { Q_OBJECT };
QTEST_MAIN(tst_CalibrationReportPages)
#include "tst_CalibrationReportPages.moc"
