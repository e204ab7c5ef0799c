#pragma once

#include <QList>
#include <QObject>
#include <QString>

class FileListModel;
class Prompts;

// Clear List and the removal of an entry (Delete, a double-click, Remove in the list's
// menu) can be taken back, the last first, a step at a time: each undo puts the
// entries its change took back where they stood, in their order. A list emptied or
// shortened by a slip is so got back without a question before every removal.
class ListUndo : public QObject {
    Q_OBJECT
public:
    ListUndo(FileListModel& list, Prompts& prompts, QObject* parent = nullptr);

    // Clear List, undoable when it took anything.
    void clearAll();
    // Removes the selected entry, if one is.
    void removeSelected();
    // Puts back what the last change still undoable took.
    void undo();

    bool canUndo() const { return !m_steps.isEmpty(); }
    // The change the next undo takes back ("Clear List", "Remove"); "" for none.
    QString nextUndo() const;

    // The changes an undo can still take back; older ones are let go.
    static constexpr int Depth = 20;

signals:
    // What can be undone changed; said: what was done, in a line for the user.
    void changed(const QString& said);

private:
    struct Taken {
        int position; // 1-based, where it stood when it was taken
        QString text;
    };
    struct Step {
        QString change;
        QList<Taken> taken; // by position, ascending
        int selected;       // the entry selected before the change, 0 for none
    };
    void remember(Step step);

    FileListModel& m_list;
    Prompts& m_prompts;
    QList<Step> m_steps;
};
