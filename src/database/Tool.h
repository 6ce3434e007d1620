#pragma once

#include "StoredWords.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>
#include <memory>

class QSqlQuery;
class RunValues;

// The database layer. Every statement of the program lives here and runs on
// the default connection of the GUI thread with bound values; no outside
// text is ever concatenated into SQL. Functions return true when their
// statement ran. Readers empty the caller's list only after their statement
// succeeded. Success and failure lines go to the debug output in the form an
// auditor can read back (values between single quotes, inner quotes doubled,
// passwords and answers masked).
class Tool
{
public:
    Tool() = delete;

    struct Struct_AcquisitionDevice
    {
        int Number = 0;
        QString Mode;
        QString SerialNumber;
        int ScanInterval = 0;
        QString ScanRate;
        QString ChannelConfig;
        QString SignalMode;
        QString IP_COM;
        QString Port_BaudRate;
    };

    struct Struct_VerifyDevice
    {
        int Number = 0;
        QString Name;
        QString Mode;
        QString SerialNumber;
        QString Manufacturer;
        QString Date;
        QString Note;
    };

    struct Struct_ChannelConfig
    {
        QString Name;
        QString Time;
        QString Mode;
        QString Module;
        int Number = 0;
        QStringList ChannelNumber;
        QStringList ChannelLabel;
        QStringList ChannelType;
        QStringList ChannelRange;
        QStringList ChannelWire;
        QStringList MX_B_M;
        QStringList MX_B_B;
        QStringList A_C0;
        QStringList B_C1;
        QStringList C_C2;
        QStringList D_C3;
        QStringList R0_C4;
        QStringList A4_C5;
        QStringList B4_C6;
        QStringList ChannelUnit;
        QString CompensationMode;
        QString CompensationValue;
    };

    struct Struct_Layout
    {
        QString Name;
        QString Time;
        QString Number;
        QString Image;
    };

    struct Struct_AuditLog
    {
        QString Time;
        QString Operator;
        QString Type;
        QString Content;
    };

    struct Struct_UesrManagement
    {
        QString Name;
        QString Password;  // Argon2id hash (see hashPassword)
        QString Rights;
        QString State;
        QString RegistrationTime;
        QString ExpirationDate;
        QString ErrorsNumber;
        QString Problem;
        QString Answer;    // Argon2id hash, empty when none
        QString Remarks;
        QString Image;
        bool PasswordCycle = false;
        QString PasswordLong;
        QString PasswordTime;
        bool SQLBackups = false;
        bool CompanyName = false;
        bool Language = false;
        bool Accuracy = false;
        bool LockScreen = false;
        bool AddChannel = false;
        bool DeleteChannel = false;
        bool SaveAcquisition = false;
        bool DeleteAcquisition = false;
        bool SaveVerify = false;
        bool DeleteVerify = false;
        bool AddLayout = false;
        bool DeleteLayout = false;
        bool Parameters = false;
        bool PriorCalibration = false;
        bool PosterioriCalibration = false;
        bool VerificationReport = false;
        bool PriorReport = false;
        bool PosterioriReport = false;
        bool DownloadVerification = false;
        bool DownloadPrior = false;
        bool DownloadPosteriori = false;
        bool DeleteVerification = false;
        bool DeletePrior = false;
        bool DeletePosteriori = false;
        bool ExportPDF = false;
        bool ExportWord = false;
        bool ExportExcel = false;
        bool AddUser = false;
        bool QueryUser = false;
        bool ModifyUser = false;
        bool DeleteUser = false;
        bool ViewLog = false;
        bool DownloadLog = false;
    };

    struct Struct_Calibration
    {
        QString Name;
        QString Operator;
        QString Time;
        QString Number;
        QString Mode;
        QString SerialNumber;
        QString ScanInterval;
        QString ScanRate;
        QString SignalMode;
        QString IP_COM;
        QString Port_BaudRate;
        QString FieldMode;
        QString FieldSerialNumber;
        QString FieldCOM;
        QString FieldBaudRate;
        QString CriteriaType;
        QString CriteriaSerialNumber;
        QString CriteriaCOM;
        QString CriteriaBaudRate;
        QString CriteriaRange;
        QString CriteriaWire;
        QString CriteriaA;
        QString CriteriaB;
        QString CriteriaC;
        QString CriteriaD;
        QString CriteriaR0;
        QString CriteriaA4;
        QString CriteriaB4;
        QString ProbeNumber;
        QString CalibrationTemp;
        QString Delay;
        QString StabilityTemp;
        QString StabilityTime;
        QString CriteriaStability;
        QString Offset;
        QString PosterioriOffset;
        QString CalibrationTime;
        QString PriorName;
        QString ConfigName;
        QString ChannelNumber;
        QString ChannelLabel;
        QString ChannelState;
        QString ChannelOffset;
    };

