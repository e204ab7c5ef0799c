/*
 * Marks where a file began in the placer and layout, and rewinds both, and its rows, when dropped.
 */
#include "writing/SheetWriter.h"

void SheetWriter::beginFile() {
    m_file = FileStart{m_placer.mark(), m_layout.mark(), false};
}

void SheetWriter::dropFile() {
    if (!m_file)
        return;
    takeBackFrom(m_file->placed.nextRow, m_file->handedOver);
    m_placer.rewind(m_file->placed);
    m_layout.rewind(m_file->layout);
    m_file.reset();
}
