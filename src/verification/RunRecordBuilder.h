#pragma once

#include "ProjectRecord.h"
#include "collection/Collection.h"
#include "RunChannel.h"
#include "Tool.h"

#include <QList>
#include <QString>
#include <QStringList>

// The stored record of one project of a run, built the same way by the
// online, offline and import dialogs.
class RunRecordBuilder
{
public:
    RunRecordBuilder() = delete;

    // Lists are stored joined by ",", so an entry holding one (an
    // identification line, a port list) would split when read back and the
    // database refuses it: "," inside an entry is stored as ";".
    static QString listEntry(const QString& text);

    static Tool::Struct_Parameters build(const ProjectRecord& project, int projectIndex, const QString& operatorName,
                                         const QString& time, const QString& start, const QString& end,
                                         const QList<Tool::Struct_AcquisitionDevice>& devices,
                                         const QStringList& calibrationSource, const QList<RunChannel>& channels);

    // The driver's channel records of a run device: one per channel of its
    // (trimmed) configuration, in configuration order; labels are not carried.
    static QList<Collection::Channel> deviceChannels(const Tool::Struct_ChannelConfig& config);
};
