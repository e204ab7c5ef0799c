#include "shell/ListUndo.h"

#include "filelist/FileListModel.h"
#include "filelist/ListOperations.h"

#include <QFileInfo>
#include <algorithm>

namespace {
const QString ClearChange = QStringLiteral("Clear List");
const QString RemoveChange = QStringLiteral("Remove");

// An entry as a line names it: its file name, the whole text when it has none.
QString entryName(const QString& text) {
    const QString name = QFileInfo(text).fileName();
    return name.isEmpty() ? text : name;
}
} // namespace

ListUndo::ListUndo(FileListModel& list, Prompts& prompts, QObject* parent)
    : QObject(parent), m_list(list), m_prompts(prompts) {}

QString ListUndo::nextUndo() const {
    return m_steps.isEmpty() ? QString() : m_steps.last().change;
}

void ListUndo::remember(Step step) {
    m_steps.append(std::move(step));
    while (m_steps.size() > Depth)
        m_steps.removeFirst();
}

void ListUndo::clearAll() {
    Step step{ClearChange, {}, m_list.selectedPosition()};
    const QStringList texts = m_list.paths();
    for (qsizetype i = 0; i < texts.size(); ++i)
        step.taken.append(Taken{static_cast<int>(i) + 1, texts[i]});
    ClearList(m_list, m_prompts);
    const qsizetype taken = step.taken.size();
    if (taken == 0 || m_list.count() != 0)
        return; // nothing taken, or the list could not be cleared
    remember(std::move(step));
    emit changed(taken == 1
                     ? QStringLiteral("Cleared 1 entry. Ctrl+Z puts it back.")
                     : QStringLiteral("Cleared %1 entries. Ctrl+Z puts them back.").arg(taken));
}

void ListUndo::removeSelected() {
    const int selected = m_list.selectedPosition();
    if (selected == 0)
        return;
    const QString text = m_list.textAt(selected);
    RemoveSelected(m_list);
    remember(Step{RemoveChange, {Taken{selected, text}}, selected});
    emit changed(QStringLiteral("Removed %1. Ctrl+Z puts it back.").arg(entryName(text)));
}

void ListUndo::undo() {
    if (m_steps.isEmpty())
        return;
    const Step step = m_steps.takeLast();
    // Each entry goes back to its place, as far as the list now reaches: entries added
    // since the change stay after those put back.
    QList<int> placed;
    for (const Taken& taken : step.taken) {
        const int position = std::min(taken.position, m_list.count() + 1);
        m_list.insertAt(position, taken.text);
        placed.append(position);
    }
    const int selected = step.change == RemoveChange ? placed.first()
                         : step.selected > 0         ? placed.value(step.selected - 1)
                                                     : 0;
    // What was selected before the change is again, and only that: the list view may
    // have made an entry put back into an empty list its current one meanwhile.
    m_list.select(selected);
    if (selected > 0)
        m_list.makeVisible(selected);
    emit changed(step.taken.size() == 1
                     ? QStringLiteral("Put back %1.").arg(entryName(step.taken.first().text))
                     : QStringLiteral("Put back %1 entries.").arg(step.taken.size()));
}
