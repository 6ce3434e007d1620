#pragma once

#include "ConnectionTest.h"
#include "collection/Collection.h"
#include "Tool.h"

#include <QString>
#include <QStringList>
#include <QWidget>

struct SystemContext;

namespace Ui {
class AcquisitionDevice;
}

// The register of the lab's acquisition instruments, with the connection
// test that makes an instrument one of the program's connected instruments
// once it is saved.
class AcquisitionDevice : public QWidget
{
    Q_OBJECT

public:
    explicit AcquisitionDevice(QWidget* parent = nullptr);
    ~AcquisitionDevice() override;

    void SetSystemContext(SystemContext* context);
    // False exactly while a connection test runs.
    bool IsTestIdle() const;

signals:
    // The test's outcome; the serial number is empty unless it passed.
    void MessageBox_signals(QString title, QString text, QString serialNumber);

public slots:
    void cb_Mode_clicked(QString model);
    void cb_Communication_clicked(QString text);
    void tw_Acquisition_doubleClicked(int row, int column);
    void pt_Save_clicked();
    void pt_Delete_clicked();
    void pt_Test_clicked();
    void MessageBox_slots(QString title, QString text, QString serialNumber);

private:
    void InitForm();
    void RefreshDeviceList();
    void RefreshConfigList(const QString& model);
    bool AddDevice(Tool::Struct_AcquisitionDevice& record);
    bool ModifyDevice(int index, QStringList& changes, Tool::Struct_AcquisitionDevice& record);
    bool IsConnectedNumber(int number) const;
    bool BuildChannelList(QList<Collection::Channel>& channels) const;
    void fillConnection(Tool::Struct_AcquisitionDevice& record) const;
    void rememberConnected(const Tool::Struct_AcquisitionDevice& record);
    QString selectedConfig() const;
    void showConnected(bool connected);
    bool indicatorConnected() const;
    void audit(const QString& content);
    bool auditStored(const QString& content);

    Ui::AcquisitionDevice* ui;
    QStringList ConnectTexts;
    QStringList BaudRates;
    QString TitleInformation;
    QString TitleWarning;
    QString TestSuccessText;
    SystemContext* Context = nullptr;
    Collection* Device = nullptr;
    QList<Tool::Struct_AcquisitionDevice> DeviceRows;
    ConnectionTest m_test;

    Tool::Struct_ChannelConfig TestConfig;
    QString TestScanRate;
    QString TestSignalMode;
    QString TestAddress;
    QString TestParameter;
    int TestInterval = 0;
};
