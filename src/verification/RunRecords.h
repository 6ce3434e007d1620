#pragma once

#include "Tool.h"

#include <QList>
#include <QString>
#include <QStringList>

struct SystemContext;

// The Parameters records of the run set up in the context, one per project,
// as every way of acquiring a run stores them.
class RunRecords
{
public:
    RunRecords() = delete;

    // Record j holds project j's settings, the run's times, every run
    // instrument (also those without a channel of project j), the
    // calibration sources and, in run-channel order, project j's channels.
    static QList<Tool::Struct_Parameters> build(const SystemContext& context);

    // A list column is stored joined by ",", so an entry that holds one (an
    // identification such as "OV,7731B-VS,SIM0731V,1.00") is stored with
    // ";" in its place; otherwise it would come back as several entries.
    static QString listEntry(const QString& text);
    static QStringList listEntries(const QStringList& texts);
};
