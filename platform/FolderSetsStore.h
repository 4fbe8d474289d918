#pragma once
// Where a folder outline reads its include and exclude sets at creation and mirrors
// them after each change, by key: the settings (in the data layer) or a held copy.
#include <QString>
#include <QVariant>
#include <QVariantMap>

class FolderSetsStore {
public:
    virtual ~FolderSetsStore() = default;
    virtual QVariant value(const QString& key) const = 0;
    // Stores one key and synchronises.
    virtual void setValue(const QString& key, const QVariant& value) = 0;
};

// Reads from another store and keeps what is written in memory: the mirror of an outline
// whose sets reach the settings only when its window is confirmed.
class HeldFolderSetsStore : public FolderSetsStore {
public:
    explicit HeldFolderSetsStore(const FolderSetsStore& backing) : m_backing(backing) {}
    QVariant value(const QString& key) const override
    {
        const auto it = m_held.constFind(key);
        return it != m_held.cend() ? it.value() : m_backing.value(key);
    }
    void setValue(const QString& key, const QVariant& value) override { m_held.insert(key, value); }

private:
    const FolderSetsStore& m_backing;
    QVariantMap m_held;
};