    struct Struct_CalibrationData
    {
        QString Name;
        QString Number;
        QString Batch;
        QString State;
        QString Time;
        QString CriteriaTemp;
        QString Values;
    };

    struct Struct_Parameters
    {
        QString Name;
        QString Remarks;
        QString Operator;
        QString Time;
        QString VerifySerialNumber;
        QString Type;
        QString T0;
        QString Z;
        QString CalcMode;
        QString CalcValue;
        QString Start;
        QString End;
        QString LayoutName;
        QStringList DeviceNumber;
        QStringList DeviceMode;
        QStringList DeviceSerialNumber;
        QString ScanInterval;
        QString ScanRate;
        QStringList SignalMode;
        QStringList IP_COM;
        QStringList Port_BaudRate;
        QStringList ChannelConfig;
        QStringList CalibrationSource;
        QStringList ChannelNumber;
        QStringList ChannelLabel;
        QStringList ChannelUnit;
        QStringList ChannelState;
        QStringList ChannelOffset;
    };

    struct Struct_ParametersData
    {
        QString Name;
        QDateTime Time;
        QStringList Values;
    };

    // Acquisition and verification devices.
    static bool addAcquisitionDevice(const Struct_AcquisitionDevice& device);
    // A non-empty number must be a whole decimal number, else false.
    static bool getAcquisitionDevice(QList<Struct_AcquisitionDevice>& devices, const QString& number);
    static bool modifyAcquisitionDevice(const Struct_AcquisitionDevice& device);
    static bool deleteAcquisitionDevice(const QString& serialNumber);
    static bool addVerifyDevice(const Struct_VerifyDevice& device);
    static bool getVerifyDevice(QList<Struct_VerifyDevice>& devices, const QString& name);
    static bool getVerifyDeviceSerial(QList<Struct_VerifyDevice>& devices, const QString& serialNumber);
    static bool modifyVerifyDevice(const Struct_VerifyDevice& device);
    static bool deleteVerifyDevice(const QString& serialNumber);

    // Channel configurations and layouts. A list entry holding "," would
    // split when read back, so such a record is refused (false).
    static bool addChannelConfig(const Struct_ChannelConfig& config);
    static bool getChannelConfig(QList<Struct_ChannelConfig>& configs, const QString& name);
    static bool getChannelConfigMode(QList<Struct_ChannelConfig>& configs, const QString& model);
    static bool deleteChannelConfig(const QString& name);
    static bool addLayout(const Struct_Layout& layout);
    static bool getLayout(QList<Struct_Layout>& layouts, const QString& name);
    // Only the names, in table order: lists stay fast however large the
    // stored pictures are.
    static bool getLayoutNames(QStringList& names);
    static bool deleteLayout(const QString& name);

    // Settings rows. Readers create a missing row; writers only change an
    // existing row and return false when there is none.
    static bool getSystemSet(const QString& name, QString& data);
    static bool getSystemSetBool(const QString& name, bool& value);
    static bool modifySystemSet(const QString& name, const QString& data);
    static bool modifySystemSetBool(const QString& name, bool value);
    static bool ensureAppName();

    // Audit trail. A failed insert writes a debug line and returns false:
    // a change is stored with its entry in one transaction, or not at all.
    static bool appendAuditLog(const QString& operatorName, const QString& type, const QString& content);
    static bool getAuditLog(QList<Struct_AuditLog>& logs, const QString& start, const QString& end,
                            const QString& operatorName, const QString& type);

    // Users. Password and Answer are stored as hashes: a value that is not a
    // hash yet is hashed before it is written.
    static bool addUesrManagement(const Struct_UesrManagement& user);
    static bool getUesrManagement(QList<Struct_UesrManagement>& users, const QString& name);
    static bool getUesrManagementAutograph(QList<Struct_UesrManagement>& users, const QString& image);
    // statement: a select of whole UesrManagement rows with ? placeholders.
    static bool queryUesrManagement(QList<Struct_UesrManagement>& users, const QString& statement,
                                    const QVariantList& values = {});
    static bool modifyUesrManagement(const Struct_UesrManagement& user);
    static bool modifyUesrManagementErrorsNumber(const QString& name, const QString& errorsNumber,
                                                 const QString& state);
    static bool deleteUesrManagement(const QString& name);

