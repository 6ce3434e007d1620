/*
 * Test doubles that take over the program's exit, idle-time, help-opening and password-comparison
 * hooks for as long as they live. Each one installs itself from its constructor through the hook's
 * static install call, keeps what that call hands back as the one it displaced, and reinstalls
 * that from its destructor. Fakes of one hook therefore nest, and they are expected to go in the
 * reverse order of their making. Tests read the public fields that the overrides fill, or set the
 * ones they return.
 */
#pragma once

#include "ExitHook.h"
#include "HelpLauncher.h"
#include "IdleSource.h"
#include "PasswordCheck.h"

#include <QList>
#include <QStringList>

// Records the ends of the program instead of ending the test.
class FakeExitHook : public ExitHook
{
public:
    // install() returns the hook in place until now, so the destructor can put it back.
    FakeExitHook() : m_previous(ExitHook::install(this)) {}
    ~FakeExitHook() override { ExitHook::install(m_previous); }
    void terminate(int code) override { codes.append(code); }

    QList<int> codes;

private:
    ExitHook* m_previous;
};

class FakeIdleSource : public IdleSource
{
public:
    FakeIdleSource() : m_previous(IdleSource::install(this)) {}
    ~FakeIdleSource() override { IdleSource::install(m_previous); }
    qint64 idleMilliseconds() const override { return idle; }

    qint64 idle = 0;

private:
    IdleSource* m_previous;
};

class FakeHelpLauncher : public HelpLauncher
{
public:
    FakeHelpLauncher() : m_previous(HelpLauncher::install(this)) {}
    ~FakeHelpLauncher() override { HelpLauncher::install(m_previous); }
    Result open(const QString& file) override
    {
        opened << file;
        return result;
    }

    QStringList opened;
    Result result = Result::Opened;

private:
    HelpLauncher* m_previous;
};

// Counts the comparisons of passwords and security answers, which it leaves
// to the real one; whileComparing runs inside each, before the answer.
class CountedComparison
{
public:
    CountedComparison()
        : m_previous(PasswordCheck::installComparison([this](const QString& typed, const QString& stored) {
            ++count;
            if (whileComparing)
                whileComparing();
            // The real check still gives the answer, so a test sees the program's true result with
            // only the count and the side effect added.
            return Tool::verifyPassword(typed, stored);
        }))
    {
    }
    ~CountedComparison() { PasswordCheck::installComparison(m_previous); }
    // The installed lambda captures this, so a copy would go on counting into the original.
    CountedComparison(const CountedComparison&) = delete;
    CountedComparison& operator=(const CountedComparison&) = delete;

    int count = 0;
    std::function<void()> whileComparing;

private:
    PasswordCheck::Comparison m_previous;
};
