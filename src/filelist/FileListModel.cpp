/*
 * Keeps the input list as a vector of entries, each a text plus an identity taken from a counter
 * that only grows, addressed by 1-based positions that become Qt rows by subtracting one. Every
 * mutator first checks its position and throws an error when it is out of range. It then wraps the
 * change in the matching Qt begin/end or dataChanged calls so views stay in step, and finally
 * moves the selected position along. The move functions re-create an entry by insert then remove,
 * each step run alone so a failing one is logged and skipped.
 */
#include "filelist/FileListModel.h"

#include "common/Errors.h"
#include "common/Logging.h"

#include <functional>

FileListModel::FileListModel(QObject* parent) : QAbstractListModel(parent) {}

void FileListModel::AddEntry(const QString& path) {
    // count() + 1 is the one position past the end that insertAt accepts.
    insertAt(count() + 1, path);
}

void FileListModel::checkPosition(int position, int last) const {
    // last is count() for reading or replacing, and count() + 1 for inserting.
    if (position < 1 || position > last)
        throw OrrindaleError(QStringLiteral("Index out of bounds"));
}

void FileListModel::insertAt(int position, const QString& text) {
    checkPosition(position, count() + 1);
    const int row = position - 1;
    beginInsertRows({}, row, row);
    // The identity counter is never reused, so text that is removed and inserted again gets a new
    // identity.
    m_entries.insert(row, Entry{m_nextId++, text});
    endInsertRows();
    // The selection shifts with the entries without a selectionChanged signal: with 3 selected, an
    // insert at 2 makes it 4.
    if (m_selected >= position)
        ++m_selected;
}

void FileListModel::removeAt(int position) {
    checkPosition(position, count());
    const int row = position - 1;
    beginRemoveRows({}, row, row);
    m_entries.remove(row);
    endRemoveRows();
    // Removing the selected entry clears the selection through select(0), which emits; removing
    // one above it shifts it up by one.
    if (m_selected == position)
        select(0);
    else if (m_selected > position)
        --m_selected;
}

void FileListModel::clear() {
    beginResetModel();
    m_entries.clear();
    endResetModel();
    // After the reset no entry is left to select.
    select(0);
}

QString FileListModel::textAt(int position) const {
    checkPosition(position, count());
    return m_entries[position - 1].text;
}

void FileListModel::setTextAt(int position, const QString& text) {
    checkPosition(position, count());
    m_entries[position - 1].text = text;
    const QModelIndex changed = index(position - 1);
    // Only the display role is reported changed, for the one row.
    emit dataChanged(changed, changed, {Qt::DisplayRole});
}

QStringList FileListModel::paths() const {
    QStringList result;
    result.reserve(count());
    for (const Entry& entry : m_entries)
        result.append(entry.text);
    return result;
}

void FileListModel::select(int position) {
    // 0 clears the selection and is always accepted; selecting the current position again emits
    // nothing.
    if (position != 0)
        checkPosition(position, count());
    if (position == m_selected)
        return;
    m_selected = position;
    emit selectionChanged(position);
}

FileListModel::EntryId FileListModel::idAt(int position) const {
    checkPosition(position, count());
    return m_entries[position - 1].id;
}

int FileListModel::positionOf(EntryId id) const {
    // A linear search; because identities are never reused, a miss means the entry was removed or
    // re-created.
    for (int row = 0; row < count(); ++row) {
        if (m_entries[row].id == id)
            return row + 1;
    }
    return 0;
}

int FileListModel::rowCount(const QModelIndex& parent) const {
    // A flat list: only the invisible root has rows.
    return parent.isValid() ? 0 : count();
}

QVariant FileListModel::data(const QModelIndex& index, int role) const {
    // A row at or past the end yields an empty value rather than an error.
    if (!index.isValid() || index.row() >= count())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return m_entries[index.row()].text;
    return {};
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_header;
    return {};
}

void FileListModel::setHeaderText(const QString& text) {
    m_header = text;
    emit headerDataChanged(Qt::Horizontal, 0, 0);
}

namespace {
// The list's editing steps pass over a step that fails and run the next one.
void quietly(const std::function<void()>& step) {
    try {
        step();
    } catch (const OrrindaleError& e) {
        qCInfo(lcFiles) << "a list step was passed over:" << e.description();
    }
}
} // namespace

void MoveSelectedUp(FileListModel& list) {
    const int i = list.selectedPosition();
    // The top entry or no selection: nothing moves, but the list still takes focus.
    if (i <= 1) {
        list.focus();
        return;
    }
    // With i = 3, the text of 3 is inserted at 2, which pushes the selection to 4; removing 4
    // clears it; then 2 is selected.
    quietly([&] { list.insertAt(i - 1, list.textAt(i)); });
    quietly([&] { list.removeAt(i + 1); });
    quietly([&] { list.select(i - 1); });
    quietly([&] { list.makeVisible(i - 1); });
    list.focus();
}

void MoveSelectedDown(FileListModel& list) {
    const int i = list.selectedPosition();
    // Covers the last entry and the empty list, where count() and i are both 0.
    if (i >= list.count()) {
        list.focus();
        return;
    }
    // With nothing selected (i = 0) there is no text to copy and no position 0 to
    // remove: those two steps fail and the top entry ends up selected.
    quietly([&] {
        if (i < 1)
            throw OrrindaleError(QStringLiteral("Object variable not set"));
        // With i = 2, a copy goes in at 4, after the next entry; removing 2 brings it to 3, which
        // is then selected.
        list.insertAt(i + 2, list.textAt(i));
    });
    quietly([&] { list.removeAt(i); });
    quietly([&] { list.select(i + 1); });
    quietly([&] { list.makeVisible(i + 1); });
    list.focus();
}

void RemoveSelected(FileListModel& list) {
    const int selected = list.selectedPosition();
    // Does nothing when nothing is selected.
    if (selected > 0)
        list.removeAt(selected);
}
