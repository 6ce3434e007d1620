/*
 * Declares the 582C driver: the Criteria operations over a ToolCommHost and a FrameExchange, list
 * getters for unit, type and range choices, and static CRC and double conversion helpers.
 */
#pragma once

#include "criteria/Criteria.h"
#include "hexframe/FrameExchange.h"

#include <QStringList>
#include <memory>

// A forward declaration is enough here because the host is held by unique_ptr and the destructor
// is defined out of line, where the type is complete.
class ToolCommHost;

// The maker's 582C reference thermometer on a serial port, register frames
// with the CRC low byte first.
class Criteria582C : public Criteria
{
    Q_OBJECT
public:
    Criteria582C();
    ~Criteria582C() override;

    bool Open(QString port, int baud) override;
    bool Close() override;
    bool ReadData(QString& reply) override;
    bool WriteData(QString command) override;
    bool GetIDN(QString& id, QString& error) override;
    bool SetProbe(QString range, QString wire, double A, double B, double C, double D, double R0,
                  double A4, double B4) override;
    bool ReadTemperature(double& value, QString& error) override;

    virtual QStringList GetUnitList(QString type);
    virtual QStringList GetTypeList();
    virtual QStringList GetRangeList(QString type);

    bool IsOpen() const;
    static QString Crc16(QString hexText);
    static QString DoubleToHex(double value);
    static double HexToDouble(QString text);

signals:
    void Open_signals(QString mode, QString address, int value);
    void Write_signals(QByteArray data);
    void Close_signals();

private:
    // Declared before m_link, which is built on *m_host. This way the host is created first and
    // outlives the exchange.
    std::unique_ptr<ToolCommHost> m_host;
    FrameExchange m_link;
    QStringList UnitList = {QStringLiteral("℃"), QStringLiteral("Ω"), QStringLiteral("kΩ"), QStringLiteral("MΩ")};
    QStringList AutoRangeList = {QStringLiteral("自动")};
    QStringList ThermistorRangeList = {QStringLiteral("R(T)")};
};
