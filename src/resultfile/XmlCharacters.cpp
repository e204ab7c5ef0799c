/*
 * Strips the characters XML cannot carry by copying the runs between them, building a new string
 * only at the first such character.
 */
#include "resultfile/XmlCharacters.h"

QString XmlCarried(const QString& text, LeftOutTally& tally) {
    const QStringView all(text);
    QString carried;
    qsizetype from = 0; // the first character not copied yet
    for (qsizetype at = 0; at < all.size(); ++at) {
        if (XmlCarries(all, at))
            continue;
        // Sized for the text less the one character already found.
        if (carried.isNull())
            carried.reserve(all.size() - 1);
        carried.append(all.sliced(from, at - from));
        tally.note(all[at].unicode());
        from = at + 1;
    }
    if (from == 0)
        return text;
    carried.append(all.sliced(from));
    return carried;
}
