#include <QtTest>
class tst_RegisterPagesWindow : public QObject { Q_OBJECT };
QTEST_MAIN(tst_RegisterPagesWindow)
#include "tst_RegisterPagesWindow.moc"