    // Calibrations. prefix is "Prior" or "Posteriori"; any other is refused.
    static bool addCalibration(const QString& prefix, const Struct_Calibration& calibration);
    static bool addCalibrationData(const QString& prefix, const Struct_CalibrationData& data);
    static bool getPriorCalibration(QList<Struct_Calibration>& calibrations, const QString& name);
    static bool getPriorCalibrationConfigName(QList<Struct_Calibration>& calibrations, const QString& configName);
    static bool getPosterioriCalibration(QList<Struct_Calibration>& calibrations, const QString& name);
    static bool getPosterioriCalibrationPriorName(QList<Struct_Calibration>& calibrations, const QString& priorName);
    static bool queryCalibration(QList<Struct_Calibration>& calibrations, const QString& statement,
                                 const QVariantList& values = {});
    static bool queryCalibrationData(QList<Struct_CalibrationData>& data, const QString& statement,
                                     const QVariantList& values = {});
    static bool deletePriorCalibration(const QString& name);
    static bool deletePosterioriCalibration(const QString& name);
    static bool deleteCalibrationData(const QString& prefix, const QString& name);

    // Verification runs.
    static bool addParameters(const Struct_Parameters& parameters);
    static bool addParametersData(const Struct_ParametersData& data);
    static bool getParameters(QList<Struct_Parameters>& parameters, const QString& name);
    static bool getParametersData(QList<Struct_ParametersData>& data, const QString& name);
    // The same rows as numbers, for readers that need no texts (see RunValues).
    // A run of more than `limit` values is not read (tooLarge set): it
    // would not fit in memory as one block.
    static bool getParametersValues(RunValues& rows, const QString& name, bool* tooLarge = nullptr,
                                    qint64 limit = -1);
    static bool queryParameters(QList<Struct_Parameters>& parameters, const QString& statement,
                                const QVariantList& values = {});
    static bool UpdataParametersEndTime(const QString& name, const QString& start, const QString& end);
    static bool deleteParameters(const QString& name);
    static bool deleteParametersData(const QString& name);

    // The rows the last add, modify or delete changed. A modify or delete
    // whose row has vanished still runs (true) but changes 0 rows.
    static int changedRows();
    // The driver's own words for the failure of the last statement or
    // transaction run here ("database is locked", "attempt to write a
    // readonly database"), for the log line beside a failed write. Empty when
    // it did not fail in the driver (it ran and changed no row, say).
    static QString lastError();

    // Stores many ParametersData rows through one statement prepared once
    // (preparing it again for every row costs more than the insert itself).
    // Meant for work inside runInTransaction; each add() stores one row with
    // the checks of addParametersData and returns false when it was refused
    // or failed.
    class ParametersDataWriter
    {
    public:
        ParametersDataWriter();
        ~ParametersDataWriter();
        ParametersDataWriter(const ParametersDataWriter&) = delete;
        ParametersDataWriter& operator=(const ParametersDataWriter&) = delete;

        bool add(const Struct_ParametersData& data);

    private:
        std::unique_ptr<QSqlQuery> m_query;
        bool m_prepared = false;
    };

    // Runs work in one transaction on the default connection: committed when
    // work returns true, rolled back otherwise. Inside an enclosing call the
    // work simply joins the outer transaction.
    static bool runInTransaction(const std::function<bool()>& work);
    // A change and its audit entry in one transaction: work's last statement
    // must have changed a row, else nothing is audited (a deletion of a row
    // that is not there is a failure, not a deletion) and false comes back.
    static bool changeAudited(const std::function<bool()>& work, const QString& operatorName, const QString& type,
                              const QString& content);

    // Argon2id through libsodium, in its self-describing "$argon2id$..." form.
    // hashPassword gives an empty text when hashing failed.
    static QString hashPassword(const QString& plain);
    // A stored value that is no hash is a legacy plain text: it is compared
    // as it is, and the caller replaces it with its hash after a match.
    static bool verifyPassword(const QString& plain, const QString& stored);
    static bool isPasswordHash(const QString& stored);

    // Stored words and value lists; no database, no state (StoredWords).
    static QString TranslateText(const QString& word) { return StoredWords::TranslateText(word); }
    static QString UntranslateText(const QString& text) { return StoredWords::UntranslateText(text); }
    static QStringList TranslateList(const QStringList& words) { return StoredWords::TranslateList(words); }
    static QStringList CollectionModels() { return StoredWords::CollectionModels(); }
    static QStringList CriteriaModels() { return StoredWords::CriteriaModels(); }
    static QStringList FieldModels() { return StoredWords::FieldModels(); }
    static QString UnitQuantity(const QString& unit) { return StoredWords::UnitQuantity(unit); }
    static QStringList ChartUnits(const QStringList& units) { return StoredWords::ChartUnits(units); }
    static QStringList SerialPortNames() { return StoredWords::SerialPortNames(); }
    static QStringList DoubleListToText(int decimals, const QList<double>& values)
    {
        return StoredWords::DoubleListToText(decimals, values);
    }
    static QList<double> TextListToDouble(const QStringList& texts) { return StoredWords::TextListToDouble(texts); }
};
