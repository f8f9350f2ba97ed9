#pragma once

#include "TableDataReader.h"
#include "TableDataTransfer.h"

#include <QString>
#include <QStringList>
#include <optional>

// The import wizard's choices, kept under a name.
struct ImportSpecification
{
    ImportFormat format = ImportFormat::Text;
    QString fileName;
    ImportOptions options;
    QList<ImportMapping> mapping;
};

// Import specifications saved, loaded and deleted by name in one INI file ("SMImport.SMI" in
// the configuration folder unless a test names another).
class ImportSpecifications
{
public:
    explicit ImportSpecifications(const QString& fileName = defaultFile());
    static QString defaultFile();

    QStringList names() const;
    // False when the file cannot be written.
    bool save(const QString& name, const ImportSpecification& specification);
    std::optional<ImportSpecification> load(const QString& name) const;
    bool remove(const QString& name);

private:
    QString m_file;
};
