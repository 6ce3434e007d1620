#include <QtTest>
class tst_Layout3D : public QObject { Q_OBJECT };
QTEST_MAIN(tst_Layout3D)
#include "tst_Layout3D.moc"
