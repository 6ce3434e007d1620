#include <QtTest>
class tst_CalibrationDialogs : public QObject { Q_OBJECT };
QTEST_MAIN(tst_CalibrationDialogs)
#include "tst_CalibrationDialogs.moc"
