#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <vector>

// Text written to a file in UTF-8 (or into a string), through a buffer of its own so that a
// table of any size goes out in large writes. Throws TransferError on a failed write.
class TextOutput
{
public:
    // Into fileName; a byte-order mark first when asked.
    TextOutput(const QString& fileName, bool byteOrderMark);
    // Into *text (the clipboard's).
    explicit TextOutput(QString* text);
    ~TextOutput();
    TextOutput(const TextOutput&) = delete;
    TextOutput& operator=(const TextOutput&) = delete;

    void open();
    void write(const QString& text);
    // Text that is UTF-8 already.
    void writeUtf8(const QByteArray& utf8);
    void writeUtf8(const char* utf8, qsizetype size);
    void close();

private:
    void flush();
    void append(const char* data, qsizetype size);
    void writeOut(const char* data, qsizetype size);
    QFile m_file;
    QString* m_text = nullptr;
    bool m_byteOrderMark = false;
    // Filled through memcpy: a row's bytes cost no more than their copy.
    std::vector<char> m_buffer;
    qsizetype m_used = 0;
};
