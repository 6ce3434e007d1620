#pragma once

#include "ConnectionTest.h"
#include "FieldConnection.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

class Field;
struct SystemContext;

namespace Ui {
class ThermalField;
}

// Chooses and sets up the temperature source of the calibrations. Works on a
// copy of the context's record and hands it back, and to the settings table,
// when the page goes.
class ThermalField : public QWidget
{
    Q_OBJECT

public:
    explicit ThermalField(QWidget* parent = nullptr);
    ~ThermalField() override;

    void SetSystemContext(SystemContext* context);
    bool IsTestIdle() const;

    // At least `decimals` decimals and up to the three that are stored, so
    // that showing a value and reading it back never changes it.
    static QString DecimalText(double value, int decimals);

signals:
    void MessageBox_signals(QString title, QString text, QString serialNumber);

public slots:
    void cb_Mode_clicked(QString text);
    void pt_Test_clicked();
    void MessageBox_slots(QString title, QString text, QString serialNumber);

private:
    // written: the settings went in (and then only their entries or the
    // commit failed).
    bool SaveSettings(const QStringList& entries, bool& written);
    // The settings rows the page stores, by key, as they are stored.
    static QList<QPair<QString, QString>> StoredRows(const FieldConnection& settings);
    void enableSettings(bool on);
    void showConnected(bool connected);
    void audit(const QString& content);
    static bool makersOwn(const QString& model);

    Ui::ThermalField* ui;
    QStringList BaudRates;
    QStringList UnitTexts;
    QStringList ConnectTexts;
    QString TitleInformation;
    QString TitleWarning;
    bool TestIdle = true;
    SystemContext* Context = nullptr;
    Field* Device = nullptr;
    FieldConnection Settings;
    QString TestPort;
    int TestBaudRate = 0;
    QString TestUnit;
    bool TestSetTempOn = false;
    double TestSetTemp = 0.0;
    ConnectionTest m_test;
};
