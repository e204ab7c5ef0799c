#pragma once

#include "filelist/FileListModel.h"

#include <optional>

// Reordering the list with the mouse: the dragged path travels with the pointer by
// exchanging texts with the entry under it, one exchange per pointer move. The
// view feeds it the list's mouse events; it never adds or removes entries.
class DragReorder {
public:
    // Where the pointer stands in the list when it moves: near the top edge, the
    // entry above the hovered one is scrolled into view after an exchange; near
    // the bottom edge, the entry below.
    enum class Band { Top, Middle, Bottom };

    explicit DragReorder(FileListModel& list) : m_list(list) {}

    // An entry was clicked (the press on an entry): it becomes the dragged entry.
    void itemClick();
    void mouseDown() { m_dragActive = true; }
    void mouseUp() { m_dragActive = false; }
    // hoverPosition: the entry under the pointer, 0 for none. True when an exchange
    // was made.
    bool mouseMove(int hoverPosition, Band band);

    bool dragActive() const { return m_dragActive; }
    // The position of the dragged entry, 0 when none or no longer in the list.
    int dragPosition() const;

private:
    FileListModel& m_list;
    bool m_dragActive = false;
    std::optional<FileListModel::EntryId> m_dragItem;
};
