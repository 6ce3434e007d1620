#pragma once

#include "ProjectRecord.h"
#include "RunChannel.h"
#include "Tool.h"
#include "collection/Collection.h"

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
    // A stored entry as the registers show it (";" back to ","), so that an
    // identification reads the same on every page and report.
    static QString shownEntry(const QString& entry);
    static QStringList shownEntries(const QStringList& entries);

    static Tool::Struct_Parameters build(const ProjectRecord& project, int projectIndex, const QString& operatorName,
                                         const QString& time, const QString& start, const QString& end,
                                         const QList<Tool::Struct_AcquisitionDevice>& devices,
                                         const QStringList& calibrationSource, const QList<RunChannel>& channels);

    // The channels of one instrument's run configuration as the drivers take
    // them, in configuration order (the label is not carried).
    static QList<Collection::Channel> deviceChannels(const Tool::Struct_ChannelConfig& config);
};
