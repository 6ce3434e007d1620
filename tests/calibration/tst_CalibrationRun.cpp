#include <QtTest>
class tst_CalibrationRun : public QObject { Q_OBJECT };
QTEST_MAIN(tst_CalibrationRun)
#include "tst_CalibrationRun.moc"
