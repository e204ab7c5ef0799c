#pragma once

#include <QAbstractListModel>
#include <QStringList>
#include <QVector>

// The ordered list of input files. Entries are plain path texts at positions
// 1..count, never sorted, duplicates allowed. Each entry also carries an identity
// that survives text changes but not re-creation, so a drag can tell whether the
// entry it holds still stands in the list.
class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using EntryId = quint64;

    explicit FileListModel(QObject* parent = nullptr);

    void AddEntry(const QString& path);
    void insertAt(int position, const QString& text); // 1..count+1
    void removeAt(int position);
    void clear();
    int count() const { return static_cast<int>(m_entries.size()); }
    QString textAt(int position) const;
    void setTextAt(int position, const QString& text);
    QStringList paths() const;

    // The one selected entry, 0 when none.
    int selectedPosition() const { return m_selected; }
    void select(int position);
    void makeVisible(int position) { emit visibleRequested(position); }
    void focus() { emit focusRequested(); }

    EntryId idAt(int position) const;
    int positionOf(EntryId id) const; // 0 when the entry is gone

    // QAbstractListModel
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void setHeaderText(const QString& text);

signals:
    void selectionChanged(int position);
    void visibleRequested(int position);
    void focusRequested();

private:
    struct Entry {
        EntryId id;
        QString text;
    };
    void checkPosition(int position, int last) const;

    QVector<Entry> m_entries;
    int m_selected = 0;
    EntryId m_nextId = 1;
    QString m_header;
};

// Move Up / Move Down: re-create the selected entry one place away. Each step runs
// on its own and a step that cannot run is skipped, so with nothing selected Move
// Down still selects the top entry.
void MoveSelectedUp(FileListModel& list);
void MoveSelectedDown(FileListModel& list);
// Delete key and double-click: remove the selected entry, if any.
void RemoveSelected(FileListModel& list);
