#pragma once

#include "ConnectionTest.h"
#include "CriteriaConnection.h"
#include "Tool.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QWidget>

class Criteria;
class QLineEdit;
struct SystemContext;

namespace Ui {
class TempCriteria;
}

// Chooses and sets up the reference thermometer of the calibrations. Works on
// a copy of the context's record and hands it back, and to the settings
// table, when the page goes.
class TempCriteria : public QWidget
{
    Q_OBJECT

public:
    explicit TempCriteria(QWidget* parent = nullptr);
    ~TempCriteria() override;

    void SetSystemContext(SystemContext* context);
    bool IsTestIdle() const;

    // How a coefficient is shown and stored: six decimals when that text
    // reads back as the same number, else the shortest text that does (a
    // CVD B coefficient such as -5.775e-07 has no six-decimal form).
    static QString CoefficientText(double value);

signals:
    void MessageBox_signals(QString title, QString text, QString serialNumber);

public slots:
    void cb_Type_clicked(QString text);
    void pt_Refresh_clicked();
    void pt_Test_clicked();
    void MessageBox_slots(QString title, QString text, QString serialNumber);

private:
    void InitValidators();
    void FillTypeList();
    // written: the settings went in (and then only their entries or the
    // commit failed).
    bool SaveSettings(const QStringList& entries, bool& written);
    // The settings rows the page stores, by key, as they are stored.
    static QList<QPair<QString, QString>> StoredRows(const CriteriaConnection& settings);
    void fillPorts(bool bluetooth);
    void enableProbe(bool on);
    void enableConnection(bool on);
    void showConnected(bool connected);
    void audit(const QString& content);
    QList<QLineEdit*> coefficientEditors() const;

    Ui::TempCriteria* ui;
    QString TitleInformation;
    QString TitleWarning;
    QStringList ConnectTexts;
    QStringList BaudRates;
    bool TestIdle = true;
    SystemContext* Context = nullptr;
    Criteria* Device = nullptr;
    CriteriaConnection Settings;
    QList<Tool::Struct_AcquisitionDevice> ConnectedList;
    QString TestPort;
    int TestBaudRate = 0;
    ConnectionTest m_test;
};
