/*
 * Performs the drag by remembering the dragged entry by identity rather than by position, so each
 * pointer move can find it again with positionOf. After every exchange of texts, the identity
 * moves to the entry that now holds the dragged text.
 */
#include "filelist/DragReorder.h"

void DragReorder::itemClick() {
    const int selected = m_list.selectedPosition();
    // Position 0 means nothing is selected; the dragged entry is then cleared, and dragPosition
    // gives 0.
    if (selected > 0)
        m_dragItem = m_list.idAt(selected);
    else
        m_dragItem.reset();
}

int DragReorder::dragPosition() const {
    return m_dragItem ? m_list.positionOf(*m_dragItem) : 0;
}

bool DragReorder::mouseMove(int hoverPosition, Band band) {
    if (!m_dragActive || hoverPosition < 1 || hoverPosition > m_list.count())
        return false;
    // The dragged entry may have been removed or re-created since it was clicked:
    // then there is nothing to move.
    const int dragPos = dragPosition();
    if (dragPos == 0)
        return false;
    const QString dragged = m_list.textAt(dragPos);
    const QString hovered = m_list.textAt(hoverPosition);
    // Equal texts, duplicates included, would exchange nothing, so no move is reported.
    if (hovered == dragged)
        return false;
    m_list.setTextAt(dragPos, hovered);
    m_list.setTextAt(hoverPosition, dragged);
    m_list.select(hoverPosition);
    // The dragged text now sits at hoverPosition, so that entry is the one tracked from here on.
    m_dragItem = m_list.idAt(hoverPosition);
    if (band == Band::Top && hoverPosition > 1)
        m_list.makeVisible(hoverPosition - 1);
    else if (band == Band::Bottom && hoverPosition < m_list.count())
        m_list.makeVisible(hoverPosition + 1);
    return true;
}
