#pragma once

#include "TableDataReader.h"

#include <QList>

// An SPSS data file (.sav) through libreadstat, which hands over values rather than giving
// records on demand: it is read in batches of rows, each batch a parse of its own from the row
// it starts at, so that no more than a batch is held. Numbers in date, time and date-time
// formats are spelt as such; other numbers in the user's formats. A system-missing number and
// an empty text are null.
class SpssDataReader : public TableDataReader
{
public:
    SpssDataReader(const QString& fileName, const ImportOptions& options);
    QStringList open() override;
    bool next(PgRow& record) override;

    // Rows read per parse.
    static constexpr long BatchRows = 20000;

    // What a variable's print format makes of its numbers.
    enum class Shape { Text, Number, Date, Time, Timestamp };
    struct Context;

private:
    void parse(long offset, bool namesOnly);
    ImportOptions m_options;
    QString m_fileName;
    QStringList m_names;
    QList<Shape> m_shapes;
    QList<PgRow> m_batch;
    qsizetype m_inBatch = 0;
    long m_read = 0; // rows handed out of the batches so far
    bool m_end = false;
};
