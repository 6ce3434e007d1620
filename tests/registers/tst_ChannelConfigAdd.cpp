#include <QtTest>
class tst_ChannelConfigAdd : public QObject { Q_OBJECT };
QTEST_MAIN(tst_ChannelConfigAdd)
#include "tst_ChannelConfigAdd.moc"
