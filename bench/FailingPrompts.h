#pragma once

// The prompt service of the benchmark programs: a run must never wait on a message box nobody
// can answer, so any prompt ends the measurement.

#include "platform/ui/Prompts.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

class FailingPrompts : public Prompts
{
public:
    void warning(const QString& text, QWidget*) override { fail(text); }
    void information(const QString& text, QWidget*) override { fail(text); }
    Answer question(const QString& text, QWidget*, Answer) override { return fail(text), No; }
    Answer questionCancel(const QString& text, QWidget*) override { return fail(text), Cancel; }
    QString openFileName(const QString&, const QString&, const QString&, QWidget*) override { return {}; }
    QString saveFileName(const QString&, const QString&, const QString&, const QString&, QWidget*) override
    {
        return {};
    }

private:
    [[noreturn]] static void fail(const QString& text)
    {
        std::fprintf(stderr, "unexpected message: %s\n", qPrintable(text));
        std::_Exit(3);
    }
};
