#pragma once

#include <QString>
#include <QUuid>

// Pure rules of the Bluetooth LE transport: which GATT services and
// characteristics make a serial-like instrument link, and how advertised
// names become choice-list labels and "BLE.ini" keys.
namespace BleRules {

enum Property { WriteNoResponse = 0x04, Write = 0x08, Notify = 0x10 };

// The instrument's notify characteristic has exactly Notify, its write
// characteristic exactly Write plus WriteNoResponse; a characteristic that
// also reads is someone else's.
enum class Role { None, Notify, Write };
Role roleOf(int properties);

// First 32 bits of the UUID, upper-case hex, at least four digits: the
// standard 16-bit UUID 0000FFE0-0000-1000-8000-00805F9B34FB gives "FFE0".
QString shortId(const QUuid& uuid);
// The two vendor serial services ("FFE0", "FFE5") the instruments expose.
bool isSerialService(const QUuid& uuid);

// Label of a device whose name is shared or already bound to another device:
// the name followed by its id, so the two can be told apart.
QString labelWithId(const QString& name, const QString& id);

// An INI key for a label. QSettings takes "/" (and on Windows "\") as a group
// separator and folds repeated ones, so "/Lab" would share the key of "Lab";
// both and the escape character itself are written as %XX, so every name has
// a key of its own. Everything else QSettings escapes itself.
QString iniKey(const QString& label);

} // namespace BleRules
